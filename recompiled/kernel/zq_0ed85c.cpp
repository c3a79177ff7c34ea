// Service 0x1F, svc_deferred_copy: queues a copy that the per-frame service carries out on the next
// frame, in the first free slot. The answer goes into the caller's saved D0: 0 when queued, -1 when
// the count is 0 or every slot is taken.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq.h"

namespace {
constexpr uint32_t QUEUED = 0;
constexpr uint32_t REFUSED = 0xFFFFFFFFu;
constexpr uint8_t FIRST_COUNTDOWN = 1;
} // namespace

int32_t Zq_0ED85C(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs p(fm, r->a[6]);
    const uint32_t count = p.w(COPY_PARAM_COUNT);
    uint32_t answer = REFUSED;
    if (count != 0) {
        for (uint32_t n = 0; n < DEFERRED_COPY_COUNT; n++) {
            const uint32_t slot = GM_DEFERRED_COPY_TABLE + DEFERRED_COPY_SIZE * n;
            if (get(fm, slot, DCOPY_ACTIVE) != 0) continue;
            set(fm, slot, DCOPY_ACTIVE, DCOPY_IN_USE);
            set(fm, slot, DCOPY_OWNER, rd8(fm, GM_TASK_ID));
            set(fm, slot, DCOPY_COUNTDOWN, FIRST_COUNTDOWN);
            set(fm, slot, DCOPY_SRC_STRIDE, p.w(COPY_PARAM_SRC_STRIDE));
            set(fm, slot, DCOPY_DST_STRIDE, p.w(COPY_PARAM_DST_STRIDE));
            set(fm, slot, DCOPY_ITEM_SIZE, p.w(COPY_PARAM_SIZE));
            set(fm, slot, DCOPY_COUNT, count);
            set(fm, slot, DCOPY_SOURCE, p.l(COPY_PARAM_SOURCE));
            set(fm, slot, DCOPY_DEST, p.l(COPY_PARAM_DEST));
            answer = QUEUED;
            break;
        }
    }
    p.set_l(ALINE_SAVED_D0, answer);
    zq_rts(r);
    return 0;
}
