// Behaviour-0 routine of a player: the hit kind picks the sequence through the game's table and the
// next routine of the sequence goes into the frame-routine slot (A4): animation 8 and back to
// walking, the walk to the rest point, or the fall that costs a life.
#include "recompiled/players/gm_player.h"

namespace {
// Starts the sequence a hit kind calls for and leaves the address of its follow-up routine in the
// long at A4, the frame-routine slot that Zq_01BEAC calls through. The slot first takes the case
// address from the table, then the chosen branch replaces it. The walk, and a fall that starts in
// the air, also take their first movement step in the same call, so the follow-up routine
// continues a motion already begun.
constexpr uint32_t ENTRY = 0x018DF6;
constexpr uint32_t ROM_CASES = 0x018E0E; // + 4 x hit kind
constexpr uint32_t CASE_ANIMATION = 0x018F08;
constexpr uint32_t CASE_WALK_HOME = 0x018E32;
constexpr uint32_t CASE_FALL = 0x018F66;
constexpr uint32_t NEXT_ANIMATION = 0x018F20;
constexpr uint32_t NEXT_WALK_HOME = 0x018EB0;
constexpr uint32_t NEXT_FALL = 0x018F86;
constexpr uint32_t NEXT_FALLEN = 0x018FAC;
constexpr uint32_t NEXT_FALLING = 0x018FBE;
constexpr uint32_t ANIM_HIT = 8;
constexpr uint32_t ANIM_WALK_HOME = 7;
constexpr uint32_t ANIM_FALL = 6;
constexpr int32_t CLASS_LIMITS[] = {112 * 112, 160 * 160, 224 * 224};
constexpr uint32_t TARGET_SLOTS = 4;
constexpr uint8_t FALL_MARK = 255;

int32_t walk_home(native_mem_t* fm, native_regs_t* r, uint32_t rec, uint32_t p) {
    set(fm, rec, SPR_STATUS, get(fm, rec, SPR_STATUS) | PLAYER_STATUS_SEQUENCE);
    set(fm, rec, SPR_MISC, get(fm, rec, SPR_MISC) | PLAYER_MISC_UNHITTABLE);
    if (player_start_anim(fm, r, ENTRY, rec, ANIM_WALK_HOME) < 0) return -1;
    const uint32_t rest = player_index(PLAYER_ROM_REST_POINT, static_cast<int16_t>(p), 8);
    const int32_t dx = static_cast<int32_t>(rd32(fm, rest) - get(fm, rec, SPR_X)) >> 16;
    const int32_t dy = static_cast<int32_t>(rd32(fm, rest + 4) - get(fm, rec, SPR_Y)) >> 16;
    // The products are taken on a copy of the registers, so whatever the multiply changes there
    // stays out of r; D1 and D2 are set explicitly below.
    native_regs_t scratch = *r;
    const uint32_t dx2 = zq_muls(&scratch, static_cast<uint32_t>(dx), static_cast<uint32_t>(dx));
    const uint32_t dy2 = zq_muls(&scratch, static_cast<uint32_t>(dy), static_cast<uint32_t>(dy));
    const uint32_t d2 = dx2 + dy2;
    set(fm, rec, PLAYER_REST_DIST, d2);
    // An offset of 100 pixels across and 60 down gives 10000 + 3600 = 13600, past 12544 but under
    // 25600, hence class 1. The class is chosen once, here; Zq_018EB0 only reads it to pick the
    // step size.
    uint32_t cls = 0;
    while (cls < 3 && static_cast<int32_t>(d2) >= CLASS_LIMITS[cls]) cls++;
    set(fm, rec, PLAYER_DIST_CLASS, cls);
    r->d[1] = d2;
    r->d[2] = dy2;
    wr32(fm, r->a[4], NEXT_WALK_HOME);
    return zq_call(fm, r, ENTRY, Zq_018EB0);
}

int32_t fall(native_mem_t* fm, native_regs_t* r, uint32_t rec, uint32_t p) {
    if (rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING) {
        // The level drops by one but not below the word at GM_RANK_TIMER: 5 with a floor of 3
        // becomes 4, while 3 stays 3. Both are compared as signed 16-bit values.
        int32_t rank = static_cast<int16_t>(rd16(fm, GM_RANK_LEVEL) - 1);
        if (rank < rd16s(fm, GM_RANK_TIMER)) rank = rd16s(fm, GM_RANK_TIMER);
        wr16(fm, GM_RANK_LEVEL, static_cast<uint32_t>(rank));
    }
    wr8(fm, GM_PLAYER_FELL_FLAG, FALL_MARK);
    wr16(fm, GM_ROUND_TIMER, rd16(fm, PLAYER_ROUND_TIMER_RELOAD));
    player_timers_reload(fm);
    for (uint32_t i = 0; i < TARGET_SLOTS; i++) {
        if (rd32(fm, GM_ROM_TARGET_PLAYERS + 4 * i) == rec) {
            wr8(fm, GM_TARGET_PLAYER_FLAGS + i, 1);
            break;
        }
    }
    // This runs after the match above, so a slot whose player is not in play ends at 0 even if it
    // was just marked; slots in play keep their flag.
    for (uint32_t i = 0; i < TARGET_SLOTS; i++)
        if (rd8(fm, GM_PLAYER_STATE + i) != GM_PLAYER_IN_PLAY) wr8(fm, GM_TARGET_PLAYER_FLAGS + i, 0);
    if (rd8(fm, GM_TARGET_STATE) & 1) wr8(fm, GM_TARGET_REQUEST, 1);
    wr32(fm, r->a[4], NEXT_FALL);
    set(fm, rec, SPR_MISC, get(fm, rec, SPR_MISC) | PLAYER_MISC_UNHITTABLE);
    if (player_start_anim(fm, r, ENTRY, rec, ANIM_FALL) < 0) return -1;
    // On the ground Zq_018FAC only waits for the animation to end. In the air Zq_018FBE also
    // lowers the player on each call, and the step below is the first of that drop.
    if (get(fm, rec, SPR_STATUS) & SPR_STATUS_LANDED) {
        wr32(fm, r->a[4], NEXT_FALLEN);
        return 0;
    }
    wr32(fm, r->a[4], NEXT_FALLING);
    // A fall that starts on the frame its animation ends would lose the life at once: left to the
    // game's own code.
    if (get(fm, rec, SPR_STATUS) & SPR_STATUS_SCRIPT_END) return -1;
    const uint32_t step = rd32(fm, PLAYER_ROM_FALL_STEP + 4 * player_speed(fm, p));
    r->d[0] = step;
    set(fm, rec, SPR_Y, get(fm, rec, SPR_Y) + step);
    return 0;
}
} // namespace

int32_t Zq_018DF6(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = r->a[6];
    const uint32_t p = player_number(fm, rec);
    const uint32_t hit_kind = get(fm, rec, ACT_HIT_KIND);
    const uint32_t kase = rd32(fm, player_index(ROM_CASES, static_cast<int16_t>(hit_kind), 4));
    // Any other address is turned down before the writes below, so this -1 leaves the idle count,
    // D0, A0 and the slot as they were.
    if (kase != CASE_ANIMATION && kase != CASE_WALK_HOME && kase != CASE_FALL) return -1;
    wr8(fm, PLAYER_IDLE + p, 0);
    zq_set_low16(&r->d[0], hit_kind);
    r->a[0] = kase;
    wr32(fm, r->a[4], kase);
    int32_t done = 0;
    if (kase == CASE_ANIMATION) {
        done = player_start_anim(fm, r, ENTRY, rec, ANIM_HIT);
        if (done == 0) wr32(fm, r->a[4], NEXT_ANIMATION);
    } else if (kase == CASE_WALK_HOME) {
        done = walk_home(fm, r, rec, p);
    } else {
        done = fall(fm, r, rec, p);
    }
    if (done < 0) return -1;
    zq_rts(r);
    return 0;
}
