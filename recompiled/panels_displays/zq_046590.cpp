// The 32-colour palette transfer: the normal or the variant colour set, by bit 0 of game_variant,
// through the palette-fade service into palette 0x440800. D0 is the service's answer.
#include "recompiled/panels_displays/gm_palette_markers.h"

namespace {
constexpr uint32_t FADE_RETURN = 0x0465B8;
constexpr uint32_t COLOURS = 32;
constexpr uint32_t SVC_FADE = 0x1F;
constexpr uint16_t SR_SUPERVISOR = 0x2000;
} // namespace

int32_t Zq_046590(native_mem_t* fm, native_regs_t* r) {
    const uint32_t entry_a7 = r->a[7];
    const bool variant = (rd16(fm, GM_GAME_VARIANT) & 1) != 0;
    zq_push32(fm, r, variant ? GM_ROM_PALETTE_VARIANT : GM_ROM_PALETTE_NORMAL);
    zq_push32(fm, r, GM_PALETTE_SCENE_COLOURS);
    zq_push16(fm, r, COLOURS);
    for (int k = 0; k < 3; k++) zq_push16(fm, r, GM_CYCLE_COLOUR_FACTOR);
    // The frame's SR: the caller's upper byte with the supervisor bit, condition codes clear.
    const uint16_t sr_word = static_cast<uint16_t>((r->sr & 0xFF00) | SR_SUPERVISOR);
    if (aline_call(fm, r, FADE_RETURN, sr_word, SVC_FADE, ALINE_D0_WHOLE | ALINE_RESTORE_SR, Zq_0ED85C) < 0)
        return -1;
    r->a[7] = entry_a7 + 4;
    return 0;
}
