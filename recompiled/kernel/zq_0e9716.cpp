// Task kernel, sleep service: the running task's context goes onto its own stack, it sleeps for the
// parameter's number of passes, and scheduling goes on with the following records.
#include "recompiled/game_map.h"
#include "recompiled/kernel/task_scan.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

int32_t Zq_0E9716(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, ZQ_DN(1, 7) | ZQ_AN(1, 6));
    const uint32_t record = rd32(fm, GM_CURRENT_TASK);
    r->a[0] = record;
    set(fm, record, TASK_SAVED_SP, r->a[7]);
    set(fm, record, TASK_COUNTER, rd16(fm, r->a[6] + ALINE_PARAM));
    set(fm, record, TASK_FLAGS, get(fm, record, TASK_FLAGS) | TASK_FLAG_SLEEPING);
    if (r->a[5] != GM_A5) return -1;
    return zq_task_scan_next(fm, r);
}
