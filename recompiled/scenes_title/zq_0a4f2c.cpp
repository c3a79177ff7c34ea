// Scene with the title sequence: the scene descriptor set up and the sequence's state started
// with both playfields above the screen.
#include "recompiled/scenes_title/gm_scene.h"

namespace {
constexpr uint32_t DESCRIPTOR = 0x04B658;
constexpr uint32_t SETUP_RETURN = 0x0A4F38;
} // namespace

int32_t Zq_0A4F2C(native_mem_t* fm, native_regs_t* r) {
    if (scene_descriptor_setup(fm, r, DESCRIPTOR, SETUP_RETURN) < 0) return -1;
    wr16(fm, GM_TITLE_RECORD_INDEX, 0);
    wr16(fm, GM_TITLE_LIST_INDEX, 0);
    wr16(fm, GM_SCROLL_Y3_INT, 0xFFFF & uint32_t(-112));
    wr16(fm, GM_SCROLL_Y1_INT, 0xFFFF & uint32_t(-32));
    wr16(fm, GM_FADE_LEVEL, 0);
    wr16(fm, GM_TITLE_WAVE_INDEX, 0);
    wr8(fm, GM_TITLE_STATE, 0);
    wr8(fm, GM_TITLE_FLAGS, 0);
    wr16(fm, GM_SCROLL_X2_INT, 64);
    zq_rts(r);
    return 0;
}
