// Text page of a scene: its text and sprites, or the sprite-only page of region 1.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {
constexpr scene_text_page_t PAGE = {0x0A6196, 0x0A5CD6, 0x0A5F28, 0x0A5D9E, 0x0A6280, 0x0A5DB4};
} // namespace

int32_t Zq_0A5CBC(native_mem_t* fm, native_regs_t* r) {
    return scene_text_page(fm, r, PAGE);
}
