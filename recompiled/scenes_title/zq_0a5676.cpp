// After the cross-fade, playfield 4 and the title sprite follow a looping ROM path together.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {
// Steps through 16 pairs of x and y words by a byte index that runs from 0 to 60 in fours, keeping
// the sprite 64 and 144 pixels from the scroll values.
constexpr uint32_t PATH_LAST = 60;
} // namespace

int32_t Zq_0A5676(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t SAVED = ZQ_D0 | ZQ_A1;
    zq_save(fm, r, SAVED);
    const uint32_t rec = gm_display_record(50);
    if (rd8(fm, GM_TITLE_FLAGS) & TITLE_FLAG_FADE_DONE) {
        const uint32_t i = rd16(fm, GM_TITLE_PATH_INDEX);
        const uint32_t x = rd16(fm, GM_TITLE_PATH + i), y = rd16(fm, GM_TITLE_PATH + i + 2);
        wr16(fm, GM_SCROLL_X3_INT, x);
        set(fm, rec, SPR_X_INT, x + 64);
        wr16(fm, GM_SCROLL_Y3_INT, y);
        set(fm, rec, SPR_Y_INT, y + 144);
        wr16(fm, GM_TITLE_PATH_INDEX, i == PATH_LAST ? 0 : i + 4);
    }
    // A2 is not in SAVED, so the record address outlasts the restore.
    r->a[2] = rec;
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
