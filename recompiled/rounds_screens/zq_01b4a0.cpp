// Tile maps from a list: each entry's map drawn by the tile-map copy.
#include "recompiled/rounds_screens/gm_playfield_fill.h"

namespace {
constexpr uint32_t COPY_RETURN = 0x01B4B4;
}

int32_t Zq_01B4A0(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, ZQ_D0 | ZQ_A0);
    if (pf_copy_list(fm, r, COPY_RETURN, a.l(4)) < 0) return -1;
    zq_restore(fm, r, ZQ_D0 | ZQ_A0);
    zq_rts(r);
    return 0;
}
