// Step of the walking special-plorb object: it moves along its row, pauses with an animation of its
// own when one of two hit flags is set, and leaves when it is off screen or (on the special stage)
// used up.
#include "recompiled/plorbs_shots/gm_plorb_effects.h"

namespace {
constexpr uint32_t RAISE_RETURN = 0x0B0EBC;
constexpr uint32_t SOUND_RETURN = 0x0B0EF6;
constexpr uint32_t SOUND = 122;
constexpr uint32_t SCRIPT_HIT = 0x0B29B6;
constexpr uint32_t SCRIPT_HIT_HARD = 0x0B29C4;
constexpr uint8_t HIT_COUNTED = 0x04, HIT_HARD = 0x10, HIT = 0x08;
constexpr uint8_t SKIP_ANIMATION = 0x02;
constexpr uint16_t PAUSE = 24;
constexpr uint8_t MOVING_CLASS = 8;
constexpr uint32_t SPECIAL_AREA = 16;

// Index 0xFFFF is -1 as a word, so one increment brings it to frame 0, and the zero delay drops
// any wait left over from the previous script.
void restart(native_mem_t* fm, uint32_t o, uint32_t script) {
    set(fm, o, OBJ_SCRIPT, script);
    set(fm, o, OBJ_FRAME_INDEX, 0xFFFF);
    set(fm, o, OBJ_FRAME_DELAY, 0);
}
} // namespace

// The facing byte is copied into f once, and that copy picks the branch for the whole step. A hit
// arms the pause but still takes one step in the same call; later calls count PFX_MOTION_A down.
// PFX_MOTION_B keeps the flags of the hit, so that the end of the pause can tell which kind it
// was.
int32_t Zq_0B0EA4(native_mem_t* fm, native_regs_t* r) {
    const uint32_t o = r->a[6];
    const uint8_t f = get(fm, o, SPR_FACING);
    if (f & HIT_COUNTED) {
        set(fm, o, PFX_MOTION_B, f);
        pfx_raise_counter(fm, r, PFX_COUNTER_PAUSE_HIT, RAISE_RETURN);
    }
    bool move = true;
    // The hard hit is tested first and wins when both flags are set. Its mask 0xC7 clears contact
    // bits 3 to 5, while 0xF8 below clears bits 0 to 2: the walking value 8 becomes 0 here but
    // stays 8 there.
    if (f & HIT_HARD) {
        if (gm_gated_sound(fm, r, SOUND_RETURN, SOUND) < 0) return -1;
        set(fm, o, PFX_MOTION_B, get(fm, o, SPR_FACING));
        set(fm, o, OBJ_CONTACT_BITS, get(fm, o, OBJ_CONTACT_BITS) & 0xC7);
        set(fm, o, OBJ_SCRIPT, SCRIPT_HIT_HARD);
    } else if (f & HIT) {
        set(fm, o, PFX_MOTION_B, get(fm, o, SPR_FACING));
        set(fm, o, OBJ_CONTACT_BITS, get(fm, o, OBJ_CONTACT_BITS) & 0xF8);
        set(fm, o, OBJ_SCRIPT, SCRIPT_HIT);
    } else {
        // Signed, because a negative count means walking. A hit loads 24; the next 24 calls
        // without a hit see 24 down to 1 and stand still, and the one after sees 0, stores -1 and
        // ends the pause.
        const int16_t n = static_cast<int16_t>(get(fm, o, PFX_MOTION_A));
        if (n >= 0) {
            set(fm, o, PFX_MOTION_A, static_cast<uint16_t>(n - 1));
            move = false;
            if (n == 0) {
                // The pause is over: one more step, then the walk resumes (or the object is done).
                r->d[0] = get(fm, o, PFX_MOTION_C);
                set(fm, o, SPR_X, get(fm, o, SPR_X) + r->d[0]);
                if (rd16(fm, GM_STAGE_AREA) == SPECIAL_AREA &&
                    rd16(fm, GM_STAGE_NUMBER_PREV) == rd16(fm, GM_STAGE_NUMBER)) {
                    zq_set_low16(&r->d[0], rd16(fm, GM_STAGE_NUMBER_PREV));
                    // The old value is tested, so a count of 2 survives two pauses and the object
                    // goes at the end of the third. On this path a hard hit does not free the
                    // object by itself.
                    const uint8_t uses = get(fm, o, PFX_USES);
                    set(fm, o, PFX_USES, uses - 1);
                    if (uses == 0) {
                        set(fm, o, SPR_HEAD, 0);
                        zq_rts(r);
                        return 0;
                    }
                    restart(fm, o, PFX_ROM_SCRIPT_MOVING);
                } else if (get(fm, o, PFX_MOTION_B) & HIT_HARD) {
                    set(fm, o, SPR_HEAD, 0);
                    zq_rts(r);
                    return 0;
                }
                set(fm, o, OBJ_CONTACT_BITS, MOVING_CLASS);
                restart(fm, o, PFX_ROM_SCRIPT_MOVING);
            }
        }
        if (!move) return pfx_animate_and_return(fm, r, o, SKIP_ANIMATION);
    }
    if (f & (HIT_HARD | HIT)) {
        set(fm, o, PFX_MOTION_A, PAUSE);
        set(fm, o, OBJ_FRAME_INDEX, 0xFFFF);
        set(fm, o, OBJ_FRAME_DELAY, 0);
    }
    r->d[0] = get(fm, o, PFX_MOTION_C);
    set(fm, o, SPR_X, get(fm, o, SPR_X) + r->d[0]);
    if (pfx_off_screen(fm, o)) {
        pfx_remove(fm, o);
        zq_rts(r);
        return 0;
    }
    return pfx_animate_and_return(fm, r, o, SKIP_ANIMATION);
}
