// One frame of the fall that ends the circling flight: down at the fall speed until the enemy is on
// the ground, where it turns into an effect and its record is freed.
#include "recompiled/enemies/gm_enemy_flight.h"
#include "recompiled/mover_walls/gm_record_pools.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 1) | ZQ_A6;
constexpr uint32_t EFFECT_RETURN = 0x0C1118;
} // namespace

int32_t Zq_0C10DE(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    const uint32_t e = r->a[6];
    fly_set_bits(fm, e, SPR_MISC, FLY_MISC_FLYING, 0);
    set(fm, e, ACT_HITBOX_WORD, FLY_HITBOX);
    if (get(fm, e, SPR_STATUS) & FLY_STATUS_LANDED) {
        const uint32_t code = get(fm, e, FLY_LAND_SELECT) == FLY_LAND_SELECT_OWN ? FLY_LAND_SELECT_OWN
                                                                                 : get(fm, e, FLY_LAND_CODE);
        // A3 and the carry are what the allocator leaves.
        (void)effect_allocate(fm, r, EFFECT_RETURN, code, get(fm, e, SPR_X_INT), get(fm, e, SPR_Y_INT));
        fly_set_bits(fm, e, SPR_FLAGS, 0, SPR_FLAG_LIVE);
    } else {
        set(fm, e, SPR_Y, get(fm, e, SPR_Y) + get(fm, e, FLY_FALL_SPEED));
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
