// Playfield 2 scrolls in from above once the cross-fade has started, weaving by the wave words.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

int32_t Zq_0A5594(native_mem_t* fm, native_regs_t* r) {
    if (rd8(fm, GM_FADE_ACTIVE) != 0 && rd16s(fm, GM_SCROLL_Y1_INT) < 0) {
        constexpr uint16_t SAVED = ZQ_D0 | ZQ_D1 | ZQ_AN(2, 3);
        zq_save(fm, r, SAVED);
        wr16(fm, GM_SCROLL_Y1_INT, rd16(fm, GM_SCROLL_Y1_INT) + 1);
        wr16(fm, GM_SCENE_SCROLL_X1_INT, rd16(fm, GM_TITLE_WAVE + 2 * rd16(fm, GM_TITLE_WAVE_INDEX)));
        zq_restore(fm, r, SAVED);
    }
    zq_rts(r);
    return 0;
}
