// Service 0x1C, svc_clear_timers: every timer slot zeroed.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq.h"

int32_t Zq_0ED7D8(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t n = 0; n < TIMER_SLOT_COUNT; n++) {
        const uint32_t slot = GM_TIMER_TABLE + TIMER_SLOT_SIZE * n;
        set(fm, slot, TIMER_ACTIVE_AND_OWNER, 0);
        set(fm, slot, TIMER_COUNTDOWN, 0);
        set(fm, slot, TIMER_ROUTINE, 0);
    }
    // The loop's DBF counter from MOVEQ #7 ends at 0x0000FFFF; A0 walked the table.
    r->d[0] = 0x0000FFFF;
    r->a[0] = GM_TIMER_TABLE_END;
    zq_rts(r);
    return 0;
}
