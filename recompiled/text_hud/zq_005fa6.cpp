// Play-time word counter: counts only while a game is being played, and stops at 0xFFFF.
#include "recompiled/zq.h"

int32_t Zq_005FA6(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, ZQ_D0);
    if (rd8(fm, GM_GAME_MODE) == 2) {
        const uint32_t at = a.l(4);
        const uint32_t v = rd16(fm, at);
        if (v != 0xFFFF) wr16(fm, at, v + 1);
    }
    zq_restore(fm, r, ZQ_D0);
    zq_rts(r);
    return 0;
}
