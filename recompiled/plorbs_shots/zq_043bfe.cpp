// Special plorb creation: like the plain creation, a free plorb record is set up flying (or
// floating for kind 76), carrying the special kind given as the third parameter; both plorb
// counters count it. A full pool marks the firer.
#include "recompiled/plorbs_shots/gm_plorb.h"

namespace {

constexpr uint16_t SAVED = ZQ_DN(0, 2) | ZQ_D7 | ZQ_A0 | ZQ_A6;
constexpr uint32_t SEARCH_RETURN = 0x043C1E;
constexpr uint32_t SETUP_RETURN = 0x043C6C;
constexpr uint32_t DEPTH_RETURN = 0x043C7C;
constexpr uint32_t STEP_RETURN = 0x043CA6;

} // namespace

int32_t Zq_043BFE(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t firer = a.l(PLORB_ARG_FIRER);
    const uint32_t p = plorb_claim(fm, r, a, SAVED, SEARCH_RETURN);
    if (p == 0) return 0;
    const uint32_t i = plorb_index(r);
    wr16(fm, GM_PLORB_LIVE_COUNT, rd16(fm, GM_PLORB_LIVE_COUNT) + 1);
    wr8(fm, PLORB_SPECIAL_LIVE, rd8(fm, PLORB_SPECIAL_LIVE) + 1);
    set(fm, p, SPR_HEAD, 0);
    set(fm, p, SPR_FLAGS, PLORB_NEW_FLAGS);
    wr16(fm, PLORB_SPECIAL_KIND + 2 * i, a.w(PLORB_ARG_PARAM3));
    const bool floating = (r->d[0] & 0xFFFF) == PLORB_KIND_SPECIAL_FLOATING;
    zq_set_low16(&r->d[0], floating ? 0 : 0xFFFF);
    if (zq_call(fm, r, SETUP_RETURN, floating ? Zq_043D3A : Zq_043CD8) < 0) return -1;
    plorb_new_record(fm, r, a, p, DEPTH_RETURN);
    set(fm, p, OBJ_KIND, a.w(PLORB_ARG_KIND) & 0xFF);
    plorb_anim_step(fm, r, p, STEP_RETURN);
    if (firer != 0) plorb_firer_speed(fm, r, firer, p);
    set(fm, p, SPR_X, a.l(PLORB_ARG_X));
    set(fm, p, SPR_Y, a.l(PLORB_ARG_Y));
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
