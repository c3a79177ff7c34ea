// Pop of a special plorb: the burst script from its start, two steps of it in this frame. The frame
// in which it ends at once (the effect start) is left to the interpreter.
#include "recompiled/plorbs_shots/gm_plorb.h"

namespace {
constexpr uint32_t FIRST_STEP_RETURN = 0x043F84;
constexpr uint32_t SECOND_STEP_RETURN = 0x043F8E;
} // namespace

int32_t Zq_043F5E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6];
    set(fm, p, SPR_COLOUR, 0);
    set(fm, p, OBJ_PLORB_STATE, PLORB_BURSTING);
    set(fm, p, OBJ_SCRIPT, PLORB_SCRIPT_BURST);
    set(fm, p, OBJ_FRAME_INDEX, 0xFFFF);
    set(fm, p, OBJ_FRAME_DELAY, 0);
    zq_push32(fm, r, p);
    (void)zq_call(fm, r, FIRST_STEP_RETURN, Zq_0431AE);
    wr32(fm, r->a[7], p);
    (void)zq_call(fm, r, SECOND_STEP_RETURN, Zq_0431AE);
    r->a[7] += 4;
    if (get(fm, p, SPR_STATUS) & SPR_STATUS_SCRIPT_END) return -1;
    zq_rts(r);
    return 0;
}
