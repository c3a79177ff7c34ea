// The wait of a walking enemy (A6, A4 = its frame-routine field) before a jump: the sprite is
// flipped at each of two wait steps of 17 frames, then the jump starts.
#include "recompiled/enemies/gm_enemy_walk.h"

int32_t Zq_0BDA2A(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    set(fm, a6, SPR_STATUS, get(fm, a6, SPR_STATUS) | WALK_STATUS_WAITING);
    const uint32_t count = (get(fm, a6, WALK_WAIT_COUNT) - 1) & 0xFF;
    set(fm, a6, WALK_WAIT_COUNT, count);
    if (count & 0x80) {
        set(fm, a6, WALK_WAIT_STEPS, get(fm, a6, WALK_WAIT_STEPS) + 1);
        set(fm, a6, SPR_FLAGS, get(fm, a6, SPR_FLAGS) ^ WALK_FLAGS_MIRRORED);
        set(fm, a6, WALK_WAIT_COUNT, WALK_WAIT_RELOAD);
    }
    if (get(fm, a6, WALK_WAIT_STEPS) != WALK_WAIT_STEPS_TO_JUMP) {
        wr32(fm, r->a[4], WALK_WAIT_FRAME);
        zq_rts(r);
        return 0;
    }
    set(fm, a6, WALK_WAIT_STEPS, 0);
    set(fm, a6, WALK_WAIT_COUNT, WALK_WAIT_RELOAD);
    set(fm, a6, SPR_STATUS, get(fm, a6, SPR_STATUS) & ~uint32_t(WALK_STATUS_WAITING));
    return zq_tail(fm, r, Zq_0BD9E8_jump);
}
