// The bar's half-cell flag cleared.
#include "recompiled/bosses/gm_hp_bar.h"

int32_t Zq_0D18D6(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GM_HP_BAR_HALF, 0);
    zq_rts(r);
    return 0;
}
