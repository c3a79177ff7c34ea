// Plorb creation for a player's shot: a free plorb record is set up flying (or floating for kind
// 34) at the shot's position, with the firer's speed and direction. A full pool marks the firer.
#include "recompiled/plorbs_shots/gm_plorb.h"

namespace {

constexpr uint16_t SAVED = ZQ_DN(0, 7) | ZQ_A0 | ZQ_A6;
constexpr uint32_t SEARCH_RETURN = 0x042B6E;
constexpr uint32_t FLOATING_RETURN = 0x042BB2;
constexpr uint32_t FLYING_RETURN = 0x042BB8;
constexpr uint32_t DEPTH_RETURN = 0x042BE6;
constexpr uint32_t STEP_RETURN = 0x042C0A;

} // namespace

int32_t Zq_042B4E(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t firer = a.l(PLORB_ARG_FIRER);
    const uint32_t p = plorb_claim(fm, r, a, SAVED, SEARCH_RETURN);
    if (p == 0) return 0;
    const uint32_t i = plorb_index(r);
    wr16(fm, GM_PLORB_LIVE_COUNT, rd16(fm, GM_PLORB_LIVE_COUNT) + 1);
    set(fm, p, SPR_HEAD, 0);
    set(fm, p, SPR_FLAGS, PLORB_NEW_FLAGS);
    set(fm, p, OBJ_KIND, a.w(PLORB_ARG_KIND) & 0xFF);
    if ((r->d[0] & 0xFFFF) == PLORB_KIND_FLOATING) {
        if (zq_call(fm, r, FLOATING_RETURN, Zq_042DB6) < 0) return -1;
    } else {
        if (zq_call(fm, r, FLYING_RETURN, Zq_042C46) < 0) return -1;
    }
    wr8(fm, GM_PLORB_ATTR_LO_TIMER + i, 0);
    wr8(fm, GM_PLORB_ATTR_HI_TIMER + i, 0);
    set(fm, p, OBJ_DRIFT_BITS, PLORB_DRIFT_NEW);
    set(fm, p, OBJ_HELD_ENEMY, 0);
    plorb_new_record(fm, r, a, p, DEPTH_RETURN);
    plorb_anim_step(fm, r, p, STEP_RETURN);
    if (firer != 0) {
        plorb_firer_speed(fm, r, firer, p);
        wr32(fm, plorb_rise(i), r->d[2]);
    }
    const uint32_t x = a.l(PLORB_ARG_X), y = a.l(PLORB_ARG_Y);
    set(fm, p, SPR_X, x);
    set(fm, p, SPR_Y, y);
    set(fm, p, OBJ_POS2_X, x);
    set(fm, p, OBJ_POS2_Y, y);
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
