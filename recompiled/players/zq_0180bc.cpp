// Plorb push marks: every plorb starts the frame as not pushed.
#include "recompiled/players/gm_player.h"

int32_t Zq_0180BC(native_mem_t* fm, native_regs_t* r) {
    const uint16_t saved = ZQ_D0 | ZQ_D1 | ZQ_A0;
    zq_save(fm, r, saved);
    player_clear_push_marks(fm);
    zq_restore(fm, r, saved);
    zq_rts(r);
    return 0;
}
