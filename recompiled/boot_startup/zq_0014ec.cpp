// Opens joining: no join requests yet, and each panel whose state the ROM marks is cleared.
#include "recompiled/boot_startup/gm_startup.h"

int32_t Zq_0014EC(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GM_JOIN_ENABLE, 0xFF);
    wr32(fm, GM_JOIN_REQUEST, 0);
    for (uint32_t p = 0; p < 2; p++) {
        r->d[0] = rd8(fm, GM_PANEL_STATE + 2 * p);
        if (rd8(fm, GS_PANEL_KEEP + r->d[0]) == 0) wr16(fm, GM_PANEL_STATE + 2 * p, 0);
    }
    zq_rts(r);
    return 0;
}
