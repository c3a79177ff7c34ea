// Behaviour-0 state routine of an enemy (A6; A4 = its frame_routine slot): the case for its
// hit_kind is written into the slot and run at once. D0.w is left holding hit_kind and A0 the case.
#include "recompiled/enemies/gm_enemy_set.h"
#include "recompiled/zq.h"

namespace {

constexpr eset_restart_returns_t RESTART = {0x01BB6E, 0x01BB7C, 0x01BB8C};
constexpr uint32_t FALL_STEP = 0x10000; // one pixel a frame
const zq_target_t FLYING[] = {zq_target(GM_ESET_CASE_FLIGHT, Zq_0C0F16),
                              zq_target(GM_ESET_CASE_HOVER, Zq_0C1280),
                              zq_target(GM_ESET_CASE_ANIM8, Zq_0C135A)};

// Caught in a plorb: the state animation runs until the plorb lets go.
int32_t caught(native_mem_t* fm, native_regs_t* r, uint32_t e) {
    const uint32_t status = get(fm, e, SPR_STATUS);
    set(fm, e, SPR_STATUS, (status | GM_ESET_STATUS_STATE_ANIM) & ~GM_ESET_STATUS_NO_ANIM);
    if (bhv_start_anim(fm, r, GM_ESET_STATE_ANIM_RETURN, e, GM_ESET_ANIM_CAUGHT) < 0) return -1;
    wr32(fm, r->a[4], GM_ESET_CASE_CAUGHT_END);
    return zq_tail(fm, r, Zq_01BACE);
}

// Falling to the ground: down a pixel a frame until it lands (or at once when it may not fall),
// then the restart as its kind, which may be any of the eight.
int32_t fall(native_mem_t* fm, native_regs_t* r, uint32_t e) {
    set(fm, e, SPR_STATUS, get(fm, e, SPR_STATUS) & ~GM_ESET_STATUS_STATE_ANIM);
    set(fm, e, ACT_MOVE_KIND, 0);
    if (bhv_start_anim(fm, r, GM_ESET_FALL_ANIM_RETURN, e, GM_ESET_ANIM_FALL) < 0) return -1;
    wr32(fm, r->a[4], GM_ESET_CASE_FALLING);
    if ((get(fm, e, SPR_STATUS) & SPR_STATUS_LANDED) || (get(fm, e, SPR_FACING) & GM_ESET_FACING_NO_FALL)) {
        if (eset_restart(fm, r, RESTART, true) < 0) return -1;
    } else {
        set(fm, e, SPR_Y, get(fm, e, SPR_Y) + FALL_STEP);
    }
    zq_rts(r);
    return 0;
}

} // namespace

int32_t Zq_01BA64(native_mem_t* fm, native_regs_t* r) {
    const uint32_t e = r->a[6];
    const uint32_t hit = get(fm, e, ACT_HIT_KIND);
    const uint32_t kase = rd32(fm, bhv_index4(GM_ESET_ROM_STATE_CASES, hit));
    if (!zq_find_target(kase, FLYING) && kase != GM_ESET_CASE_DESCEND && kase != GM_ESET_CASE_CAUGHT &&
        kase != GM_ESET_CASE_FALL)
        return -1;
    wr32(fm, r->a[4], kase);
    r->a[0] = kase;
    zq_set_low16(&r->d[0], hit);
    switch (kase) {
        case GM_ESET_CASE_DESCEND: return zq_tail(fm, r, Zq_01BA8E);
        case GM_ESET_CASE_CAUGHT: return caught(fm, r, e);
        case GM_ESET_CASE_FALL: return fall(fm, r, e);
        // The flying states of the kind code write their own frame routine over the case.
        default: return zq_dispatch(fm, r, kase, FLYING);
    }
}
