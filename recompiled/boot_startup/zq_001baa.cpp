// Wall edge step alone on a bordered map (stack: the bordered map, as the expansion takes it).
#include "recompiled/boot_startup/gm_startup.h"

int32_t Zq_001BAA(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    gs_wall_edges(fm, a.l(4));
    zq_rts(r);
    return 0;
}
