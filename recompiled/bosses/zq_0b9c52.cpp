// Muzzle flash of a boss shot (A3): its sound and a spark just in front of it at the height in D1.
#include "recompiled/bosses/gm_boss.h"

namespace {
constexpr uint32_t FLASH_SOUND = 86;
constexpr uint32_t SOUND_RETURN = 0x0B9C84;
constexpr uint32_t EFFECT_RETURN = 0x0B9C98;
} // namespace

int32_t Zq_0B9C52(native_mem_t* fm, native_regs_t* r) {
    r->a[0] = r->a[3];
    if (gm_gated_sound(fm, r, SOUND_RETURN, FLASH_SOUND) < 0) return -1;
    bool made = false;
    if (boss_effect(fm, r, BOSS_EFFECT_SPARK, get(fm, r->a[0], SPR_X_INT), r->d[1], EFFECT_RETURN, &made) < 0)
        return -1;
    if (made) {
        set(fm, r->a[3], BOSS_EFFECT_WORD, 0);
        set(fm, r->a[3], SPR_DEPTH, get(fm, r->a[0], SPR_DEPTH) - 1);
    }
    zq_rts(r);
    return 0;
}
