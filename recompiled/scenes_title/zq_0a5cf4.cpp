// Text page of a scene: its text and sprites, or the sprite-only page of region 1.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {
constexpr scene_text_page_t PAGE = {0x0A63CE, 0x0A5D14, 0x0A5FC4, 0x0A5DEA, 0x0A64C8, 0x0A5E00};
} // namespace

int32_t Zq_0A5CF4(native_mem_t* fm, native_regs_t* r) {
    wr16(fm, GM_SCROLL_Y1_INT, 256);
    return scene_text_page(fm, r, PAGE);
}
