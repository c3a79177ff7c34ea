// Step of the stage animation object: it descends two pixels a frame, stands at y 100 for 60 frames
// on the way, and is removed once its facing byte says so.
#include "recompiled/plorbs_shots/gm_plorb_effects.h"

namespace {
constexpr uint32_t ANIM_RETURN = 0x0B26B0;
constexpr uint32_t PAUSE_Y = 100;
constexpr uint32_t STEP = 2;
constexpr uint8_t REMOVE = 0x20;
} // namespace

int32_t Zq_0B26A8(native_mem_t* fm, native_regs_t* r) {
    const uint32_t o = r->a[6];
    zq_push32(fm, r, o);
    if (zq_call(fm, r, ANIM_RETURN, Zq_0431AE) < 0) return -1;
    r->a[7] += 4;
    if (get(fm, o, SPR_Y_INT) == PAUSE_Y) {
        const uint8_t left = get(fm, o, PFX_PAUSE_FRAMES);
        set(fm, o, PFX_PAUSE_FRAMES, left - 1);
        if (left != 0) {
            zq_rts(r);
            return 0;
        }
    }
    set(fm, o, SPR_Y_INT, get(fm, o, SPR_Y_INT) + STEP);
    if (get(fm, o, SPR_FACING) & REMOVE) set(fm, o, SPR_HEAD, 0);
    zq_rts(r);
    return 0;
}
