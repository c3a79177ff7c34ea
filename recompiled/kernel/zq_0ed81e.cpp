// Timer countdown: every active timer counts its word down once a frame and stops when it passes 0.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq.h"

int32_t Zq_0ED81E(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t n = 0; n < TIMER_SLOT_COUNT; n++) {
        const uint32_t slot = GM_TIMER_TABLE + TIMER_SLOT_SIZE * n;
        if (get(fm, slot, TIMER_ACTIVE) == 0) continue;
        const uint32_t left = (get(fm, slot, TIMER_COUNTDOWN) - 1) & 0xFFFF;
        set(fm, slot, TIMER_COUNTDOWN, left);
        if (left & 0x8000) set(fm, slot, TIMER_ACTIVE, 0);
    }
    zq_rts(r);
    return 0;
}
