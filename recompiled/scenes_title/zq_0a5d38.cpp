// Text page of a scene: its text and sprites, or the sprite-only page of region 1.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {
constexpr scene_text_page_t PAGE = {0x0A663A, 0x0A5D72, 0x0A6060, 0x0A5E36, 0x0A670C, 0x0A5E4C};
} // namespace

int32_t Zq_0A5D38(native_mem_t* fm, native_regs_t* r) {
    wr16(fm, GM_SCROLL_Y1_INT, 256);
    wr16(fm, GM_SCENE_SCROLL_Y2_INT, 256);
    set(fm, gm_display_record(50), SPR_DEPTH, 0xFFFB);
    set(fm, gm_display_record(51), SPR_DEPTH, 0xFFFB);
    return scene_text_page(fm, r, PAGE);
}
