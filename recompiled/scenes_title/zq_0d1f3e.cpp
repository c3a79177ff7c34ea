// Enemy set-up of the scene: the record at A0 becomes a walker and runs the walker's initialiser.
#include "recompiled/scenes_title/gm_scene_walkers.h"

int32_t Zq_0D1F3E(native_mem_t* fm, native_regs_t* r) {
    if (scn_enemy_set_up(fm, r) < 0) return -1;
    zq_rts(r);
    return 0;
}
