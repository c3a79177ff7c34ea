// Enemy shot method 23, the aimed fan: n shots spread from a start direction by a step, the count,
// start and step taken from the tables of the spread level; the start turns toward the enemy's
// target when the target is on the side it faces.
#include "recompiled/enemy_shots/gm_enemy_shots.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 5) | ZQ_A0 | ZQ_A1 | ZQ_A6;
constexpr uint32_t DIRECTION_RETURN = 0x0C3F2A;
constexpr uint32_t TAKE_RETURN = 0x0C3FCA;
constexpr uint32_t ANIMATE_RETURN = 0x0C404E;
constexpr uint32_t VELOCITY_RETURN = 0x0C406A;
constexpr uint32_t SCRIPT = 0x0C3338;
constexpr uint32_t SPEED = 64;
constexpr uint32_t OFFSET_X = 22 * SHOTS_ONE;
constexpr uint8_t FLAGS2_FAN_FACING = 0x04; // the fan is aimed only toward the side the enemy faces
constexpr uint8_t FLAGS2_FAN_AIMED = 0x08;  // the fan is always aimed at the target
// Count bytes by level, then (start, step) byte pairs by level.
constexpr uint32_t ROM_FACING_COUNTS = 0x0C40AC, ROM_FACING_SPREAD = 0x0C40EC;
constexpr uint32_t ROM_AIMED_COUNTS = 0x0C40CC, ROM_AIMED_SPREAD = 0x0C412C;
constexpr uint32_t BEHIND_TURN = 128;
// A count of 0 runs the loop 65536 times, ended by the full pool long before.
constexpr uint32_t PASSES_OF_ZERO = 0x10000;

// The direction from the enemy to the point (x, y).
int32_t direction_to(native_mem_t* fm, native_regs_t* r, uint32_t e, uint32_t x, uint32_t y, uint32_t* d) {
    zq_push32(fm, r, x);
    zq_push32(fm, r, y);
    zq_push32(fm, r, get(fm, e, SPR_X));
    zq_push32(fm, r, get(fm, e, SPR_Y));
    zq_push16(fm, r, 0);
    zq_push32(fm, r, 0);
    if (zq_call(fm, r, DIRECTION_RETURN, Zq_0BDC16) < 0) return -1;
    *d = rd8(fm, r->a[7] + 4);
    r->a[7] += 22;
    return 0;
}
} // namespace

int32_t Zq_0C3EFE(native_mem_t* fm, native_regs_t* r) {
    const shots_frame_t f = shots_frame(fm, r);
    zq_save(fm, r, SAVED);
    const uint32_t e = f.enemy, p = get(fm, e, ACT_TARGET);
    uint32_t d = 0;
    if (direction_to(fm, r, e, get(fm, p, SPR_X), get(fm, p, SPR_Y), &d) < 0) return -1;

    const uint32_t flags2 = get(fm, e, ACT_FLAGS2), level = rd8(fm, GM_SHOT_SPREAD_LEVEL);
    uint32_t n = 0, a = 0, t = 0;
    if (flags2 & FLAGS2_FAN_FACING) {
        n = rd8(fm, ROM_FACING_COUNTS + level);
        a = rd8(fm, ROM_FACING_SPREAD + 2 * level);
        t = rd8(fm, ROM_FACING_SPREAD + 2 * level + 1);
        const bool ahead = f.left ? get_signed(fm, e, SPR_X_INT) >= get_signed(fm, p, SPR_X_INT)
                                  : get_signed(fm, e, SPR_X_INT) < get_signed(fm, p, SPR_X_INT);
        if (ahead) {
            a += d;
        } else if (f.left) {
            a -= BEHIND_TURN;
        }
    } else if (flags2 & FLAGS2_FAN_AIMED) {
        n = rd8(fm, ROM_AIMED_COUNTS + level);
        a = rd8(fm, ROM_AIMED_SPREAD + 2 * level) + d;
        t = rd8(fm, ROM_AIMED_SPREAD + 2 * level + 1);
    }

    const uint32_t passes = n == 0 ? PASSES_OF_ZERO : n;
    for (uint32_t i = 0; i < passes; i++) {
        uint32_t o = 0;
        if (shots_take(fm, r, TAKE_RETURN, f, &o) < 0) return -1;
        if (o == 0) break;
        shots_setup(fm, o, f, {0x2828, 7, 0, SCRIPT, 0});
        if (shots_animate(fm, r, ANIMATE_RETURN, o) < 0) return -1;
        shots_or8(fm, o, SPR_STATUS, SHOTS_STATUS_NO_MOVE_TEST);
        if (shots_velocity(fm, r, VELOCITY_RETURN, o, a, SPEED) < 0) return -1;
        set(fm, o, SPR_X, f.left ? f.x - OFFSET_X : f.x + OFFSET_X);
        if (f.left) shots_or8(fm, o, SPR_FACING, SPR_FACING_DIRECTION);
        set(fm, o, SPR_Y, f.y);
        a = (a + t) & 0xFF;
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
