// Step of the falling special-plorb object: it plays its animation, then falls; a hit during the
// animation makes it vanish when the animation ends.
#include "recompiled/plorbs_shots/gm_plorb_effects.h"

namespace {
constexpr uint32_t RAISE_RETURN = 0x0B0FC4;
constexpr uint32_t SOUND_RETURN = 0x0B100A;
constexpr uint32_t SOUND = 122;
constexpr uint8_t HIT_COUNTED = 0x04, HIT_HARD = 0x10;
constexpr uint8_t FALLING = 0x01, SKIP_ANIMATION = 0x02, HIT_PENDING = 0x08;
} // namespace

// The order matters: the hit is recorded before the end of the script is tested, so a hard hit in
// the very step that ends the animation still removes the object instead of letting it fall.
int32_t Zq_0B0FB2(native_mem_t* fm, native_regs_t* r) {
    const uint32_t o = r->a[6];
    const uint8_t f = get(fm, o, SPR_FACING);
    if (f & HIT_COUNTED) pfx_raise_counter(fm, r, PFX_COUNTER_FALL_HIT, RAISE_RETURN);
    if (f & HIT_HARD) {
        set(fm, o, OBJ_CONTACT_BITS, get(fm, o, OBJ_CONTACT_BITS) & 0xC7);
        set(fm, o, PFX_STATE, get(fm, o, PFX_STATE) | HIT_PENDING);
        if (gm_gated_sound(fm, r, SOUND_RETURN, SOUND) < 0) return -1;
    }
    // Without a pending hit the state becomes 3, falling plus the skip bit, and the test below
    // reads it back, so the first fall step happens in this same call.
    if (get(fm, o, SPR_STATUS) & SPR_STATUS_SCRIPT_END) {
        const uint8_t state = get(fm, o, PFX_STATE);
        set(fm, o, PFX_STATE, state & ~HIT_PENDING);
        if (state & HIT_PENDING) {
            pfx_remove(fm, o);
            zq_rts(r);
            return 0;
        }
        set(fm, o, PFX_STATE, FALLING | SKIP_ANIMATION);
    }
    if (get(fm, o, PFX_STATE) & FALLING) {
        // A 16.16 step added to the whole long, so fractions of a pixel carry over from frame to
        // frame.
        r->d[0] = get(fm, o, PFX_MOTION_C);
        set(fm, o, SPR_Y, get(fm, o, SPR_Y) + r->d[0]);
        if (pfx_off_screen(fm, o)) {
            pfx_remove(fm, o);
            zq_rts(r);
            return 0;
        }
    }
    return pfx_animate_and_return(fm, r, o, SKIP_ANIMATION);
}
