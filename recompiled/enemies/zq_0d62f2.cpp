// The chaser's walking speed: D5 = its class's speed long, D0's low word the class.
#include "recompiled/enemies/gm_chaser.h"

int32_t Zq_0D62F2(native_mem_t* fm, native_regs_t* r) {
    const uint32_t cls = get(fm, r->a[6], ACT_CLASS);
    zq_set_low16(&r->d[0], cls);
    r->d[5] = rd32(fm, bhv_index4(GM_ROM_CLASS_SPEED_TABLE, cls));
    zq_rts(r);
    return 0;
}
