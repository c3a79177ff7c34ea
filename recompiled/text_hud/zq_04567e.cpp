// The blinking half of a player's credit message: the join message for a player who may join,
// the other one for anyone else.
#include "recompiled/text_hud/gm_score_row.h"

int32_t Zq_04567E(native_mem_t* fm, native_regs_t* r) {
    zq_cmp<32>(r, r->d[2], SCORE_PLAYER_MAY_JOIN);
    r->a[0] = rd32(fm, r->d[2] == SCORE_PLAYER_MAY_JOIN ? SCORE_ROM_MSG_BLINK_JOIN : SCORE_ROM_MSG_BLINK);
    zq_rts(r);
    return 0;
}
