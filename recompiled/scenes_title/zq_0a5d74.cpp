// Text page of a scene: its text and sprites, or the sprite-only page of region 1.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {
constexpr scene_text_page_t PAGE = {0x0A672E, 0x0A5D8E, 0x0A60AE, 0x0A5E5C, 0x0A6848, 0x0A5E72};
} // namespace

int32_t Zq_0A5D74(native_mem_t* fm, native_regs_t* r) {
    return scene_text_page(fm, r, PAGE);
}
