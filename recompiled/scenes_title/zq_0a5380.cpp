// The title's first records: two blank sprites below the screen, the title sprite, and record 51
// live but hidden with the countdown of its drop.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {
void title_record(native_mem_t* fm, uint32_t rec, uint32_t flags, uint32_t sprite, uint32_t x, uint32_t y,
                  uint32_t colour_index, uint32_t depth) {
    set(fm, rec, SPR_FLAGS, flags);
    set(fm, rec, SPR_SPRITE, sprite);
    set(fm, rec, SPR_X_INT, x);
    set(fm, rec, SPR_Y_INT, y);
    set(fm, rec, SPR_COLOUR, rd8(fm, GM_TITLE_COLOURS + colour_index));
    set(fm, rec, SPR_DEPTH, depth);
}
} // namespace

int32_t Zq_0A5380(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GM_TITLE_MARKER_BITS, 0);
    title_record(fm, gm_display_record(48), 0x84, 1, 0xFFB0, 318, 0, 5);
    title_record(fm, gm_display_record(49), 0x84, 1, 80, 318, 0, 5);
    title_record(fm, gm_display_record(50), 0x84, 3619, 64, 256, 1, 10);
    title_record(fm, gm_display_record(51), SPR_FLAG_LIVE, 3620, 224, 96, 1, 10);
    set(fm, gm_display_record(51), TITLE_COUNTDOWN, 7);
    r->a[2] = gm_display_record(51);
    zq_rts(r);
    return 0;
}
