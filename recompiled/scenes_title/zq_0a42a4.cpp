// Playfield 2 scrolls down into place, with a sound at two points of the way.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/sound_serial/gm_sound_gate.h"
#include "recompiled/zq.h"

namespace {
constexpr int32_t SCROLL_DOWN_END = 208;
constexpr uint32_t FIRST_SOUND_AT = 110, FIRST_SOUND = 155, FIRST_RETURN = 0x0A42EA;
constexpr uint32_t SECOND_SOUND_AT = 176, SECOND_SOUND = 182, SECOND_RETURN = 0x0A4326;

// The gated request; a closed gate still leaves the code word where it would have been pushed.
int32_t scene_sound(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code) {
    if (!gm_sound_gate_open(fm, code, GateClause::plain)) {
        wr16(fm, r->a[7] - 2, code);
        return 0;
    }
    return gm_gated_sound(fm, r, return_pc, code);
}
} // namespace

int32_t Zq_0A42A4(native_mem_t* fm, native_regs_t* r) {
    const int32_t y = rd16s(fm, GM_SCROLL_Y1_INT);
    if (y < SCROLL_DOWN_END) {
        const uint32_t now = static_cast<uint32_t>(y + 2) & 0xFFFF;
        wr16(fm, GM_SCROLL_Y1_INT, now);
        if (static_cast<uint32_t>(y) == FIRST_SOUND_AT && scene_sound(fm, r, FIRST_RETURN, FIRST_SOUND) < 0)
            return -1;
        if (now == SECOND_SOUND_AT && scene_sound(fm, r, SECOND_RETURN, SECOND_SOUND) < 0) return -1;
    }
    zq_rts(r);
    return 0;
}
