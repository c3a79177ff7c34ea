// Players put in play at a game start: player 1 always, player 2 when the start options allow two.
#include "recompiled/rounds_screens/gm_rounds.h"

int32_t Zq_00CD64(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GM_PLAYER_STATE, GM_PLAYER_IN_PLAY);
    set(fm, GM_PLAYER_TABLE, ACT_CHARACTER_BASE, 0);
    if ((rd16(fm, GM_GAME_SETTINGS) & 0x1C) == 0) {
        wr8(fm, GM_PLAYER_STATE + 1, GM_PLAYER_IN_PLAY);
        set(fm, GM_PLAYER_TABLE + ACTOR_SIZE, ACT_CHARACTER_BASE, 1);
    }
    zq_rts(r);
    return 0;
}
