// Edge reflection of a scene mover: the heading of the record at A2 turns back at the screen edges.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {
constexpr uint32_t REFLECT_RIGHT_EDGE = 320;
constexpr int32_t REFLECT_BOTTOM_EDGE = 256;
} // namespace

int32_t Zq_0A4212(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = r->a[2];
    const uint32_t x = get(fm, rec, SPR_X_INT);
    const int32_t y = get_signed(fm, rec, SPR_Y_INT);
    const uint32_t c = get(fm, rec, SCENE_HEADING);
    bool turn = false;
    uint32_t next = c;
    if (x <= REFLECT_RIGHT_EDGE) {
        // Top and bottom: the vertical component is mirrored.
        turn = y < 0 ? c <= 128 : (c >= 128 && y > REFLECT_BOTTOM_EDGE);
        next = 255 - c;
    } else {
        // Left (a negative x) and right: the game's own turn, not a plain mirror.
        const uint32_t q = (c - 64) & 0xFF;
        turn = (x & 0x8000) ? q <= 128 : q > 128;
        next = c < 128 ? 128 - c : (240 - c) & 0xFF;
    }
    if (turn) {
        set(fm, rec, SCENE_HEADING, next);
        zq_set_low8(&r->d[0], c);
        zq_set_low8(&r->d[1], next);
    }
    zq_rts(r);
    return 0;
}
