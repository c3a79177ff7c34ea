// Falling debris: gravity up to a top speed, freed once it leaves the screen.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr int32_t GRAVITY = 0x2000;
constexpr int32_t TOP_SPEED = 0x40000;
constexpr uint32_t EDGE_MARGIN = 16;
constexpr uint32_t SCREEN_W = 352; // with the margin
constexpr uint32_t SCREEN_H = 256;
} // namespace

int32_t Zq_0AE474(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    int32_t v = static_cast<int32_t>(get(fm, a4, ITEMS_VSPEED) + GRAVITY);
    if (v > TOP_SPEED) v = TOP_SPEED;
    set(fm, a4, ITEMS_VSPEED, static_cast<uint32_t>(v));
    set(fm, a4, SPR_X, get(fm, a4, SPR_X) + get(fm, a4, ITEMS_HSPEED));
    set(fm, a4, SPR_Y, get(fm, a4, SPR_Y) + static_cast<uint32_t>(v));
    const uint32_t x = (get(fm, a4, SPR_X_INT) + EDGE_MARGIN) & 0xFFFF;
    const uint32_t y = (get(fm, a4, SPR_Y_INT) + EDGE_MARGIN) & 0xFFFF;
    if (x > SCREEN_W || y > SCREEN_H) items_free(fm, a4);
    zq_rts(r);
    return 0;
}
