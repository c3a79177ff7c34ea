// Clears the timers of every owner but one (D0's low byte): what ending a task does to the timers
// of the other tasks.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq.h"

int32_t Zq_0ED7B6(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, ZQ_D7 | ZQ_A0);
    const uint32_t keep = r->d[0] & 0xFF;
    for (uint32_t n = 0; n < TIMER_SLOT_COUNT; n++) {
        const uint32_t slot = GM_TIMER_TABLE + TIMER_SLOT_SIZE * n;
        if (get(fm, slot, TIMER_SLOT_OWNER) != keep) set(fm, slot, TIMER_ACTIVE_AND_OWNER, 0);
    }
    zq_restore(fm, r, ZQ_D7 | ZQ_A0);
    zq_rts(r);
    return 0;
}
