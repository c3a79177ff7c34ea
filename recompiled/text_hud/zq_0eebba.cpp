// Service svc_clear_layers: whole playfields cleared, those whose bit is set in the parameter.
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/zq.h"

int32_t Zq_0EEBBA(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs f(fm, r->a[6]);
    zq_push16(fm, r, r->d[1]); // D1's low word, saved and put back
    const uint32_t select = f.w(12);
    for (int layer = 3; layer >= 0; layer--) {
        if (!(select & (1u << layer))) continue;
        const uint32_t at = rd32(fm, GM_ROM_LAYER_ADDRESSES + 4 * static_cast<uint32_t>(layer));
        for (uint32_t i = 0; i < GM_LAYER_CLEAR_LONGS; i++) wr32(fm, at + 4 * i, 0);
    }
    zq_set_low16(&r->d[1], rd16(fm, r->a[7]));
    r->a[7] += 2;
    zq_set_low16(&r->d[0], 0xFFFF); // the clear loop's counter run out
    zq_rts(r);
    return 0;
}
