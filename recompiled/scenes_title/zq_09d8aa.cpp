// Sparkle emitter: on every third call an effect record is thrown out from the screen centre
// along the turning emission angle.
#include "recompiled/mover_walls/gm_record_pools.h"
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {

// Turns the emission angle on every call, while a timer lets only every third call take a record
// from the effect pool. The new record starts at a fixed point with speeds read from two sine
// tables at the angle's high byte.
constexpr uint32_t ANGLE_STEP = 0x1800;
constexpr uint32_t TIMER_STEP = 96;
constexpr uint32_t TIMER_DUE = 160;
constexpr uint32_t SEARCH_RETURN = 0x09D8F2;

} // namespace

int32_t Zq_09D8AA(native_mem_t* fm, native_regs_t* r) {
    const uint32_t angle = (rd16(fm, GM_SCENE_SPARKLE_ANGLE) - ANGLE_STEP) & 0xFFFF;
    wr16(fm, GM_SCENE_SPARKLE_ANGLE, angle);
    const uint32_t t = rd16(fm, GM_SCENE_SPARKLE_TIMER);
    wr16(fm, GM_SCENE_SPARKLE_TIMER, t + TIMER_STEP);
    // The test uses the timer before its step: 0 and 96 wait, 192 is due.
    if (((t - TIMER_DUE) & 0x8000) != 0) {
        zq_rts(r);
        return 0;
    }
    wr16(fm, GM_SCENE_SPARKLE_TIMER, 0);
    r->a[6] = effect_pool_search(fm, r, SEARCH_RETURN, GM_EFFECT_POOL, SCENE_EFFECT_RECORD_SIZE,
                                 SCENE_EFFECT_RECORDS - 1);
    const uint32_t rec = r->a[6];
    // With no free record the timer is already reset, so the next try comes three calls later.
    if (rec != 0) {
        set(fm, rec, SPR_FLAGS, 0x8C);
        set(fm, rec, SPR_ATTR, 0xEEEE);
        set(fm, rec, SCENE_SPARKLE_FADE, 238);
        set(fm, rec, SPR_X_INT, 160);
        set(fm, rec, SPR_Y_INT, 112);
        set(fm, rec, SPR_SPRITE, 0x505);
        set(fm, rec, SPR_COLOUR, 0);
        set(fm, rec, SPR_DEPTH, 0);
        // Between emissions the angle turns by 0x4800, which moves this index back 72 of 256.
        const uint32_t k = angle >> 8;
        zq_set_low16(&r->d[0], k);
        set(fm, rec, SCENE_SPARKLE_SPEED_X, static_cast<uint32_t>(scene_sine3(fm, GM_ROM_SINE, k)));
        r->d[1] = static_cast<uint32_t>(scene_sine3(fm, GM_SCENE_SINE_A, k));
        set(fm, rec, SCENE_SPARKLE_SPEED_Y, r->d[1]);
    }
    zq_rts(r);
    return 0;
}
