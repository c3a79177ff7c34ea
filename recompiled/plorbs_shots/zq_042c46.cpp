// Set-up of a flying plorb: the firer's colour, the flight length from the player's range and
// speed levels, and the flight steps (D0 horizontal, D2 vertical) of its kind.
#include "recompiled/plorbs_shots/gm_plorb.h"

// A6 must hold the new record and A0 the firer, with OBJ_KIND already stored; Zq_042B4E later
// copies D2 to the plorb's rise when there is a firer.
int32_t Zq_042C46(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6], firer = r->a[0], i = plorb_index(r);
    const uint32_t row_base = get(fm, firer, ACT_CHARACTER_BASE);
    const uint32_t n = get(fm, firer, ACT_PLAYER_INDEX);
    const uint32_t range = rd16(fm, PLORB_ROM_RANGE + 2 * rd8(fm, PLORB_RANGE_LEVEL + n));
    const uint32_t speed = rd32(fm, PLORB_ROM_SPEED + 4 * rd8(fm, PLORB_SPEED_LEVEL + n));
    uint32_t steps = 0;
    if (!plorb_flight_steps(r, range, speed, &steps)) return -1;
    set(fm, p, SPR_MISC, get(fm, p, SPR_MISC) | PLORB_MISC_FLYING);
    set(fm, p, OBJ_SCRIPT, PLORB_SCRIPT_FLIGHT);
    set(fm, p, OBJ_PARENT, firer);
    set(fm, p, OBJ_PLORB_STATE, PLORB_FLYING);
    set(fm, p, SPR_COLOUR, rd8(fm, PLORB_ROM_COLOUR + row_base));
    r->d[0] = speed;
    r->d[1] = steps;
    // The flight branch counts the first byte down and keeps the second as its divisor for the
    // sprite code. With 12 steps the first frame gives 11 * 6 / 12 = 5, the last gives 0.
    wr8(fm, plorb_timer(i), steps);
    wr8(fm, plorb_timer(i) + 1, steps);
    set(fm, p, OBJ_DRIFT_BITS, PLORB_DRIFT_FLYING);
    if (get(fm, p, OBJ_KIND) == PLORB_KIND_PLAIN) {
        r->d[1] = PLORB_KIND_PLAIN;
        r->d[2] = speed >> 8;
    } else {
        // The row picks both speeds and a length that replaces the one just stored. Base 1 and
        // kind 2 give row 9: speeds at offset 72, length at offset 9.
        const uint32_t row = (row_base + 4 * get(fm, p, OBJ_KIND)) & 0xFFFF;
        r->d[0] = rd32(fm, PLORB_ROM_KIND_SPEED_X + 8 * row);
        r->d[2] = rd32(fm, PLORB_ROM_KIND_SPEED_Y + 8 * row);
        const uint32_t length = rd8(fm, PLORB_ROM_KIND_LENGTH + row);
        wr8(fm, plorb_timer(i), length);
        wr8(fm, plorb_timer(i) + 1, length);
        r->d[1] = row;
    }
    zq_rts(r);
    return 0;
}
