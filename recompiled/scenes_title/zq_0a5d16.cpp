// Text page of a scene: its text and sprites, or the sprite-only page of region 1.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {
constexpr scene_text_page_t PAGE = {0x0A64D2, 0x0A5D36, 0x0A6012, 0x0A5E10, 0x0A65D4, 0x0A5E26};
} // namespace

int32_t Zq_0A5D16(native_mem_t* fm, native_regs_t* r) {
    wr16(fm, GM_SCROLL_Y1_INT, 0);
    return scene_text_page(fm, r, PAGE);
}
