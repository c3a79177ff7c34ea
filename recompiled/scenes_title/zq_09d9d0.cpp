// Orbit step of the two player figures of a scene: each live one is placed on its circle round
// its centre and steps its animation list.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {

constexpr uint32_t ANGLE_STEP = 512;
constexpr uint32_t OFFSET_SHIFT = 13;

// A list whose first sprite word is 0 would restart for ever: such a list bails before anything
// is written.
bool orbit_list_ends(native_mem_t* fm, uint32_t rec) {
    return rd16(fm, get(fm, rec, SCENE_ORBIT_LIST)) != 0;
}

void orbit_slot(native_mem_t* fm, native_regs_t* r, uint32_t rec, uint32_t k) {
    const uint32_t dx = static_cast<uint32_t>(scene_sine3(fm, GM_SCENE_SINE_A, k) >> OFFSET_SHIFT);
    const uint32_t dy = static_cast<uint32_t>(scene_sine3(fm, GM_ROM_SINE, k) >> OFFSET_SHIFT);
    set(fm, rec, SPR_X_INT, get(fm, rec, SCENE_ORBIT_CENTRE_X) + dx);
    const uint32_t y = get(fm, rec, SCENE_ORBIT_CENTRE_Y) + dy;
    set(fm, rec, SPR_Y_INT, y);
    zq_set_low16(&r->d[1], y);
    r->a[0] = get(fm, rec, SCENE_ORBIT_LIST);
    uint32_t i = get(fm, rec, SCENE_ORBIT_FRAME);
    set(fm, rec, SCENE_ORBIT_FRAME, i + 1);
    uint32_t sprite = rd16(fm, r->a[0] + 2 * i);
    if (sprite == 0) {
        i = 0;
        set(fm, rec, SCENE_ORBIT_FRAME, 1);
        sprite = rd16(fm, r->a[0]);
    }
    set(fm, rec, SPR_SPRITE, sprite);
    zq_set_low16(&r->d[0], i);
}

} // namespace

int32_t Zq_09D9D0(native_mem_t* fm, native_regs_t* r) {
    const bool live49 = (get(fm, GM_DISPLAY_RECORD_49, SPR_FLAGS) & SPR_FLAG_LIVE) != 0;
    const bool live50 = (get(fm, GM_DISPLAY_RECORD_50, SPR_FLAGS) & SPR_FLAG_LIVE) != 0;
    if ((live49 && !orbit_list_ends(fm, GM_DISPLAY_RECORD_49)) ||
        (live50 && !orbit_list_ends(fm, GM_DISPLAY_RECORD_50)))
        return -1;
    const uint32_t angle = (rd16(fm, GM_SCENE_ORBIT_ANGLE) + ANGLE_STEP) & 0xFFFF;
    wr16(fm, GM_SCENE_ORBIT_ANGLE, angle);
    const uint32_t k = angle >> 8;
    if (live49) orbit_slot(fm, r, GM_DISPLAY_RECORD_49, (128 - k) & 0xFF);
    if (live50) orbit_slot(fm, r, GM_DISPLAY_RECORD_50, k);
    r->a[6] = GM_DISPLAY_RECORD_50;
    zq_rts(r);
    return 0;
}
