// Scene setting: player 1 in play and player 2 out, their walk indexes 0 and 1, and player 1's item
// bits cleared.
#include "recompiled/zq.h"

namespace {} // namespace

int32_t Zq_0D1D58(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GM_PLAYER_STATE, 2);
    set(fm, GM_PLAYER_TABLE, ACT_CHARACTER_BASE, 0);
    wr8(fm, GM_PLAYER_STATE + 1, 0);
    set(fm, GM_PLAYER_TABLE + ACTOR_SIZE, ACT_CHARACTER_BASE, 1);
    wr32(fm, GM_PLAYER_ITEM_BITS, 0);
    zq_rts(r);
    return 0;
}
