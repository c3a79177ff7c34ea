// Task kernel: one scheduler pass, called by the kernel loop. Saves the caller's A7 and SR, then
// resumes the first ready task from record 0 on, or returns to the caller when none is ready.
#include "recompiled/game_map.h"
#include "recompiled/kernel/task_scan.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

int32_t Zq_0E95A8(native_mem_t* fm, native_regs_t* r) {
    wr32(fm, GM_KERNEL_SAVED_SP, r->a[7]);
    zq_cc_nz32(r, r->a[7]);
    wr16(fm, GM_KERNEL_SAVED_SR, r->sr);
    zq_set_low16(&r->d[0], r->sr);
    wr16(fm, GM_TASK_INDEX, 0);
    r->a[0] = GM_TASK_TABLE;
    wr32(fm, GM_CURRENT_TASK, GM_TASK_TABLE);
    return zq_task_scan(fm, r, r->a[5] == GM_A5);
}
