// Kind 46: after its start delay the item slides left two pixels a frame; at x 148 it stops for a
// while (kind 47).
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t STOP_X = 148;
constexpr uint32_t STOP_TIME = 240;
constexpr uint8_t KIND_STOPPED = 47;
constexpr uint32_t STEP = 2;
} // namespace

int32_t Zq_0AD974(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    const uint32_t delay = get(fm, a4, ITEMS_START_DELAY);
    if (!(delay & 0x8000)) {
        set(fm, a4, ITEMS_START_DELAY, delay - 1);
    } else {
        const uint32_t x = (get(fm, a4, SPR_X_INT) - STEP) & 0xFFFF;
        set(fm, a4, SPR_X_INT, x);
        // Only the exact x stops it: an item already left of it keeps going.
        if (x == STOP_X) {
            set(fm, a4, OBJ_EFFECT_TIMER, STOP_TIME);
            set(fm, a4, OBJ_EFFECT_KIND, KIND_STOPPED);
        }
    }
    zq_rts(r);
    return 0;
}
