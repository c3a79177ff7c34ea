// The thirtieth turn of a walking enemy (A6) without a jump pending decides a jump straight up.
#include "recompiled/enemies/gm_enemy_walk.h"

int32_t Zq_0BDA94(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    if (get(fm, a6, WALK_JUMP_STATE) == WALK_JUMP_NONE && get(fm, a6, WALK_TURNS) == WALK_TURN_LIMIT) {
        set(fm, a6, WALK_TURNS, 0);
        set(fm, a6, WALK_JUMP_STATE, WALK_JUMP_STRAIGHT_UP);
    }
    zq_rts(r);
    return 0;
}
