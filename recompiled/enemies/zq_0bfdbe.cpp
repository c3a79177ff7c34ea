// Pause of a special object after a turn: when it runs out the object moves on a little faster and
// the next pause is two frames shorter, never below zero.
#include "recompiled/enemies/gm_enemy_manager.h"

namespace {
constexpr uint32_t SPEED = 40;        // long, 16.16
constexpr uint32_t PAUSE = 44;        // word: countdown
constexpr uint32_t PAUSE_RELOAD = 46; // word
constexpr uint32_t PAUSING = 53;      // byte
constexpr uint32_t SPEED_STEP = 0x2000;
} // namespace

int32_t Zq_0BFDBE(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    if (rd8(fm, a6 + PAUSING) != 0) {
        const int32_t t = rd16s(fm, a6 + PAUSE) - 1;
        wr16(fm, a6 + PAUSE, static_cast<uint32_t>(t));
        if (t < 0) {
            wr8(fm, a6 + PAUSING, 0);
            const int32_t reload = rd16s(fm, a6 + PAUSE_RELOAD);
            wr16(fm, a6 + PAUSE, static_cast<uint32_t>(reload));
            if (reload - 2 < 0) {
                wr16(fm, a6 + PAUSE_RELOAD, 0);
            } else {
                wr16(fm, a6 + PAUSE_RELOAD, static_cast<uint32_t>(reload - 2));
                wr32(fm, a6 + SPEED, rd32(fm, a6 + SPEED) + SPEED_STEP);
            }
        }
    }
    zq_rts(r);
    return 0;
}
