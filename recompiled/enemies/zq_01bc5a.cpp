// Clear of the enemy variants: the 25 per-kind bytes and their count. D0.w ends as 0xFFFF and A0
// just past the bytes, as the counted loop leaves them.
#include "recompiled/enemies/gm_enemy_set.h"
#include "recompiled/zq.h"

int32_t Zq_01BC5A(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GM_ENEMY_VARIANT_COUNT, 0);
    for (uint32_t at = GM_ENEMY_VARIANT; at <= GM_ESET_VARIANT_LAST; at++) wr8(fm, at, 0);
    zq_set_low16(&r->d[0], 0xFFFF);
    r->a[0] = GM_ESET_VARIANT_LAST + 1;
    zq_rts(r);
    return 0;
}
