// Animated tile map: a ROM script of maps, each shown for its number of frames, drawn into
// playfield 4. The game's code goes on with its saves and a word left on the stack, which the hook
// cannot hand back, so the routine is left to the interpreter; its work is Zq_0A4482_body.
#include "recompiled/scenes_title/gm_scene.h"

namespace {
constexpr uint32_t COPY_RETURN = 0x0A44B6;
constexpr uint32_t DESTINATION = 0x616B24;
constexpr uint32_t ATTRIBUTE = 152;
constexpr uint16_t SAVED = ZQ_DN(0, 3) | ZQ_A4;
} // namespace

int32_t Zq_0A4482_body(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    if (rd32(fm, GM_TILE_SCRIPT_DELAY) == 0) {
        uint32_t e = rd32(fm, GM_TILE_SCRIPT_PTR);
        // A map pointer of 0 is a jump by the long after it, counted from the entry.
        if (rd32(fm, e) == 0) e += rd32(fm, e + 4);
        r->d[0] = rd32(fm, e);
        wr32(fm, GM_TILE_SCRIPT_DELAY, rd32(fm, e + 4));
        wr32(fm, GM_TILE_SCRIPT_PTR, e + 8);
        r->a[4] = e + 8;
        if (scene_tile_map(fm, r, COPY_RETURN, r->d[0], ATTRIBUTE, DESTINATION) < 0) return -1;
    }
    wr32(fm, GM_TILE_SCRIPT_DELAY, rd32(fm, GM_TILE_SCRIPT_DELAY) - 1);
    zq_push16(fm, r, 1);
    return 0;
}

int32_t Zq_0A4482(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
