// Effect driver: once a frame every live effect gets its position copy and runs the routine of
// its kind; then the bonus-item timing on a new stage and the zoom and scroll set-up.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t KIND_RETURN = 0x0ABA00;
constexpr uint32_t TIMING_RETURN = 0x0ABA1A;
constexpr uint32_t ZOOM_RETURN = 0x0ABA20;
constexpr uint32_t KIND_5_ANIM_RETURN = 0x0AC824;

// Kind 5, the animated item, carried inline: an expired timer or a collected item is left to the
// interpreter.
int32_t kind_5(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    const uint32_t timer = get(fm, a4, OBJ_EFFECT_TIMER);
    set(fm, a4, OBJ_EFFECT_TIMER, timer - 1);
    if (timer == 0) return -1;
    if ((get(fm, a4, OBJ_EFFECT_FLAGS) & ITEMS_FLAG_ANIMATE) &&
        items_anim_step(fm, r, KIND_5_ANIM_RETURN) < 0)
        return -1;
    if (get(fm, a4, OBJ_EFFECT_FLAGS) & ITEMS_FLAG_COLLECTED) return -1;
    zq_rts(r);
    return 0;
}

constexpr zq_target_t KINDS[] = {
    zq_target(5, kind_5),     zq_target(14, Zq_0ACB0E), zq_target(23, Zq_0ACB0E), zq_target(21, Zq_0ACA3C),
    zq_target(46, Zq_0AD974), zq_target(47, Zq_0AD99C), zq_target(48, Zq_0AD9AA),
};
} // namespace

int32_t Zq_0AB9D8(native_mem_t* fm, native_regs_t* r) {
    zq_set_low16(&r->d[7], GM_EFFECT_COUNT - 1);
    do {
        const uint32_t a4 = GM_EFFECT_POOL + OBJECT_SIZE * (GM_EFFECT_COUNT - 1 - (r->d[7] & 0xFFFF));
        r->a[4] = a4;
        if (!(get(fm, a4, SPR_FLAGS) & SPR_FLAG_LIVE)) continue;
        set(fm, a4, OBJ_POS2_X, get(fm, a4, SPR_X));
        set(fm, a4, OBJ_POS2_Y, get(fm, a4, SPR_Y));
        const uint32_t kind = get(fm, a4, OBJ_EFFECT_KIND);
        zq_set_low16(&r->d[0], kind);
        if (!zq_find_target(kind, KINDS)) return -1;
        zq_push32(fm, r, KIND_RETURN);
        if (zq_dispatch(fm, r, kind, KINDS) < 0) return -1;
    } while (zq_dbf(&r->d[7]));

    r->a[4] = GM_SPECIAL_POOL;
    zq_set_low16(&r->d[0], rd16(fm, GM_STAGE_NUMBER_PREV));
    if ((r->d[0] & 0xFFFF) != rd16(fm, GM_STAGE_NUMBER) && zq_call(fm, r, TIMING_RETURN, Zq_0A98E8) < 0)
        return -1;
    if (zq_call(fm, r, ZOOM_RETURN, Zq_0B2E60) < 0) return -1;
    zq_rts(r);
    return 0;
}
