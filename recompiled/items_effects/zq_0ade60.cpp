// Leaves a sparkle (effect 326) at the item every eighth frame of its timer.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t SPARKLE_CODE = 326;
constexpr uint32_t SPAWN_RETURN = 0x0ADE7C;
} // namespace

int32_t Zq_0ADE60(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    zq_set_low16(&r->d[0], get(fm, a4, OBJ_EFFECT_TIMER) & 7);
    if ((r->d[0] & 0xFFFF) == 0)
        (void)effect_allocate(fm, r, SPAWN_RETURN, SPARKLE_CODE, get(fm, a4, SPR_X_INT),
                              get(fm, a4, SPR_Y_INT));
    zq_rts(r);
    return 0;
}
