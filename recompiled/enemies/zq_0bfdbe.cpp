// Pause of a special object after a turn: when it runs out the object moves on a little faster and
// the next pause is two frames shorter, never below zero.
#include "recompiled/enemies/gm_enemy_manager.h"

namespace {
constexpr Field<uint32_t> SPEED{40};  // long, 16.16
constexpr Field<uint8_t> PAUSING{53}; // byte
constexpr uint32_t SPEED_STEP = 0x2000;
} // namespace

int32_t Zq_0BFDBE(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    if (get(fm, a6, PAUSING) != 0) {
        const int32_t t = get(fm, a6, EMGR_SOBJ_PAUSE) - 1;
        set(fm, a6, EMGR_SOBJ_PAUSE, static_cast<uint32_t>(t));
        if (t < 0) {
            set(fm, a6, PAUSING, 0);
            const int32_t reload = get(fm, a6, EMGR_SOBJ_PAUSE_RELOAD);
            set(fm, a6, EMGR_SOBJ_PAUSE, static_cast<uint32_t>(reload));
            if (reload - 2 < 0) {
                set(fm, a6, EMGR_SOBJ_PAUSE_RELOAD, 0);
            } else {
                set(fm, a6, EMGR_SOBJ_PAUSE_RELOAD, static_cast<uint32_t>(reload - 2));
                set(fm, a6, SPEED, get(fm, a6, SPEED) + SPEED_STEP);
            }
        }
    }
    zq_rts(r);
    return 0;
}
