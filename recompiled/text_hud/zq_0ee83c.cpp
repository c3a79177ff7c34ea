// Service svc_text_cursor: the text cursor at the row and column of the call.
#include "recompiled/text_hud/gm_text.h"
#include "recompiled/zq.h"

int32_t Zq_0EE83C(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs f(fm, r->a[6]);
    const uint32_t d1 = r->d[1];
    zq_set_low16(&r->d[1], f.w(12));
    zq_set_low16(&r->d[0], f.w(14));
    zq_set_low16(&r->d[0], r->d[0] & 0x3F);
    zq_set_low16(&r->d[1], (r->d[1] & 63) * 128);
    r->a[0] = GM_TEXT_LAYER + (r->d[1] & 0xFFFF) + 2 * (r->d[0] & 0xFFFF);
    wr32(fm, GM_TEXT_CURSOR, r->a[0]);
    r->d[1] = d1;
    zq_rts(r);
    return 0;
}
