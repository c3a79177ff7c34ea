// Service svc_clear_text: the whole text layer cleared and the cursor at its top left.
#include "recompiled/text_hud/gm_text.h"
#include "recompiled/zq.h"

int32_t Zq_0EEA46(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t kept = ZQ_DN(1, 7) | ZQ_A1;
    zq_save(fm, r, kept);
    wr32(fm, GM_TEXT_CURSOR, GM_TEXT_LAYER);
    for (uint32_t at = GM_TEXT_LAYER_END; at > GM_TEXT_LAYER;) {
        at -= 4;
        wr32(fm, at, 0);
    }
    zq_restore(fm, r, kept);
    zq_set_low16(&r->d[0], 0xFFFF);
    r->a[0] = GM_TEXT_LAYER;
    zq_rts(r);
    return 0;
}
