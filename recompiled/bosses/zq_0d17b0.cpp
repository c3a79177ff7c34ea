// Bar parameters: the scale of the hit-point bar into D0 and D4, and its ROM word into D5.
#include "recompiled/bosses/gm_hp_bar.h"

int32_t Zq_0D17B0(native_mem_t* fm, native_regs_t* r) {
    const uint32_t b = rd8(fm, GM_HP_BAR_SCALE);
    r->d[0] = b;
    zq_set_low16(&r->d[4], b);
    zq_set_low16(&r->d[5], rd16(fm, GM_ROM_HP_BAR_SCALE_WORDS + 2 * b));
    zq_rts(r);
    return 0;
}
