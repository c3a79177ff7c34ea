// Period shortening: the rank's cut taken off an enemy's two timing periods.
#include "recompiled/enemies/gm_enemy_init.h"

int32_t Zq_0C9548(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t kept = ZQ_DN(0, 2) | ZQ_AN(0, 2);
    zq_save(fm, r, kept);
    zq_restore(fm, r, kept);
    const int32_t rank = rd16s(fm, GM_RANK_LEVEL);
    const uint32_t d = rd16(fm, GM_ROM_PERIOD_CUTS + 2 * static_cast<uint32_t>(rank));
    const uint32_t a0 = r->a[0];
    // No floor: a cut larger than the period wraps it, as the game's word subtraction does.
    set(fm, a0, ACT_PERIOD_A, get(fm, a0, ACT_PERIOD_A) - d);
    set(fm, a0, ACT_PERIOD_B, get(fm, a0, ACT_PERIOD_B) - (d >> 2));
    zq_rts(r);
    return 0;
}
