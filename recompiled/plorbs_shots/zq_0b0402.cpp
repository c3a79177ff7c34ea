// Enemy clearing: every live enemy is freed and leaves an effect of the given code where it stood.
#include "recompiled/plorbs_shots/gm_plorb_effects.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(6, 7) | ZQ_A2;
constexpr uint32_t EFFECT_RETURN = 0x0B042A;
} // namespace

int32_t Zq_0B0402(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    const uint32_t code = a.w(4);
    for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
        const uint32_t enemy = gm_actor(i);
        if (!(get(fm, enemy, SPR_FLAGS) & SPR_FLAG_LIVE)) continue;
        set(fm, enemy, SPR_HEAD, 0);
        // The effect allocator never bails; its A3 and carry are left for the caller.
        (void)effect_allocate(fm, r, EFFECT_RETURN, code, get(fm, enemy, SPR_X_INT),
                              get(fm, enemy, SPR_Y_INT));
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
