// Text page of a scene: its text and sprites, or the sprite-only page of region 1.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {
constexpr scene_text_page_t PAGE = {0x0A62A2, 0x0A5CF2, 0x0A5F76, 0x0A5DC4, 0x0A63AC, 0x0A5DDA};
} // namespace

int32_t Zq_0A5CD8(native_mem_t* fm, native_regs_t* r) {
    return scene_text_page(fm, r, PAGE);
}
