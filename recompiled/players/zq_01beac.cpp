// Behaviour step: one frame of an actor's behaviour. The transition reacts to the mover's landing
// and ceiling reports, then the motion of the behaviour moves the actor and calls its frame
// routine, once more when that routine started a new jump. Argument at entry A7 + 4: the actor
// long (the caller also passes it in A0).
#include "recompiled/actors/gm_behaviour.h"
#include "recompiled/zq.h"

namespace {

constexpr uint16_t SAVED = ZQ_DN(0, 2) | ZQ_A0 | ZQ_A4 | ZQ_A6;
constexpr uint16_t TRANSITION_SAVED = ZQ_D0 | ZQ_AN(0, 1) | ZQ_A6;
constexpr uint16_t HOOK_SAVED = ZQ_DN(0, 7) | ZQ_AN(0, 6);
// A frame routine that starts a jump every time would loop for ever.
constexpr int MOTION_PASS_LIMIT = 16;

const zq_target_t FRAME_ROUTINES[] = {zq_target(0x018D64, Zq_018D64), zq_target(0x0BD71C, Zq_0BD71C),
                                      zq_target(0x0BDA2A, Zq_0BDA2A)};

// The frame-routine call: A4 = the actor's frame_routine slot, which the routine may rewrite.
// Every register but A4 comes back as it was.
int32_t hook(native_mem_t* fm, native_regs_t* r, uint32_t actor, uint32_t return_pc) {
    r->a[4] = field_addr(actor, ACT_FRAME_ROUTINE);
    const uint32_t routine = rd32(fm, r->a[4]);
    if (routine == 0) return 0;
    zq_save(fm, r, HOOK_SAVED);
    r->a[6] = actor;
    if (zq_call_indirect(fm, r, return_pc, routine, FRAME_ROUTINES) < 0) return -1;
    zq_restore(fm, r, HOOK_SAVED);
    return 0;
}

// Landing: walk again with the walk animation, or for a player whose jump followed a speed list,
// the walk script of its character.
int32_t land(native_mem_t* fm, native_regs_t* r, uint32_t actor, uint32_t a0) {
    if (bhv_set_behaviour(fm, r, GM_BHV_TRANS_CALL_RETURN, actor, GM_BHV_WALK) < 0) return -1;
    if (get(fm, actor, ACT_JUMP_CURVE) != 0) return Zq_018554_walk(fm, r);
    return bhv_start_anim(fm, r, GM_BHV_TRANS_CALL_RETURN, a0, GM_BHV_ANIM_WALK);
}

int32_t transition(native_mem_t* fm, native_regs_t* r, uint32_t actor, uint32_t a0) {
    const uint32_t kase = rd32(fm, bhv_index4(GM_BHV_ROM_TRANSITION, get(fm, actor, ACT_BEHAVIOUR_NUMBER)));
    if (kase != GM_BHV_TRANS_FALL_UNLESS_LANDED && kase != GM_BHV_TRANS_LAND &&
        kase != GM_BHV_TRANS_LAND_OR_CEILING && kase != GM_BHV_TRANS_NONE)
        return -1;
    zq_push32(fm, r, GM_BHV_TRANSITION_RETURN);
    zq_save(fm, r, TRANSITION_SAVED);
    r->a[6] = actor;
    const uint32_t status = get(fm, actor, SPR_STATUS);
    const bool landed = (status & SPR_STATUS_LANDED) != 0, ceiling = (status & SPR_STATUS_CEILING) != 0;
    int32_t rc = 0;
    if (kase == GM_BHV_TRANS_FALL_UNLESS_LANDED) {
        if (!landed) rc = bhv_set_behaviour(fm, r, GM_BHV_TRANS_CALL_RETURN, actor, GM_BHV_FALL);
    } else if (kase == GM_BHV_TRANS_LAND || kase == GM_BHV_TRANS_LAND_OR_CEILING) {
        if (landed) {
            rc = land(fm, r, actor, a0);
        } else if (kase == GM_BHV_TRANS_LAND_OR_CEILING && ceiling) {
            rc = bhv_set_behaviour(fm, r, GM_BHV_TRANS_CALL_RETURN, actor, GM_BHV_FALL);
            if (rc == 0) rc = bhv_start_anim(fm, r, GM_BHV_TRANS_CALL_RETURN, a0, GM_BHV_ANIM_CEILING);
        }
    }
    if (rc < 0) return -1;
    zq_restore(fm, r, TRANSITION_SAVED);
    r->a[7] += 4;
    return 0;
}

void add_long(native_mem_t* fm, uint32_t actor, Field<uint32_t> f, uint32_t v) {
    set(fm, actor, f, get(fm, actor, f) + v);
}

// Sideways steering of a rising jump by the start direction and the current steering.
int32_t steer(native_mem_t* fm, uint32_t actor) {
    const uint32_t cls = get(fm, actor, ACT_CLASS);
    const bool curve = get(fm, actor, ACT_JUMP_CURVE) != 0;
    const uint32_t h = rd32(fm, bhv_index4(curve ? GM_BHV_ROM_JUMP_H_CURVE : GM_BHV_ROM_JUMP_H, cls));
    const uint32_t pick = 4 * (get(fm, actor, ACT_JUMP_DIR) & 3) + (get(fm, actor, ACT_STEER) & 3);
    const uint32_t half = static_cast<uint32_t>(static_cast<int32_t>(h) >> 1);
    switch (rd32(fm, GM_BHV_ROM_STEERING + 4 * pick)) {
        case GM_BHV_STEER_LEFT: add_long(fm, actor, SPR_X, 0u - h); return 0;
        case GM_BHV_STEER_LEFT_HALF: add_long(fm, actor, SPR_X, 0u - half); return 0;
        case GM_BHV_STEER_RIGHT: add_long(fm, actor, SPR_X, h); return 0;
        case GM_BHV_STEER_RIGHT_HALF: add_long(fm, actor, SPR_X, half); return 0;
        case GM_BHV_STEER_NONE: return 0;
        default: return -1;
    }
}

int32_t jump_motion(native_mem_t* fm, native_regs_t* r, uint32_t actor) {
    const uint32_t cls = get(fm, actor, ACT_CLASS);
    uint32_t speed;
    if (get(fm, actor, ACT_JUMP_CURVE) != 0) {
        const uint32_t list = rd32(fm, bhv_index4(GM_BHV_ROM_CURVE_LISTS, cls));
        const uint32_t index = get(fm, actor, ACT_CURVE_INDEX);
        speed = rd32(fm, bhv_index4(list, index));
        set(fm, actor, ACT_CURVE_INDEX, index + 1);
        add_long(fm, actor, SPR_Y, speed);
        set(fm, actor, ACT_VSPEED, speed);
    } else {
        speed = get(fm, actor, ACT_VSPEED) + rd32(fm, bhv_index4(GM_BHV_ROM_GRAVITY, cls));
        set(fm, actor, ACT_VSPEED, speed);
        add_long(fm, actor, SPR_Y, speed);
    }
    if (static_cast<int32_t>(speed) >= 0) {
        if (bhv_start_anim(fm, r, GM_BHV_TRANS_CALL_RETURN, actor, GM_BHV_ANIM_DESCENT) < 0) return -1;
        set(fm, actor, ACT_MOVE_KIND, GM_BHV_FALL_MOVE_KIND);
    }
    // The rise is measured in 8 bits: 129 pixels or more above the start counts as back at it.
    const uint32_t rise = (get(fm, actor, SPR_Y_INT_LOW) - get(fm, actor, ACT_JUMP_HEIGHT_LOW)) & 0xFF;
    if ((rise & 0x80) == 0) return bhv_set_behaviour(fm, r, GM_BHV_TRANS_CALL_RETURN, actor, GM_BHV_FALL);
    if (get(fm, actor, SPR_MISC) & SPR_MISC_STOPPED_H) set(fm, actor, ACT_JUMP_DIR, 0);
    if (hook(fm, r, actor, GM_BHV_HOOK_RETURN_JUMP) < 0) return -1;
    return steer(fm, actor);
}

int32_t motion(native_mem_t* fm, native_regs_t* r, uint32_t actor) {
    set(fm, actor, SPR_MISC, get(fm, actor, SPR_MISC) & ~GM_BHV_MISC_AGAIN);
    const uint32_t kase = rd32(fm, bhv_index4(GM_BHV_ROM_MOTION, get(fm, actor, ACT_BEHAVIOUR_NUMBER)));
    switch (kase) {
        case GM_BHV_MOTION_WALK: {
            const uint32_t b = get(fm, actor, SPR_TABLE_BYTE);
            set(fm, actor, SPR_TABLE_BYTE, b & ~GM_BHV_TABLE_SKIP_Y);
            if ((b & GM_BHV_TABLE_SKIP_Y) == 0)
                add_long(fm, actor, SPR_Y,
                         rd32(fm, bhv_index4(GM_BHV_ROM_WALK_Y, get(fm, actor, ACT_CLASS))));
            return hook(fm, r, actor, GM_BHV_HOOK_RETURN);
        }
        case GM_BHV_MOTION_HOOK: return hook(fm, r, actor, GM_BHV_HOOK_RETURN);
        case GM_BHV_MOTION_JUMP: return jump_motion(fm, r, actor);
        default: return -1;
    }
}

} // namespace

int32_t Zq_01BEAC(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t actor = a.l(4), a0 = r->a[0];
    zq_save(fm, r, SAVED);
    r->a[6] = actor;
    if (transition(fm, r, actor, a0) < 0) return -1;
    set(fm, actor, ACT_TARGET_POS_X, get(fm, actor, SPR_X));
    set(fm, actor, ACT_TARGET_POS_Y, get(fm, actor, SPR_Y));
    for (int pass = 0;; pass++) {
        if (pass == MOTION_PASS_LIMIT) return -1;
        if (motion(fm, r, actor) < 0) return -1;
        if ((get(fm, actor, SPR_MISC) & GM_BHV_MISC_AGAIN) == 0) break;
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
