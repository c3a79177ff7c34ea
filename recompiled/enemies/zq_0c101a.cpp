// One frame of the circling flight: the heading turns by 2, the enemy moves along it at twice its
// speed and bounces its heading off a wall it touched; at heading 192 the flight ends in a fall.
#include "recompiled/enemies/gm_enemy_flight.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 1) | ZQ_A6;
constexpr uint32_t VELOCITY_RETURN = 0x0C1060;
constexpr uint8_t FALL_HEADING = 192;
} // namespace

int32_t Zq_0C101A(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    const uint32_t e = r->a[6];
    fly_set_bits(fm, e, SPR_MISC, FLY_MISC_FLYING, 0);
    const uint8_t d = static_cast<uint8_t>(get(fm, e, FLY_HEADING) + (get(fm, e, FLY_TURN_UP) ? 2 : -2));
    set(fm, e, FLY_HEADING, d);
    if (d == FALL_HEADING) {
        set(fm, e, ACT_MOVE_KIND, 0);
        fly_set_bits(fm, e, SPR_STATUS, 0, 0x40);
        wr32(fm, r->a[4], FLY_FALL_STEP);
    } else {
        // Velocity slots: direction word, speed word, then the y and x velocity longs it answers.
        zq_push16(fm, r, d);
        zq_push16(fm, r, (2 * get(fm, e, FLY_SPEED)) & 0xFFFF);
        zq_push32(fm, r, 0);
        zq_push32(fm, r, 0);
        if (zq_call(fm, r, VELOCITY_RETURN, Zq_0BDD3E) < 0) return -1;
        set(fm, e, SPR_X, get(fm, e, SPR_X) + rd32(fm, r->a[7] + 4));
        set(fm, e, SPR_Y, get(fm, e, SPR_Y) + rd32(fm, r->a[7]));
        r->a[7] += 12;
        const uint8_t misc = get(fm, e, SPR_MISC);
        if (d >= 64 && d < 192) {
            if (misc & FLY_MISC_WALL_LEFT) {
                set(fm, e, FLY_HEADING, d < 128 ? d - 64 : d - 128);
                set(fm, e, FLY_TURN_UP, 0);
            }
        } else if (misc & FLY_MISC_WALL_RIGHT) {
            set(fm, e, FLY_HEADING, static_cast<uint8_t>(d < 64 ? d + 64 : d + 128));
            set(fm, e, FLY_TURN_UP, 1);
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
