// Service 0x1B, svc_block_copy: an immediate copy or fill of (count + 1) items, through the copy
// loop with the caller's registers saved around it. The caller's saved D0 is left alone.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq.h"

namespace {
constexpr uint16_t KEPT = ZQ_DN(1, 4) | ZQ_AN(1, 2);
constexpr uint32_t COPY_LOOP_RETURN = 0x0ED982; // after the BSR to the copy loop
} // namespace

int32_t Zq_0ED962(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs p(fm, r->a[6]);
    zq_save(fm, r, KEPT);
    r->a[1] = p.l(COPY_PARAM_SOURCE);
    r->a[2] = p.l(COPY_PARAM_DEST);
    zq_set_low16(&r->d[1], p.w(COPY_PARAM_SRC_STRIDE));
    zq_set_low16(&r->d[2], p.w(COPY_PARAM_DST_STRIDE));
    zq_set_low16(&r->d[3], p.w(COPY_PARAM_COUNT));
    zq_set_low16(&r->d[4], p.w(COPY_PARAM_SIZE));
    if (zq_call(fm, r, COPY_LOOP_RETURN, Zq_0ED98A) < 0) return -1;
    zq_restore(fm, r, KEPT);
    zq_rts(r);
    return 0;
}
