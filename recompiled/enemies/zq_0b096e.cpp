// Targetable bits: which players are in play and may be aimed at.
#include "recompiled/enemies/gm_target.h"

int32_t Zq_0B096E(native_mem_t* fm, native_regs_t* r) {
    gm_target_bits(fm, r);
    zq_rts(r);
    return 0;
}
