// Service svc_task_info: the first long of task `id`'s record (flags, owner, counter).
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

int32_t Zq_0E974C(native_mem_t* fm, native_regs_t* r) {
    const uint32_t id = rd16(fm, r->a[6] + ALINE_PARAM);
    zq_set_low16(&r->d[0], id << 4);
    r->a[0] = GM_TASK_TABLE;
    const uint32_t at = GM_TASK_TABLE + static_cast<uint32_t>(static_cast<int16_t>(id << 4));
    wr32(fm, r->a[6] + ALINE_SAVED_D0, rd32(fm, at));
    zq_rts(r);
    return 0;
}
