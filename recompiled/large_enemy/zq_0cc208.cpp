// The large enemy's rank value: a ROM word chosen by the difficulty rank.
#include "recompiled/large_enemy/gm_large_enemy.h"

int32_t Zq_0CC208(native_mem_t* fm, native_regs_t* r) {
    r->d[0] = rd16(fm, GM_RANK_LEVEL);
    wr16(fm, GM_LARGE_RANK_VALUE, rd16(fm, GM_LARGE_RANK_WORDS + 2 * r->d[0]));
    zq_rts(r);
    return 0;
}
