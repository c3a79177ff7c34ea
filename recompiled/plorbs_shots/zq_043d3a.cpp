// Set-up of a special plorb created floating: its floating script by colour row and special kind,
// 600 float frames, colour 0, and the second parameter as its drift value and speed (D0).
#include "recompiled/plorbs_shots/gm_plorb.h"

namespace {
// The creation routine's parameter words, seen from this routine's entry A7.
constexpr int32_t ARG_ROW = 50;
constexpr int32_t ARG_DRIFT = 52;
constexpr int32_t ARG_KIND = 54;
} // namespace

int32_t Zq_043D3A(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t p = r->a[6], i = plorb_index(r);
    set(fm, p, SPR_STATUS, get(fm, p, SPR_STATUS) | SPR_STATUS_NO_MOVE_TEST);
    set(fm, p, SPR_MISC, get(fm, p, SPR_MISC) | PLORB_MISC_FLOATING);
    set(fm, p, OBJ_PLORB_STATE, PLORB_FLOATING);
    const uint32_t script_row = (a.w(ARG_ROW) + 4 * a.w(ARG_KIND)) & 0xFFFF;
    set(fm, p, OBJ_SCRIPT, rd32(fm, PLORB_ROM_SPECIAL_FLOAT + 4 * script_row));
    wr16(fm, plorb_timer(i), PLORB_SPECIAL_FLOAT_TIME);
    r->d[0] = a.w(ARG_DRIFT);
    set(fm, p, OBJ_DRIFT_BITS, r->d[0] & 0xFF);
    set(fm, p, SPR_COLOUR, 0);
    zq_rts(r);
    return 0;
}
