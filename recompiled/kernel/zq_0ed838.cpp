// Service 0x1D, svc_clear_deferred_copies: the whole deferred-copy table zeroed.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq.h"

int32_t Zq_0ED838(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t a = GM_DEFERRED_COPY_TABLE; a < GM_DEFERRED_COPY_END; a += 2) wr16(fm, a, 0);
    zq_set_low16(&r->d[0], 0xFFFF);
    r->a[0] = GM_DEFERRED_COPY_END;
    zq_rts(r);
    return 0;
}
