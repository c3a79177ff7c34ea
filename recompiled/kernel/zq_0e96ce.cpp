// Task kernel, suspend service: marks task `id` suspended; the running task cannot suspend itself.
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

int32_t Zq_0E96CE(native_mem_t* fm, native_regs_t* r) {
    const uint32_t id = rd16(fm, r->a[6] + ALINE_PARAM);
    if (id == rd16(fm, GM_TASK_INDEX)) {
        r->sr |= CC_Z;
    } else {
        zq_set_low16(&r->d[0], id << 4);
        const uint32_t flags_at = GM_TASK_TABLE + static_cast<uint32_t>(static_cast<int16_t>(id << 4));
        const uint32_t flags = rd8(fm, flags_at);
        wr8(fm, flags_at, flags | TASK_FLAG_SUSPENDED);
        zq_cc_bit(r, flags & TASK_FLAG_SUSPENDED);
    }
    zq_rts(r);
    return 0;
}
