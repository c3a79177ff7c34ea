// Set-up of a flying special plorb: the firer's colour and flight script, and the flight length
// from the player's range and speed levels (the speed left in D0, its 8.8 step in D2).
#include "recompiled/plorbs_shots/gm_plorb.h"

int32_t Zq_043CD8(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6], firer = r->a[0], i = plorb_index(r);
    const uint32_t row = get(fm, firer, ACT_CHARACTER_BASE);
    const uint32_t n = get(fm, firer, ACT_PLAYER_INDEX);
    const uint32_t speed = rd32(fm, PLORB_ROM_SPEED + 4 * rd8(fm, PLORB_SPEED_LEVEL + n));
    const uint32_t range = rd16(fm, PLORB_ROM_RANGE + 2 * rd8(fm, PLORB_RANGE_LEVEL + n));
    uint32_t steps = 0;
    if (!plorb_flight_steps(r, range, speed, &steps)) return -1;
    set(fm, p, OBJ_PARENT, firer);
    set(fm, p, OBJ_PLORB_STATE, PLORB_FLYING);
    set(fm, p, SPR_COLOUR, rd8(fm, PLORB_ROM_COLOUR + row));
    set(fm, p, OBJ_SCRIPT, rd32(fm, PLORB_ROM_SPECIAL_FLIGHT + 4 * row));
    r->d[0] = speed;
    r->d[2] = speed >> 8;
    r->d[1] = steps;
    wr8(fm, plorb_timer(i), steps);
    wr8(fm, plorb_timer(i) + 1, steps);
    set(fm, p, OBJ_DRIFT_BITS, PLORB_DRIFT_FLYING);
    zq_rts(r);
    return 0;
}
