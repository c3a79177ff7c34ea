// Set-up of the hovering state of the flying enemy class; its frame routine runs in the interpreter.
#include "recompiled/enemies/gm_enemy_flight.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 1) | ZQ_AN(0, 1) | ZQ_A6;
constexpr uint32_t FIRST_ANIM_RETURN = 0x0C12B4;
constexpr uint32_t SECOND_ANIM_RETURN = 0x0C12C4;
constexpr uint32_t HOVER_STEP = 0x0C12DA;
} // namespace

int32_t Zq_0C1280(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    const uint32_t e = r->a[6];
    fly_set_bits(fm, e, SPR_STATUS, 0, 0x18);
    fly_set_bits(fm, e, SPR_MISC, FLY_MISC_FLYING, 0);
    fly_set_bits(fm, e, SPR_STATUS, 0x40, 0);
    set(fm, e, ACT_MOVE_KIND, FLY_MOVE_KIND);
    set(fm, e, ACT_HITBOX_WORD, FLY_HITBOX);
    if (fly_start_animation(fm, r, 0, FIRST_ANIM_RETURN) < 0) return -1;
    if (fly_start_animation(fm, r, 6, SECOND_ANIM_RETURN) < 0) return -1;
    set(fm, e, SPR_COLOUR, FLY_COLOUR);
    wr32(fm, r->a[4], HOVER_STEP);
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
