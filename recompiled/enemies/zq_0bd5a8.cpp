// Enemy kind initialiser of the walker, kind slot 0: the shared scheme with the walker's hit box,
// its state bytes and behaviour 1. D0 and D1 are kept.
#include "recompiled/enemies/gm_enemy_init.h"
#include "recompiled/enemies/gm_enemy_walk.h"

namespace {
void with_periods(native_mem_t* fm, uint32_t a6, uint32_t b, uint32_t, uint32_t p122) {
    set(fm, a6, ACT_FLAGS2_WORD, 0);
    gm_clear_bytes(fm, a6, WALK_DECIDED_Y, WALK_MOTION_STATE);
    set(fm, a6, WALK_UNUSED, WALK_INIT_UNUSED_VALUE);
    set(fm, a6, WALK_WAIT_COUNT, WALK_WAIT_RELOAD);
    set(fm, a6, WALK_TURN_COUNTDOWN, 4 * p122);
    set(fm, a6, WALK_GAP_DELAY, (p122 & 0xFFFF) >> 1);
    // The first walking direction is the way the sprite is drawn.
    set(fm, a6, WALK_DIRECTION, b);
}
int32_t (*const after_behaviour)(native_mem_t*, native_regs_t*, uint32_t, uint32_t) = nullptr;
} // namespace

int32_t Zq_0BD5A8(native_mem_t* fm, native_regs_t* r) {
    static const enemy_init_t kind = {WALK_INIT_SLOT,
                                      WALK_INIT_HITBOX,
                                      GM_BHV_WALK,
                                      WALK_INIT_LONG,
                                      WALK_INIT_LOOKUP_RETURN,
                                      WALK_INIT_PERIOD_RETURN,
                                      WALK_INIT_BEHAVIOUR_RETURN,
                                      true,
                                      false,
                                      with_periods,
                                      after_behaviour};
    return gm_enemy_init(fm, r, kind);
}
