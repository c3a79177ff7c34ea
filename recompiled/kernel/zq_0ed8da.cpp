// Deferred-copy countdown: every queued copy counts its byte down; one that passes 0 without having
// been carried out is dropped.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq.h"

int32_t Zq_0ED8DA(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t n = 0; n < DEFERRED_COPY_COUNT; n++) {
        const uint32_t slot = GM_DEFERRED_COPY_TABLE + DEFERRED_COPY_SIZE * n;
        if (get(fm, slot, DCOPY_ACTIVE) == 0) continue;
        const uint32_t left = (get(fm, slot, DCOPY_COUNTDOWN) - 1) & 0xFF;
        set(fm, slot, DCOPY_COUNTDOWN, left);
        if (left & 0x80) set(fm, slot, DCOPY_ACTIVE, 0);
    }
    zq_rts(r);
    return 0;
}
