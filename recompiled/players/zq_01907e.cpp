// Step of a player whose hit or special animation runs: back to walking when it has ended; fire
// outside the fire pose and the jump out of the animation are left to the game's own code.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ENTRY = 0x01907E;
constexpr uint8_t HIT_GUARD = 45;
} // namespace

int32_t Zq_01907E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = r->a[6];
    const uint32_t p = player_number(fm, rec);
    const uint32_t input = get(fm, rec, ACT_TARGET);
    r->a[0] = input;
    zq_set_low16(&r->d[0], p);
    if (get(fm, rec, SPR_STATUS) & SPR_STATUS_SCRIPT_END) {
        if (player_set_behaviour(fm, r, ENTRY, rec, PLAYER_BEHAVIOUR_WALK) < 0) return -1;
    } else if (get(fm, input, INCH_PRESSED) & INPUT_FIRE) {
        wr8(fm, PLAYER_IDLE + p, 0);
        if (!(get(fm, rec, SPR_FLAGS) & PLAYER_FLAG_FIRE_POSE)) return -1;
    } else if (get(fm, input, INCH_PRESSED) & INPUT_JUMP) {
        set(fm, rec, SPR_MISC, get(fm, rec, SPR_MISC) & ~PLAYER_MISC_UNHITTABLE);
        wr8(fm, PLAYER_IDLE + p, 0);
        wr8(fm, GM_PLAYER_HIT_GUARD + p, HIT_GUARD);
        return -1;
    }
    zq_rts(r);
    return 0;
}
