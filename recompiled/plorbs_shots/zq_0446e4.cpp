// Shot contact with the players: each live player not guarded is tested with its wide box, and a
// touch runs the shot's player case (how the player is hurt, and the sound for that player). A
// player hit is guarded for the next 45 tests.
#include "recompiled/plorbs_shots/gm_plorb.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {

constexpr uint16_t PLAYER_TEST_BOX = 0x2E00;
constexpr uint16_t PLAYER_BOX = 0x191F;
constexpr uint32_t COLLISION_RETURN = 0x044726;
constexpr uint32_t TRAP_CASE = 0x0447A6;
constexpr uint32_t FREEZE_CASE = 0x044882;

struct player_case_t {
    uint32_t target;
    uint16_t hit_kind;
    uint16_t sound_p1, sound_p2; // 0: no sound
    uint32_t behaviour_return, sound_return;
};
const player_case_t CASES[] = {
    {0x044766, 2, 12, 44, 0x044778, 0x0447A0}, {TRAP_CASE, 3, 0, 0, 0x0447BC, 0},
    {0x0447C4, 6, 14, 46, 0x0447D6, 0x0447FE}, {0x044804, 7, 12, 44, 0x044816, 0x04483E},
    {0x044844, 8, 15, 47, 0x044856, 0x04487E}, {FREEZE_CASE, 1, 16, 48, 0x04489A, 0x0448C2},
};

const player_case_t* find_case(uint32_t target) {
    for (const player_case_t& c : CASES)
        if (c.target == target) return &c;
    return nullptr;
}

int32_t hit(native_mem_t* fm, native_regs_t* r, const player_case_t& c) {
    const uint32_t player = r->a[4];
    if (c.target == FREEZE_CASE && rd16(fm, GM_FREEZE_TIMER) != 0) return 0;
    if (c.target == TRAP_CASE) set(fm, player, SHOT_PLAYER_SHOT, r->a[6]);
    set(fm, player, ACT_HIT_KIND, c.hit_kind);
    zq_push32(fm, r, player);
    zq_push16(fm, r, 0);
    if (zq_call(fm, r, c.behaviour_return, Zq_01BE54) < 0) return -1;
    r->a[7] += 6;
    if (c.sound_p1 == 0) return 0;
    const uint32_t code = get(fm, player, ACT_PLAYER_INDEX) == 0 ? c.sound_p1 : c.sound_p2;
    return gm_demo_gated_sound(fm, r, c.sound_return, code);
}

} // namespace

int32_t Zq_0446E4(native_mem_t* fm, native_regs_t* r) {
    const uint32_t shot = r->a[6];
    // The case is the same for both players: an unknown one is left to the interpreter before
    // anything is written.
    const player_case_t* c = find_case(rd32(fm, SHOT_ROM_PLAYER_CASES + 4 * (r->d[0] & 0xFFFF)));
    if (!c) return -1;
    r->a[4] = GM_PLAYER_TABLE;
    zq_set_low16(&r->d[4], 1);
    r->d[3] = 0;
    for (uint32_t p = 0; p < 2; p++) {
        const uint32_t player = r->a[4];
        if (get(fm, player, SPR_FLAGS) & SPR_FLAG_LIVE) {
            const uint32_t guard = rd8(fm, GM_PLAYER_HIT_GUARD + p);
            if (guard != 0) {
                wr8(fm, GM_PLAYER_HIT_GUARD + p, guard - 1);
            } else if ((get(fm, player, SPR_MISC) & PLORB_MISC_NO_CONTACT) == 0) {
                set(fm, player, ACT_HITBOX_WORD, PLAYER_TEST_BOX);
                zq_push32(fm, r, shot);
                zq_push32(fm, r, player);
                zq_push16(fm, r, 0);
                if (zq_call(fm, r, COLLISION_RETURN, Zq_016ADE) < 0) return -1;
                zq_set_low16(&r->d[1], rd16(fm, r->a[7]));
                r->a[7] += 10;
                set(fm, player, ACT_HITBOX_WORD, PLAYER_BOX);
                if ((r->d[1] & 0xFFFF) != 0) {
                    set(fm, shot, SPR_FACING, get(fm, shot, SPR_FACING) | SHOT_FACING_PLAYER);
                    wr8(fm, GM_PLAYER_HIT_GUARD + p, SHOT_HIT_GUARD_FRAMES);
                    if (hit(fm, r, *c) < 0) return -1;
                }
            }
        }
        r->a[4] = player + ACTOR_SIZE;
        zq_set_low16(&r->d[4], r->d[4] - 1);
        r->d[3] = p + 1;
    }
    zq_rts(r);
    return 0;
}
