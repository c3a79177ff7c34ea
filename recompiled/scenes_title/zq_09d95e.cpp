// Sparkle mover: every live effect record flies by its speeds and fades; one that leaves the
// screen area is switched off where it stands.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {
// Kept while the integer position stays in -48..367 across and -48..271 down.
constexpr int32_t LOWEST = -0x300000;
constexpr int32_t PAST_RIGHT = 0x1700000;
constexpr int32_t PAST_BOTTOM = 0x1100000;
} // namespace

int32_t Zq_09D95E(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t i = 0; i < SCENE_EFFECT_RECORDS; i++) {
        const uint32_t rec = GM_EFFECT_POOL + SCENE_EFFECT_RECORD_SIZE * i;
        const uint32_t flags = get(fm, rec, SPR_FLAGS);
        if (!(flags & SPR_FLAG_LIVE)) continue;
        const uint32_t x = get(fm, rec, SPR_X) + get(fm, rec, SCENE_SPARKLE_SPEED_X);
        r->d[0] = x;
        if (int32_t(x) < LOWEST || int32_t(x) >= PAST_RIGHT) {
            set(fm, rec, SPR_FLAGS, flags & ~uint32_t(SPR_FLAG_LIVE));
            continue;
        }
        set(fm, rec, SPR_X, x);
        const uint32_t y = get(fm, rec, SPR_Y) + get(fm, rec, SCENE_SPARKLE_SPEED_Y);
        r->d[0] = y;
        if (int32_t(y) < LOWEST || int32_t(y) >= PAST_BOTTOM) {
            set(fm, rec, SPR_FLAGS, flags & ~uint32_t(SPR_FLAG_LIVE));
            continue;
        }
        set(fm, rec, SPR_Y, y);
        uint32_t fade = get(fm, rec, SCENE_SPARKLE_FADE);
        if (fade != 0) set(fm, rec, SCENE_SPARKLE_FADE, --fade);
        zq_set_low8(&r->d[0], fade);
        set(fm, rec, SPR_ATTR_HIGH, fade);
        set(fm, rec, SPR_ATTR_LOW, fade);
    }
    zq_set_low16(&r->d[6], 0xFFFF);
    r->a[6] = GM_EFFECT_POOL + SCENE_EFFECT_RECORD_SIZE * SCENE_EFFECT_RECORDS;
    zq_rts(r);
    return 0;
}
