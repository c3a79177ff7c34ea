// Scene with the animated tile map: the scene descriptor set up, the tile-map script started.
#include "recompiled/scenes_title/gm_scene.h"

namespace {
constexpr uint32_t DESCRIPTOR = 0x04B5FE;
constexpr uint32_t SETUP_RETURN = 0x0A407C;
constexpr uint32_t SCRIPT = 0x0A44D6;
} // namespace

int32_t Zq_0A4070(native_mem_t* fm, native_regs_t* r) {
    if (scene_descriptor_setup(fm, r, DESCRIPTOR, SETUP_RETURN) < 0) return -1;
    r->a[4] = SCRIPT;
    wr32(fm, GM_TILE_SCRIPT_PTR, SCRIPT);
    wr32(fm, GM_TILE_SCRIPT_DELAY, 0);
    zq_rts(r);
    return 0;
}
