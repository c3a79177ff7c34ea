// Next colour step of the bonus item: reloads the step delay, advances the step and shows its
// sprite.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t STEP_DELAY = 9;
constexpr uint32_t STEP_RETURN = 0x0AF04E;
constexpr uint32_t ROM_STEP_SPRITES = 0x0AF184; // word per colour step
} // namespace

int32_t Zq_0AF03A(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    set(fm, a4, ITEMS_TIMER_LO, STEP_DELAY);
    set(fm, a4, ITEMS_TIMER_HI, (get(fm, a4, ITEMS_TIMER_HI) + 1) & 3);
    if (zq_call(fm, r, STEP_RETURN, Zq_0AF058) < 0) return -1;
    set(fm, a4, SPR_SPRITE, rd16(fm, ROM_STEP_SPRITES + 2 * (r->d[5] & 0xFFFF)));
    zq_rts(r);
    return 0;
}
