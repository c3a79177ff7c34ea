// Scene setting: display record 4 is hidden.
#include "recompiled/zq.h"

int32_t Zq_0D1D50(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = gm_display_record(4);
    set(fm, rec, SPR_FLAGS, get(fm, rec, SPR_FLAGS) & 0xFB);
    zq_rts(r);
    return 0;
}
