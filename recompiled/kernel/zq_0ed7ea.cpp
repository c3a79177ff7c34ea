// Timer expiry: each active timer whose countdown has reached 0 is made inactive and its routine
// called. No timer routine has a recompiled form, so a slot that names one bails.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq.h"

int32_t Zq_0ED7EA(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t n = 0; n < TIMER_SLOT_COUNT; n++) {
        const uint32_t slot = GM_TIMER_TABLE + TIMER_SLOT_SIZE * n;
        if (get(fm, slot, TIMER_ACTIVE) == 0 || get(fm, slot, TIMER_COUNTDOWN) != 0) continue;
        if (get(fm, slot, TIMER_ROUTINE) != 0) return -1;
        set(fm, slot, TIMER_ACTIVE, 0);
    }
    // The pass counts D7 from 7 down through DBF and walks A0 over the table.
    zq_set_low16(&r->d[7], 0xFFFF);
    r->a[0] = GM_TIMER_TABLE_END;
    zq_rts(r);
    return 0;
}
