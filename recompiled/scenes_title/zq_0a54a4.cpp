// Playfield 4 scrolls in with the title sprite once the cross-fade has started, weaving by the wave
// words; when it is in place the four side sprites are set up to the right of the screen.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {
constexpr uint8_t SIDE_SPRITES_PLACED = 0x01;
constexpr uint32_t WAVE_LAST = 3;
} // namespace

int32_t Zq_0A54A4(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t SAVED = ZQ_D0 | ZQ_D1 | ZQ_AN(2, 3);
    zq_save(fm, r, SAVED);
    const uint32_t r50 = gm_display_record(50);
    const bool fading = rd8(fm, GM_FADE_ACTIVE) != 0;
    uint32_t w = 0;
    if (fading && rd16s(fm, GM_SCROLL_Y3_INT) < 0) {
        const uint32_t i = rd16(fm, GM_TITLE_WAVE_INDEX);
        wr16(fm, GM_SCROLL_Y3_INT, rd16(fm, GM_SCROLL_Y3_INT) + 1);
        set(fm, r50, SPR_Y_INT, get(fm, r50, SPR_Y_INT) - 1);
        const uint32_t x = rd16(fm, GM_TITLE_WAVE + 2 * i);
        wr16(fm, GM_SCROLL_X3_INT, x);
        set(fm, r50, SPR_X_INT, x + 64);
        w = i == WAVE_LAST ? 0 : i + 1;
    }
    const uint32_t flags = rd8(fm, GM_TITLE_FLAGS);
    if (fading && rd16s(fm, GM_SCROLL_Y3_INT) >= 0 && !(flags & SIDE_SPRITES_PLACED)) {
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t rec = gm_display_record(52 + k);
            set(fm, rec, SPR_FLAGS, 0x84);
            set(fm, rec, SPR_SPRITE, 3631 + k);
            set(fm, rec, SPR_X_INT, 608 + 112 * k);
            set(fm, rec, SPR_Y_INT, 149);
            set(fm, rec, SPR_DEPTH, 0xFFFD);
        }
        wr8(fm, GM_TITLE_FLAGS, flags | SIDE_SPRITES_PLACED);
    }
    wr16(fm, GM_TITLE_WAVE_INDEX, w);
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
