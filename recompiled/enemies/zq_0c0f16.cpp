// Set-up of the circling flight: each enemy that starts it takes the next speed and heading of the
// ROM lists (wrapping after 16 and 18 enemies) and the turning sense of its heading's quadrant.
#include "recompiled/enemies/gm_enemy_flight.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 1) | ZQ_AN(0, 1) | ZQ_A6;
constexpr uint32_t FIRST_ANIM_RETURN = 0x0C0F4A;
constexpr uint32_t SECOND_ANIM_RETURN = 0x0C0FBA;

// The next entry of a cursor, which starts again at 0 once it is past the list.
uint32_t next_entry(native_mem_t* fm, uint32_t cursor, uint32_t count) {
    uint32_t entry = rd16(fm, cursor);
    if (entry > count - 1) {
        entry = 0;
        wr16(fm, cursor, 0);
    }
    wr16(fm, cursor, entry + 1);
    return entry;
}
} // namespace

int32_t Zq_0C0F16(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    const uint32_t e = r->a[6];
    fly_set_bits(fm, e, SPR_STATUS, 0, 0x18);
    fly_set_bits(fm, e, SPR_MISC, FLY_MISC_FLYING, 0);
    fly_set_bits(fm, e, SPR_STATUS, 0, 0x40);
    set(fm, e, ACT_MOVE_KIND, FLY_MOVE_KIND);
    set(fm, e, ACT_HITBOX_WORD, FLY_HITBOX);
    if (fly_start_animation(fm, r, 0, FIRST_ANIM_RETURN) < 0) return -1;

    const uint32_t speed = rd16(fm, FLY_SPEEDS + 2 * next_entry(fm, FLY_SPEED_CURSOR, FLY_SPEED_COUNT));
    set(fm, e, FLY_SPEED, speed);
    set(fm, e, FLY_FALL_SPEED, speed << 11);
    const uint32_t heading = rd8(fm, FLY_HEADINGS + next_entry(fm, FLY_HEADING_CURSOR, FLY_HEADING_COUNT));
    set(fm, e, FLY_HEADING, heading);
    set(fm, e, FLY_TURN_UP, rd8(fm, FLY_TURNS + heading / 64));

    if (fly_start_animation(fm, r, 6, SECOND_ANIM_RETURN) < 0) return -1;
    set(fm, e, SPR_COLOUR, FLY_COLOUR);
    wr32(fm, r->a[4], FLY_STEP);
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
