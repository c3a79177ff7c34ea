// Service: exchanges aux_hook for the parameter, with the interrupt mask raised; the old hook goes
// to the saved D0 slot. The epilogue's exception return restores the caller's mask.
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

int32_t Zq_0E9B74(native_mem_t* fm, native_regs_t* r) {
    r->sr |= SR_MASK_7;
    wr32(fm, r->a[6] + ALINE_SAVED_D0, rd32(fm, GM_AUX_HOOK));
    const uint32_t hook = rd32(fm, r->a[6] + ALINE_PARAM);
    wr32(fm, GM_AUX_HOOK, hook);
    zq_cc_nz32(r, hook);
    zq_rts(r);
    return 0;
}
