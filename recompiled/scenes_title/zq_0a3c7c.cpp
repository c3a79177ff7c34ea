// Scene sound cues: the scene's frame counter in D7 picks the cue that plays on this frame.
#include "recompiled/sound_serial/gm_sound_gate.h"
#include "recompiled/zq.h"

namespace {
struct scene_cue_t {
    uint16_t frame;
    uint16_t code;
    uint32_t request_return;
};
constexpr scene_cue_t SCENE_CUES[] = {
    {290, 128, 0x0A3CB4}, {210, 129, 0x0A3CEE}, {150, 130, 0x0A3D28}, {30, 131, 0x0A3D62}, {0, 132, 0x0A3D9C},
};
} // namespace

int32_t Zq_0A3C7C(native_mem_t* fm, native_regs_t* r) {
    const uint32_t frame = r->d[7] & 0xFFFF;
    for (const scene_cue_t& cue : SCENE_CUES) {
        if (cue.frame != frame) continue;
        if (gm_gated_sound(fm, r, cue.request_return, cue.code) < 0) return -1;
    }
    zq_rts(r);
    return 0;
}
