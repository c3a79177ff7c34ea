// Set-up case of kind 6: the round's bonus code decides the look.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint8_t KIND = 6;
constexpr uint32_t TIMER = 900;
constexpr uint32_t DROP = 5;
constexpr uint32_t BONUS_CODE_RETURN = 0x0ABB78;
constexpr uint32_t LOOK_RETURN = 0x0ABBB0;
} // namespace

int32_t Zq_0ABB64(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    set(fm, a4, OBJ_EFFECT_KIND, KIND);
    set(fm, a4, OBJ_EFFECT_TIMER, TIMER);
    set(fm, a4, SPR_Y_INT, get(fm, a4, SPR_Y_INT) + DROP);
    // Runs before items_look, because the look depends on the bonus code. A failure here skips the
    // look, and either failure returns before zq_rts with kind, timer and y already written.
    if (zq_call(fm, r, BONUS_CODE_RETURN, Zq_0AF998) < 0) return -1;
    if (items_look(fm, r, LOOK_RETURN) < 0) return -1;
    zq_rts(r);
    return 0;
}
