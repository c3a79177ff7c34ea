// One move step of a boss shot: gravity, one bounce on the floor line, freed off screen.
#include "recompiled/bosses/gm_boss.h"

int32_t Zq_0B9D16(native_mem_t* fm, native_regs_t* r) {
    boss_shot_move(fm, r);
    zq_rts(r);
    return 0;
}
