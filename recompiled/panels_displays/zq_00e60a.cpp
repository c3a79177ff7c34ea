// The countdown panel's seconds digit (record 2): the countdown in whole seconds, by the 68000's
// word division, so a countdown of 60 x 65536 frames or more would take the raw count as the index.
#include "recompiled/panels_displays/gm_panels.h"

namespace {
constexpr uint32_t DIGIT_SPRITES = 0x00E61E;
constexpr uint32_t FRAMES_PER_SECOND = 60;
} // namespace

int32_t Zq_00E60A(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t digit = panel_rec(a6, 2);
    const uint32_t w = get(fm, a6, PANEL_COUNTDOWN);
    if (w & 0x8000) {
        r->d[1] = 0;
        set(fm, digit, SPR_SPRITE, rd16(fm, DIGIT_SPRITES));
    } else {
        zq_set_low16(&r->d[1], w);
        const uint32_t before = r->d[1];
        if (!zq_divu(r, &r->d[1], FRAMES_PER_SECOND)) return -1;
        const uint32_t index = before < (FRAMES_PER_SECOND << 16) ? (r->d[1] & 0xFFFF) : w;
        set(fm, digit, SPR_SPRITE, rd16(fm, DIGIT_SPRITES + 2 * index));
    }
    zq_rts(r);
    return 0;
}
