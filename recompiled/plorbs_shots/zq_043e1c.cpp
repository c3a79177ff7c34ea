// Flight of a special plorb: straight along its flight speed, the current fields following the
// columns it crosses, until the flight steps run out or a wall stops it; then it floats.
#include "recompiled/plorbs_shots/gm_plorb.h"

namespace {

constexpr uint16_t SCAN_SAVED = ZQ_A4 | ZQ_A6;
constexpr uint32_t SCAN_RETURN = 0x043E5E;
constexpr uint32_t FLOAT_STEP_RETURN = 0x043EAE;
constexpr uint32_t FLIGHT_SPRITE_STEPS = 6;

} // namespace

int32_t Zq_043E1C(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6], i = plorb_index(r);
    const uint32_t steps = rd8(fm, plorb_timer(i));
    if ((get(fm, p, SPR_MISC) & PLORB_MISC_STOPPED_H) == 0 && steps != 0) {
        const uint32_t n = rd8(fm, plorb_timer(i) + 1);
        if (n == 0) return -1; // no flight length to divide the steps by
        wr8(fm, plorb_timer(i), steps - 1);
        zq_set_low8(&r->d[0], steps - 1);
        r->d[1] = n;
        set(fm, p, SPR_SPRITE,
            rd16(fm, PLORB_ROM_FLIGHT_SPRITES + 2 * ((steps - 1) * FLIGHT_SPRITE_STEPS / n)));
        set(fm, p, SPR_X, get(fm, p, SPR_X) + get(fm, p, OBJ_FLIGHT_SPEED));
        zq_save(fm, r, SCAN_SAVED);
        zq_set_low16(&r->d[0], static_cast<uint32_t>(get_signed(fm, p, SPR_X_INT) >> 3));
        zq_set_low16(&r->d[1], static_cast<uint32_t>(get(fm, p, OBJ_POS2_X_INT) >> 3));
        zq_cc_put(r, CC_N, (r->d[1] & 0x8000) ? CC_N : 0);
        if (zq_call(fm, r, SCAN_RETURN, Zq_0433CC_scan) < 0) return -1;
        zq_restore(fm, r, SCAN_SAVED);
        zq_rts(r);
        return 0;
    }
    set(fm, p, OBJ_PLORB_STATE, PLORB_FLOATING);
    set(fm, p, SPR_STATUS, get(fm, p, SPR_STATUS) | SPR_STATUS_NO_MOVE_TEST);
    set(fm, p, SPR_MISC, get(fm, p, SPR_MISC) | PLORB_MISC_FLOATING);
    set(fm, p, OBJ_MOVE_KIND, PLORB_MOVE_KIND);
    r->a[0] = get(fm, p, OBJ_PARENT);
    const uint32_t row =
        (get(fm, r->a[0], ACT_CHARACTER_BASE) + 4 * rd16(fm, PLORB_SPECIAL_KIND + 2 * i)) & 0xFFFF;
    zq_set_low16(&r->d[0], row);
    set(fm, p, OBJ_SCRIPT, rd32(fm, PLORB_ROM_SPECIAL_FLOAT + 4 * row));
    set(fm, p, SPR_COLOUR, 0);
    set(fm, p, OBJ_FRAME_INDEX, 0xFFFF);
    set(fm, p, OBJ_FRAME_DELAY, 0);
    plorb_anim_step(fm, r, p, FLOAT_STEP_RETURN);
    return plorb_special_drift(fm, r);
}
