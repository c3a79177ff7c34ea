// Stage map expansion (stack: destination, source map): bordered rows, then the wall edges.
#include "recompiled/boot_startup/gm_startup.h"

int32_t Zq_001B30(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    gs_expand_map(fm, a.l(4), a.l(8));
    gs_wall_edges(fm, a.l(4));
    zq_rts(r);
    return 0;
}
