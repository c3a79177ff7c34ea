// Turn check of a special object: far enough along one axis, it turns to the other and pauses.
#include "recompiled/enemies/gm_enemy_manager.h"

int32_t Zq_0BFD56(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t t = get(fm, a6, EMGR_SOBJ_TRAVELLED);
    r->d[0] = (t & 0x80000000u) ? 0u - t : t;
    if (static_cast<int32_t>(r->d[0]) > EMGR_SOBJ_TURN_DISTANCE) {
        set(fm, a6, EMGR_SOBJ_AXIS, get(fm, a6, EMGR_SOBJ_AXIS) ^ 1);
        set(fm, a6, EMGR_SOBJ_TRAVELLED, 0);
        set(fm, a6, EMGR_SOBJ_PAUSING, 1);
    }
    zq_rts(r);
    return 0;
}
