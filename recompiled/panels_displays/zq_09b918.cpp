// Frees every palette block: the use bytes and the block of each palette cleared together.
#include "recompiled/panels_displays/gm_palette_blocks.h"

int32_t Zq_09B918(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, ZQ_D0 | ZQ_A0);
    for (uint32_t at = GM_PALBLOCK_USE; at < GM_PALBLOCK_TABLES_END; at += 4) wr32(fm, at, 0);
    zq_restore(fm, r, ZQ_D0 | ZQ_A0);
    zq_rts(r);
    return 0;
}
