// List step of the boss: the next long of a ROM list written through the list pointer; a negative
// long ends the list and reports carry set on every later call too.
#include "recompiled/bosses/gm_boss.h"

int32_t Zq_0B87CA(native_mem_t* fm, native_regs_t* r) {
    const uint32_t i = rd16(fm, GM_BOSS_LIST_INDEX);
    r->d[0] = rd32(fm, GM_ROM_BOSS_LIST + static_cast<uint32_t>(4 * static_cast<int16_t>(i)));
    if (r->d[0] & 0x80000000u) {
        zq_cc_put(r, CC_C, CC_C);
    } else {
        if (r->d[0] != 0) {
            r->a[0] = rd32(fm, GM_BOSS_LIST_PTR);
            wr32(fm, r->a[0], r->d[0]);
            wr32(fm, GM_BOSS_LIST_PTR, r->a[0] + 10);
        }
        wr16(fm, GM_BOSS_LIST_INDEX, i + 1);
        zq_cc_put(r, CC_C, 0);
    }
    zq_rts(r);
    return 0;
}
