// The task kernel's scan, resume and return to the kernel loop.
#include "recompiled/kernel/task_scan.h"

#include "recompiled/game_map.h"
#include "recompiled/zq_stack.h"

namespace {

// Task markers: a palette colour per running task when the ROM switches them on.
void task_marker(native_mem_t* fm, uint32_t n) {
    if (rd32(fm, GM_ROM_MARKER_SWITCH_A) != 0 && rd32(fm, GM_ROM_MARKER_SWITCH_B) != 0)
        wr32(fm, GM_PALETTE_MARKER, rd32(fm, GM_ROM_TASK_MARKERS + 4 * n));
}

int32_t resume(native_mem_t* fm, native_regs_t* r, uint32_t record, uint32_t n) {
    task_marker(fm, n);
    r->a[1] = GM_TASK_STACK_TABLE;
    const uint32_t sp = get(fm, record, TASK_SAVED_SP);
    // A saved stack pointer at or below the slot's limit: the task overran its stack.
    if (rd32(fm, GM_TASK_STACK_TABLE + 4 + 4 * n) >= sp) return -1;
    r->a[7] = sp;
    zq_restore(fm, r, ZQ_DN(1, 7) | ZQ_AN(1, 6));
    r->pc = zq_pop32(fm, r);
    return 0;
}

int32_t return_to_caller(native_mem_t* fm, native_regs_t* r) {
    if (rd8(fm, GM_CPU_METER_FLAG) != 0) wr32(fm, GM_PALETTE_MARKER, 0);
    r->a[7] = rd32(fm, GM_KERNEL_SAVED_SP);
    const uint32_t sr = rd16(fm, GM_KERNEL_SAVED_SR);
    r->sr = static_cast<uint16_t>(sr);
    zq_set_low16(&r->d[0], sr);
    r->pc = zq_pop32(fm, r);
    return 0;
}

} // namespace

int32_t zq_task_scan(native_mem_t* fm, native_regs_t* r, bool a5_ok) {
    // Sixteen records at most, whatever task_index says: a corrupt index cannot make the scan run on.
    for (uint32_t visit = 0; visit <= TASK_COUNT; visit++) {
        const uint32_t record = rd32(fm, GM_CURRENT_TASK);
        const uint32_t n = rd16(fm, GM_TASK_INDEX);
        r->a[0] = record;
        const uint32_t flags = get(fm, record, TASK_FLAGS);
        if ((flags & (TASK_FLAG_USED | TASK_FLAG_SUSPENDED)) == TASK_FLAG_USED) {
            if (!(flags & TASK_FLAG_SLEEPING)) return resume(fm, r, record, n);
            // With a foreign A5 only a record selected at once is handled; waking one is not.
            if (!a5_ok) return -1;
            const uint32_t counter = (get(fm, record, TASK_COUNTER) - 1) & 0xFFFF;
            set(fm, record, TASK_COUNTER, counter);
            if (counter == 0) {
                set(fm, record, TASK_FLAGS, flags & ~uint32_t(TASK_FLAG_SLEEPING));
                return resume(fm, r, record, n);
            }
        }
        if (!a5_ok) return -1;
        wr32(fm, GM_CURRENT_TASK, record + TASK_SIZE);
        const uint32_t next = (n + 1) & 0xFFFF;
        wr16(fm, GM_TASK_INDEX, next);
        if (static_cast<int16_t>(next) > 15) return return_to_caller(fm, r);
    }
    return -1;
}

int32_t zq_task_scan_next(native_mem_t* fm, native_regs_t* r) {
    const uint32_t record = rd32(fm, GM_CURRENT_TASK);
    const uint32_t n = rd16(fm, GM_TASK_INDEX);
    wr32(fm, GM_CURRENT_TASK, record + TASK_SIZE);
    const uint32_t next = (n + 1) & 0xFFFF;
    wr16(fm, GM_TASK_INDEX, next);
    if (static_cast<int16_t>(next) > 15) return return_to_caller(fm, r);
    return zq_task_scan(fm, r, true);
}
