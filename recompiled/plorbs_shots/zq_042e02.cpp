// Plorb routine: clears the zoom word and runs the branch that the state table names for the
// plorb's state (flight, floating, pop, the bursts and the burst animation's end). Any other table
// entry is left to the interpreter.
#include "recompiled/plorbs_shots/gm_plorb.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {

constexpr uint32_t NEIGHBOUR_RETURN = 0x042FBE;
constexpr uint32_t PLAYER_BURST_ANIM_RETURN = 0x042FE8;
constexpr uint32_t ENEMY_AWARD_RETURN = 0x04300A;
constexpr uint32_t BEHAVIOUR_RETURN = 0x043042;
constexpr uint32_t ANIMATION_RETURN = 0x043052;
constexpr uint32_t EMPTY_AWARD_RETURN = 0x043070;
constexpr uint32_t SOUND_RETURN = 0x043098;
constexpr uint32_t QUIET_BURST_ANIM_RETURN = 0x0430C6;
constexpr uint32_t END_STEP_RETURN = 0x0430D0;
// The step inside the burst start; only the stack bytes below A7 ever hold it.
constexpr uint32_t BURST_ANIM_STEP_RETURN = 0x0430E8;

constexpr uint32_t ENEMY_POINTS = 100;
constexpr uint32_t EMPTY_POINTS = 1;
constexpr uint8_t KO_HIT_KIND = 2;
constexpr uint16_t KO_ANIMATION = 8;
constexpr uint8_t KO_COLOUR = 102;
constexpr uint16_t BURST_SOUND = 32;
constexpr uint16_t BURST_SOUND_SECOND = 64; // owner word nonzero

// Burst start: the burst script from its first frame, one step of it.
void burst_anim(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    const uint32_t p = r->a[6];
    zq_push32(fm, r, return_pc);
    set(fm, p, OBJ_PLORB_STATE, PLORB_BURSTING);
    set(fm, p, OBJ_SCRIPT, PLORB_SCRIPT_BURST);
    set(fm, p, OBJ_FRAME_INDEX, 0xFFFF);
    set(fm, p, OBJ_FRAME_DELAY, 0);
    plorb_anim_step(fm, r, p, BURST_ANIM_STEP_RETURN);
    zq_rts(r);
}

// The burst animation runs; at its end the record is freed.
int32_t h_0430CA(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6];
    plorb_anim_step(fm, r, p, END_STEP_RETURN);
    if (get(fm, p, SPR_STATUS) & SPR_STATUS_SCRIPT_END) {
        set(fm, p, SPR_FLAGS, get(fm, p, SPR_FLAGS) & ~SPR_FLAG_LIVE);
        wr16(fm, GM_PLORB_LIVE_COUNT, rd16(fm, GM_PLORB_LIVE_COUNT) - 1);
    }
    zq_rts(r);
    return 0;
}

// Burst by a player: the neighbours go off too, and the owner scores for the enemy inside (which is
// knocked out) or for the empty plorb (with a sound).
int32_t burst_by_player(native_mem_t* fm, native_regs_t* r) {
    const uint32_t plorb = r->a[6];
    set(fm, plorb, SPR_COLOUR, 0);
    const uint32_t p = get(fm, plorb, OBJ_OWNER);
    r->d[0] = p;
    wr8(fm, GM_PLAYER_BURST_COUNT + p, rd8(fm, GM_PLAYER_BURST_COUNT + p) + 1);
    if (plorb_neighbour_burst(fm, r, NEIGHBOUR_RETURN) < 0) return -1;
    set(fm, plorb, SPR_MISC, get(fm, plorb, SPR_MISC) & ~PLORB_MISC_FLOATING);
    burst_anim(fm, r, PLAYER_BURST_ANIM_RETURN);
    const uint32_t enemy = get(fm, plorb, OBJ_HELD_ENEMY);
    r->a[0] = enemy;
    if (enemy != 0) {
        plorb_award(fm, r, p, ENEMY_POINTS, ENEMY_AWARD_RETURN);
        set(fm, enemy, PLORB_ENEMY_BURSTER, p);
        const uint32_t k = rd8(fm, GM_PLAYER_KO_COUNT + p);
        r->d[1] = k;
        wr8(fm, GM_PLAYER_KO_COUNT + p, k + 1);
        set(fm, enemy, ACT_BONUS_CODE, rd16(fm, PLORB_ROM_KO_BONUS + 2 * k));
        set(fm, enemy, ACT_HIT_KIND, KO_HIT_KIND);
        zq_push32(fm, r, enemy);
        zq_push16(fm, r, 0);
        if (zq_call(fm, r, BEHAVIOUR_RETURN, Zq_01BE54) < 0) return -1;
        r->a[7] += 2;
        wr32(fm, r->a[7], enemy);
        zq_push16(fm, r, KO_ANIMATION);
        if (zq_call(fm, r, ANIMATION_RETURN, Zq_01B308) < 0) return -1;
        r->a[7] += 6;
        set(fm, enemy, SPR_COLOUR, KO_COLOUR);
    } else {
        plorb_award(fm, r, p, EMPTY_POINTS, EMPTY_AWARD_RETURN);
        const uint32_t code = get(fm, plorb, OBJ_OWNER_WORD) != 0 ? BURST_SOUND_SECOND : BURST_SOUND;
        if (gm_demo_gated_sound(fm, r, SOUND_RETURN, code) < 0) return -1;
    }
    return h_0430CA(fm, r);
}

// Burst without award (a requested burst or one set off by a neighbour or the shot contact).
int32_t burst_quiet(native_mem_t* fm, native_regs_t* r) {
    set(fm, r->a[6], SPR_COLOUR, 0);
    r->d[0] = 0;
    burst_anim(fm, r, QUIET_BURST_ANIM_RETURN);
    return h_0430CA(fm, r);
}

const zq_target_t BRANCHES[] = {
    zq_target_at(0x042E30, Zq_042E30_at), zq_target_at(0x042EF8, Zq_042E30_at),
    zq_target_at(0x042F4C, Zq_042E30_at), zq_target_at(0x042F86, Zq_042E30_at),
    zq_target(0x042FA6, burst_by_player), zq_target(0x04309E, burst_quiet),
    zq_target(0x0430CA, h_0430CA),
};

} // namespace

int32_t Zq_042E02(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6];
    const uint32_t state = get(fm, p, OBJ_PLORB_STATE);
    const uint32_t branch = rd32(fm, PLORB_ROM_STATE_TABLE + 4 * state);
    if (!zq_find_target(branch, BRANCHES)) return -1;
    set(fm, p, SPR_ATTR, 0);
    r->d[0] = state;
    return zq_dispatch(fm, r, branch, BRANCHES);
}
