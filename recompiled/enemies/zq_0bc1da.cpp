// Set-up of the actor kind that shares this part of the ROM with the walker (A6): fixed facing,
// hit box, movement kind and depth, its state words cleared with its x kept, then behaviour 4.
// Every register is as it was.
#include "recompiled/enemies/gm_enemy_walk.h"

int32_t Zq_0BC1DA(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    set(fm, a6, SPR_FACING, 0x80);
    set(fm, a6, SPR_TABLE_BYTE, 1);
    set(fm, a6, ACT_HITBOX_WORD, WALK_OTHER_HITBOX);
    set(fm, a6, ACT_MOVE_KIND, WALK_OTHER_MOVE_KIND);
    set(fm, a6, SPR_ATTR, 0);
    set(fm, a6, SPR_DEPTH, rd16(fm, WALK_OTHER_DEPTH));
    wr16(fm, a6 + 96, 1);
    wr16(fm, a6 + 102, 0);
    wr32(fm, a6 + 104, 0);
    wr32(fm, a6 + 108, 0);
    wr16(fm, a6 + 108, get(fm, a6, SPR_X_INT));
    if (bhv_set_behaviour(fm, r, WALK_OTHER_BEHAVIOUR_RETURN, a6, WALK_OTHER_BEHAVIOUR) < 0) return -1;
    zq_rts(r);
    return 0;
}
