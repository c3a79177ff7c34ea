// Stage map expansion step alone (stack: destination, source map).
#include "recompiled/boot_startup/gm_startup.h"

int32_t Zq_001B58(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    gs_expand_map(fm, a.l(4), a.l(8));
    zq_rts(r);
    return 0;
}
