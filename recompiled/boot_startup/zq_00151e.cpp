// Closes joining: each player with a join request gets the joined panel state.
#include "recompiled/boot_startup/gm_startup.h"

int32_t Zq_00151E(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GM_JOIN_ENABLE, 0);
    for (uint32_t p = 0; p < 2; p++)
        if (rd8(fm, GM_JOIN_REQUEST + p) != 0) {
            wr8(fm, GM_JOIN_REQUEST + p, 0);
            wr16(fm, GM_PANEL_STATE + 2 * p, 0x100);
        }
    zq_rts(r);
    return 0;
}
