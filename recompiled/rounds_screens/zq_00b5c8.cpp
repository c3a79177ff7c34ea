// Special shots for a new stage: each player in play takes 16 from a unit of stock; a repeated
// stage, or the keep flag, takes them away.
#include "recompiled/rounds_screens/gm_rounds.h"

int32_t Zq_00B5C8(native_mem_t* fm, native_regs_t* r) {
    const uint32_t prev = rd16(fm, GM_STAGE_NUMBER_PREV);
    const bool none = rd16(fm, GM_STAGE_NUMBER) == prev || rd8(fm, GM_SHOT_KEEP_FLAG) != 0;
    for (uint32_t p = 0; p < 2; p++) {
        const uint32_t shots = GM_PLAYER_SPECIAL_SHOTS + p, stock = GM_ROUNDS_SHOT_STOCK + p;
        if (none) {
            wr8(fm, shots, 0);
        } else if (rd8(fm, GM_PLAYER_STATE + p) == GM_PLAYER_IN_PLAY) {
            const uint32_t s = rd8(fm, stock);
            if (s != 0) wr8(fm, stock, s - 1);
            wr8(fm, shots, s != 0 ? GM_ROUNDS_SPECIAL_SHOTS_GIVEN : 0);
        }
    }
    zq_set_low16(&r->d[0], prev);
    r->d[6] = 2;
    r->d[7] = 0x0000FFFF;
    r->a[6] = gm_actor(GM_PLAYER_FIRST + 2);
    zq_rts(r);
    return 0;
}
