// A growing effect: its zoom word rises by 0x4040 a frame and the record is freed on the frame
// the word carries past 0xFFFF.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t GROWTH = 0x4040;
}

int32_t Zq_0AC68E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    const uint32_t old = get(fm, a4, SPR_ATTR);
    set(fm, a4, SPR_ATTR, old + GROWTH);
    if (old + GROWTH > 0xFFFF) items_free(fm, a4);
    zq_rts(r);
    return 0;
}
