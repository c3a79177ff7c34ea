// Jump start: the actor leaves the ground with its class's launch speed in the given direction
// (1, 0 or -1) and takes the jump behaviour. Arguments from entry A7 + 4: the direction word, the
// actor long.
#include "recompiled/actors/gm_behaviour.h"
#include "recompiled/zq.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 1) | ZQ_A6;
constexpr uint16_t SETUP_SAVED = ZQ_D0 | ZQ_A6;

// The jump set-up the player jump and the plorb bounce share: arguments from its entry A7 + 4 are
// the speed long, the direction word and the actor long.
int32_t jump_setup(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SETUP_SAVED);
    const uint32_t speed = a.l(4), direction = a.w(8), actor = a.l(10);
    r->a[6] = actor;
    set(fm, actor, SPR_MISC, get(fm, actor, SPR_MISC) | GM_BHV_MISC_AGAIN);
    set(fm, actor, ACT_VSPEED, speed);
    if (bhv_set_behaviour(fm, r, GM_BHV_JUMP_SETUP_BEHAVIOUR_RETURN, actor, GM_BHV_JUMP) < 0) return -1;
    set(fm, actor, ACT_JUMP_HEIGHT, get(fm, actor, SPR_Y_INT));
    set(fm, actor, ACT_JUMP_DIR, direction);
    set(fm, actor, ACT_STEER, direction);
    set(fm, actor, ACT_CURVE_INDEX, 0);
    zq_restore(fm, r, SETUP_SAVED);
    zq_rts(r);
    return 0;
}
} // namespace

int32_t Zq_01C132(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    const uint32_t direction = a.w(4), actor = a.l(6);
    r->a[6] = actor;
    const uint32_t speed = rd32(fm, bhv_index4(GM_ROM_CLASS_JUMP_SPEED, get(fm, actor, ACT_CLASS)));
    r->d[0] = speed;
    zq_push32(fm, r, actor);
    zq_push16(fm, r, direction);
    zq_push32(fm, r, speed);
    if (zq_call(fm, r, GM_BHV_JUMP_SETUP_RETURN, jump_setup) < 0) return -1;
    r->a[7] += 10;
    if (bhv_set_behaviour(fm, r, GM_BHV_JUMP_SECOND_RETURN, actor, GM_BHV_JUMP) < 0) return -1;
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
