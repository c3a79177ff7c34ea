// Scene with the sprite-page cycle: the scene descriptor set up and the page flips started from
// the first byte of their ROM countdown sequence.
#include "recompiled/scenes_title/gm_scene.h"

namespace {
constexpr uint32_t DESCRIPTOR = 0x04B694;
constexpr uint32_t SETUP_RETURN = 0x0A5BD0;
constexpr uint32_t SEQUENCE = 0x0A614A; // ROM: the first countdown, then the sequence
constexpr uint32_t FIRST_SELECT = 4;
} // namespace

int32_t Zq_0A5BC4(native_mem_t* fm, native_regs_t* r) {
    if (scene_descriptor_setup(fm, r, DESCRIPTOR, SETUP_RETURN) < 0) return -1;
    wr8(fm, GM_SCENE_PAGE_COUNTDOWN, rd8(fm, SEQUENCE));
    r->a[4] = SEQUENCE + 1;
    wr32(fm, GM_SCENE_PAGE_SEQUENCE_PTR, SEQUENCE + 1);
    wr16(fm, GM_SCENE_PAGE_SELECT, FIRST_SELECT);
    wr16(fm, GM_SCROLL_X2_INT, 64);
    zq_rts(r);
    return 0;
}
