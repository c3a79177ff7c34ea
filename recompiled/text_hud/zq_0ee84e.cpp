// Text cursor from D0 (column) and D1 (row).
#include "recompiled/text_hud/gm_text.h"
#include "recompiled/zq.h"

int32_t Zq_0EE84E(native_mem_t* fm, native_regs_t* r) {
    zq_set_low16(&r->d[0], r->d[0] & 0x3F);
    zq_set_low16(&r->d[1], (r->d[1] & 63) * 128);
    r->a[0] = GM_TEXT_LAYER + (r->d[1] & 0xFFFF) + 2 * (r->d[0] & 0xFFFF);
    wr32(fm, GM_TEXT_CURSOR, r->a[0]);
    zq_rts(r);
    return 0;
}
