// Task kernel: the running task ends itself and scheduling goes on with the following records. Its
// heap blocks, timers and fades are left as they are.
#include "recompiled/game_map.h"
#include "recompiled/kernel/task_scan.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

int32_t Zq_0E9704(native_mem_t* fm, native_regs_t* r) {
    const uint32_t record = rd32(fm, GM_CURRENT_TASK);
    r->a[0] = record;
    set(fm, record, TASK_FLAGS, get(fm, record, TASK_FLAGS) & ~uint32_t(TASK_FLAG_USED));
    if (rd16(fm, GM_TASK_INDEX) == 0 || r->a[5] != GM_A5) return -1;
    return zq_task_scan_next(fm, r);
}
