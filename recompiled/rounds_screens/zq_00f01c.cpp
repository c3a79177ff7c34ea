// Play time: frames counted for each player in play.
#include "recompiled/rounds_screens/gm_rounds.h"

int32_t Zq_00F01C(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t p = 0; p < 2; p++)
        if (rd8(fm, GM_PLAYER_STATE + p) == GM_PLAYER_IN_PLAY)
            wr32(fm, GM_PLAY_TIME + 4 * p, rd32(fm, GM_PLAY_TIME + 4 * p) + 1);
    zq_rts(r);
    return 0;
}
