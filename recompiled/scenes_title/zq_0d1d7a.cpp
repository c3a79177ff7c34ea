// The scene's two-sprite sequence, one frame: when the current step's time is up, both sprites take
// the next step's codes and positions (from the region's tables); a negative duration marks the end.
#include "recompiled/scenes_title/gm_scene_walkers.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 3) | ZQ_A0;
} // namespace

int32_t Zq_0D1D7A(native_mem_t* fm, native_regs_t* r) {
    const uint32_t t = (rd16(fm, SCN_SEQUENCE_TIMER) + 1) & 0xFFFF;
    const uint32_t s = rd8(fm, SCN_SEQUENCE_STEP);
    const int16_t d = rd16s(fm, SCN_DURATIONS + 2 * s);
    uint32_t sprites = 0, positions = 0;
    const bool due = d >= 0 && static_cast<int16_t>(t) >= d;
    if (due) {
        // Decided before anything is written: a region the game does not know is left to it.
        const uint32_t region = rd16(fm, GM_ROM_REGION_WORD);
        if (region > 3) return -1;
        sprites = region == 1 ? SCN_SPRITES_REGION1 : SCN_SPRITES;
        positions = region == 1 ? SCN_POSITIONS_REGION1 : SCN_POSITIONS;
    }
    zq_save(fm, r, SAVED);
    wr16(fm, SCN_SEQUENCE_TIMER, t);
    if (d < 0) {
        wr8(fm, SCN_SEQUENCE_END, 1);
    } else if (due) {
        set(fm, GM_DISPLAY_RECORD_48, SPR_SPRITE, rd16(fm, sprites + 4 * s));
        set(fm, GM_DISPLAY_RECORD_49, SPR_SPRITE, rd16(fm, sprites + 4 * s + 2));
        const uint32_t p = positions + 8 * s;
        set(fm, GM_DISPLAY_RECORD_48, SPR_X_INT, rd16(fm, p));
        set(fm, GM_DISPLAY_RECORD_48, SPR_Y_INT, rd16(fm, p + 2));
        set(fm, GM_DISPLAY_RECORD_49, SPR_X_INT, rd16(fm, p + 4));
        set(fm, GM_DISPLAY_RECORD_49, SPR_Y_INT, rd16(fm, p + 6));
        wr16(fm, SCN_SEQUENCE_TIMER, 0);
        wr8(fm, SCN_SEQUENCE_STEP, s + 1);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
