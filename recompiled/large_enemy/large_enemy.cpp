// The large enemy's state machine, shared by the entries of its states and sub-states and by its
// frame routine: the moves, the aims and the copies of the class method call each of them carries.
#include "recompiled/plorbs_shots/gm_class_method.h"
#include "recompiled/large_enemy/gm_large_enemy.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

#include <bit>
#include <span>

namespace {

constexpr uint32_t AIM_SPEED = 64;
constexpr uint32_t CENTRE_X = 160, CENTRE_Y = 96;
constexpr uint32_t SETTLE_DISTANCE = 8;
// The timer is lowered before it is tested, so 60 gives 59 on the first frame of the burst and the
// last frame is the one that turns 0 into 0xFF.
constexpr uint32_t BURST_FRAMES = 60;
// Half the length used in state 0: the values run from 29 to 0, so the multiples of 16 give shots
// at 16 and 0 only.
constexpr uint32_t STATE_2_BURST_FRAMES = 30;
constexpr uint32_t PAUSE_FRAMES = 180;
constexpr uint32_t PAUSE_SOUND = 90;
// The inclusive x window in which state 0 may hand over to state 1 once the hit points are below
// half.
constexpr uint32_t HALF_LIFE_LEFT = 96, HALF_LIFE_RIGHT = 224;
constexpr uint32_t SPREAD_FOR_SHOTS = 10;
constexpr int32_t WATCH_RANGE = 119;
// One half in 16.16, added to the state 2 speed for each bonus that applies.
constexpr uint32_t BONUS_SPEED = 0x8000;
constexpr uint32_t PLAYER_RECORD = 128;

// The routines that the method calls of this enemy know. Every copy of the call knows a first part
// of this list, as many entries as its set has bits; a method row naming any other routine bails.
const zq_target_t METHOD_ROUTINES_KNOWN[] = {
    zq_target(0x0C5AB0, Zq_0C5AB0), // the burst
    zq_target(0x0C3EFE, Zq_0C3EFE), // the aimed fan
    zq_target(0x0C5994, Zq_0C5994), // the pause's pair of shots
    zq_target(0x0C8DEA, Zq_0C8DEA), // the bar's sweep object
};

// The sets must be runs of low bits, because the bit width is used as a length: 1 gives 1 entry, 3
// gives 2, 7 gives 3 and 15 gives 4. Reordering the list changes what every copy of the call
// accepts.
std::span<const zq_target_t> methods_of(large_methods_t known) {
    return std::span(METHOD_ROUTINES_KNOWN).first(std::bit_width(static_cast<uint32_t>(known)));
}

uint32_t x_int(native_mem_t* fm, uint32_t a) {
    return get(fm, a, SPR_X_INT);
}
uint32_t y_int(native_mem_t* fm, uint32_t a) {
    return get(fm, a, SPR_Y_INT);
}

// One frame of motion. D0 and D1 are left holding the x and y velocities as part of the result.
void move(native_mem_t* fm, native_regs_t* r) {
    const uint32_t e = r->a[6];
    r->d[0] = get(fm, e, LARGE_X_VELOCITY);
    r->d[1] = get(fm, e, LARGE_Y_VELOCITY);
    set(fm, e, SPR_X, get(fm, e, SPR_X) + r->d[0]);
    set(fm, e, SPR_Y, get(fm, e, SPR_Y) + r->d[1]);
}

// The velocity of a direction at a speed, x and y.
void velocity(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t direction, uint32_t speed,
              uint32_t* vx, uint32_t* vy) {
    // Two argument words and two empty longs for the results make 12 bytes. The callee fills the
    // longs in place, y on top and x above it, and the caller drops the whole block afterwards.
    zq_push16(fm, r, direction);
    zq_push16(fm, r, speed);
    zq_push32(fm, r, 0);
    zq_push32(fm, r, 0);
    (void)zq_call(fm, r, return_pc, Zq_0BDD3E); // never bails
    *vy = rd32(fm, r->a[7]);
    *vx = rd32(fm, r->a[7] + 4);
    r->a[7] += 12;
}

// Aim at the point (px, py) at speed 64: the velocity toward it and the facing. `whole_d0` is the
// burst's form, which keeps the direction in the whole of D0; the centre aim of the re-aim step
// leaves D1 alone. `between` runs between the two calls.
struct aim_t {
    bool whole_d0 = false;
    bool keep_d1 = false;
    // Zero means that no script is started.
    uint32_t script_between = 0;
};
void aim(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t px, uint32_t py, aim_t how) {
    const uint32_t e = r->a[6];
    // Four longs, a word and a long make the 22 bytes dropped after the call. The distance is read
    // back from the last long and the direction from the byte 4 above it.
    zq_push32(fm, r, px);
    zq_push32(fm, r, py);
    zq_push32(fm, r, get(fm, e, SPR_X));
    zq_push32(fm, r, get(fm, e, SPR_Y));
    zq_push16(fm, r, 0);
    zq_push32(fm, r, 0);
    (void)zq_call(fm, r, return_pc, Zq_0BDC16); // never bails
    const uint32_t distance = rd32(fm, r->a[7]);
    const uint32_t direction = rd8(fm, r->a[7] + 4);
    r->a[7] += 22;
    // The low byte of D0 is replaced at the end in either form, so what differs is the rest: here
    // it is cleared above the direction, otherwise the upper word keeps the caller's value.
    if (how.whole_d0) {
        r->d[0] = direction;
    } else {
        zq_set_low16(&r->d[0], direction);
    }
    if (!how.keep_d1) r->d[1] = distance;
    if (how.script_between) large_start_script(fm, e, how.script_between);
    uint32_t vx = 0, vy = 0;
    velocity(fm, r, return_pc, direction, AIM_SPEED, &vx, &vy);
    set(fm, e, LARGE_X_VELOCITY, vx);
    set(fm, e, LARGE_Y_VELOCITY, vy);
    // A quarter turn moves the leftward half of the circle onto bit 7: direction 128 becomes 192
    // and faces left, while 192 wraps to 0 and faces right.
    const uint32_t turned = (direction + 0x40) & 0xFF;
    uint32_t facing = get(fm, e, SPR_FACING) & ~1u;
    if (turned & 0x80) facing |= 1; // directions 64-191 face left
    set(fm, e, SPR_FACING, facing);
    zq_set_low8(&r->d[0], turned);
}

void aim_at(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t actor, aim_t how) {
    aim(fm, r, return_pc, get(fm, actor, SPR_X), get(fm, actor, SPR_Y), how);
}
void aim_at_centre(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, aim_t how) {
    aim(fm, r, return_pc, CENTRE_X << 16, CENTRE_Y << 16, how);
}

// Either of the two low bits counts as a contact. The sub-states use this to end a flight, and
// state 2 tests the same bits for its bonus.
bool wall_contact(native_mem_t* fm, uint32_t e) {
    return (get(fm, e, SPR_MISC) & 3) != 0;
}

// The sum is kept to a byte, so adding 0xFE is a step of -2.
void byte_add(native_mem_t* fm, uint32_t e, Field<uint8_t> f, uint32_t v) {
    set(fm, e, f, get(fm, e, f) + v);
}

// ---- Sub-states of state 0 -------------------------------------------------------------------------

int32_t circle(native_mem_t* fm, native_regs_t* r, large_methods_t known) {
    constexpr uint32_t OWN = 0x0CC8C6;
    const uint32_t e = r->a[6];
    // The low word becomes the whole part of D5 times 32, with the fraction dropped: 0x00028000
    // shifts to 80 and masks to 64. The upper word receives D5's low word, but only the low word
    // is passed on as the speed.
    r->d[1] = (r->d[5] << 16) | ((r->d[5] >> 11) & 0xFFE0);
    uint32_t vx = 0, vy = 0;
    velocity(fm, r, OWN, get(fm, e, LARGE_DIRECTION), r->d[1] & 0xFFFF, &vx, &vy);
    r->d[0] = vx;
    r->d[1] = vy;
    // The direction turns after the velocity is taken, so this frame still moves along the old
    // direction, while the facing below is judged from the new one.
    byte_add(fm, e, LARGE_DIRECTION, get(fm, e, LARGE_TURN) == 0 ? 2 : 0xFE);
    set(fm, e, SPR_X, get(fm, e, SPR_X) + vx);
    set(fm, e, SPR_Y, get(fm, e, SPR_Y) + vy);
    const uint32_t hp = get(fm, e, LARGE_HIT_POINTS);
    const uint32_t threshold = rd16(fm, GM_LARGE_BURST_THRESHOLD);
    // Both are compared as signed words, and equality already starts a burst. With 100 in both,
    // the threshold drops to 97 and the next burst waits for 97. A larger loss leaves the
    // threshold above the hit points, so the next return to circling bursts again at once.
    if (static_cast<int16_t>(threshold) < static_cast<int16_t>(hp)) {
        // The quarter turn goes the other way from the one in aim, so the test is reversed:
        // direction 128 gives 64, bit 7 clear, and the enemy faces left. The whole of D0 takes the
        // result.
        const uint32_t turned = (get(fm, e, LARGE_DIRECTION) - 0x40) & 0xFF;
        r->d[0] = turned;
        uint32_t facing = get(fm, e, SPR_FACING) | 1;
        if (turned & 0x80) facing &= ~1u;
        set(fm, e, SPR_FACING, facing);
    } else {
        // Asked before the threshold, sub-state, script and timer change, so a refusal does not
        // leave a burst half started.
        if (!large_method_known(fm, GM_LARGE_METHOD_BURST, known)) return -1;
        // A burst at every three hit points lost.
        wr16(fm, GM_LARGE_BURST_THRESHOLD, threshold - 3);
        set(fm, e, LARGE_SUB_0, 1);
        large_start_script(fm, e, GM_LARGE_SCRIPT_BURST);
        wr8(fm, GM_LARGE_BURST_TIMER, BURST_FRAMES);
        if (large_method(fm, r, OWN, GM_LARGE_METHOD_BURST, known) < 0) return -1;
    }
    const int32_t spread = static_cast<int8_t>(rd8(fm, GM_SHOT_SPREAD_LEVEL));
    // The lower limit of 10 also keeps the signed level from becoming a negative index into the
    // interval table.
    if ((get(fm, e, ACT_FLAGS2) & (LARGE_F2_ONE_PLAYER | LARGE_F2_TWO_PLAYERS)) != 0 &&
        spread >= static_cast<int32_t>(SPREAD_FOR_SHOTS)) {
        const uint32_t t = (rd16(fm, GM_LARGE_SHOT_TIMER) - 1) & 0xFFFF;
        wr16(fm, GM_LARGE_SHOT_TIMER, t);
        // The fan goes out when the timer passes 0, not when it reaches it, so an interval of N
        // means one fan every N + 1 frames that meet the condition above.
        if (t & 0x8000) {
            zq_set_low16(&r->d[0], rd16(fm, GM_LARGE_SHOT_INTERVALS + 2 * static_cast<uint32_t>(spread)));
            wr16(fm, GM_LARGE_SHOT_TIMER, r->d[0]);
            if (large_method(fm, r, OWN, GM_LARGE_METHOD_FAN, known) < 0) return -1;
        }
    }
    return 0;
}

int32_t burst(native_mem_t* fm, native_regs_t* r, large_methods_t known) {
    constexpr uint32_t OWN = 0x0CC9FA;
    const uint32_t e = r->a[6];
    // The burst's first shot was already fired by circle on the frame that loaded the timer, so
    // the four here bring it to five. The enemy stands still meanwhile, as nothing in this
    // sub-state moves it.
    const uint32_t n = (rd8(fm, GM_LARGE_BURST_TIMER) - 1) & 0xFF;
    wr8(fm, GM_LARGE_BURST_TIMER, n);
    if ((n & 0x80) == 0) {
        // Shots at 48, 32, 16 and 0 of the burst's frames.
        if ((n & 0x0F) == 0) {
            zq_set_low8(&r->d[0], n);
            return large_method(fm, r, OWN, GM_LARGE_METHOD_BURST, known);
        }
        zq_set_low8(&r->d[0], n & 0xF0);
        return 0;
    }
    // The timer has passed 0: the enemy takes its velocity toward the target once, and re_aim then
    // flies it in that straight line.
    r->a[0] = get(fm, e, ACT_TARGET);
    aim_t how;
    how.whole_d0 = true;
    aim_at(fm, r, OWN, r->a[0], how);
    byte_add(fm, e, LARGE_SUB_0, 1);
    wr16(fm, GM_LARGE_STATE_TIMER, 0);
    return 0;
}

int32_t re_aim(native_mem_t* fm, native_regs_t* r) {
    constexpr uint32_t OWN = 0x0CCAA8;
    const uint32_t e = r->a[6];
    const uint32_t flags2 = get(fm, e, ACT_FLAGS2) | LARGE_F2_WATCH;
    set(fm, e, ACT_FLAGS2, flags2);
    // The frame of the contact does not move the enemy; it only picks the next course, which the
    // next sub-state flies.
    if (!wall_contact(fm, e)) {
        move(fm, r);
        return 0;
    }
    // With neither player flag set, the old velocity stays and bounce_to_centre takes over with
    // it, turning for the centre as soon as it sees a contact.
    byte_add(fm, e, LARGE_SUB_0, 1);
    if (flags2 & LARGE_F2_ONE_PLAYER) {
        // Alone, a player is not chased: back to the centre, skipping the bounce.
        byte_add(fm, e, LARGE_SUB_0, 1);
        aim_t how;
        how.keep_d1 = true;
        how.script_between = GM_LARGE_SCRIPT_SETTLE;
        aim_at_centre(fm, r, OWN, how);
    } else if (flags2 & LARGE_F2_TWO_PLAYERS) {
        // The enemy flies at the player who is not its target. ACT_TARGET itself is unchanged, and
        // a target other than the second record selects the second record.
        const uint32_t other = get(fm, e, ACT_TARGET) == GM_PLAYER_TABLE + PLAYER_RECORD
                                   ? GM_PLAYER_TABLE
                                   : GM_PLAYER_TABLE + PLAYER_RECORD;
        aim_at(fm, r, OWN, other, aim_t{});
    }
    return 0;
}

int32_t bounce_to_centre(native_mem_t* fm, native_regs_t* r) {
    const uint32_t e = r->a[6];
    if (!wall_contact(fm, e)) {
        move(fm, r);
        return 0;
    }
    byte_add(fm, e, LARGE_SUB_0, 1);
    aim_at_centre(fm, r, 0x0CCBBE, aim_t{});
    return 0;
}

int32_t settle(native_mem_t* fm, native_regs_t* r) {
    const uint32_t e = r->a[6];
    const int32_t dx = static_cast<int16_t>(x_int(fm, e) - CENTRE_X);
    const int32_t dy = static_cast<int16_t>(y_int(fm, e) - CENTRE_Y);
    // Inclusive on both axes: x from 152 to 168 and y from 88 to 104. The differences are signed
    // words, so either side of the centre counts.
    if (dx <= static_cast<int32_t>(SETTLE_DISTANCE) && -dx <= static_cast<int32_t>(SETTLE_DISTANCE) &&
        dy <= static_cast<int32_t>(SETTLE_DISTANCE) && -dy <= static_cast<int32_t>(SETTLE_DISTANCE)) {
        // A negative x velocity gives direction 0x80 turning by +2; otherwise it is direction 0
        // turning by -2. The move below still uses the incoming velocity, and circle takes over on
        // the next frame.
        large_start_script(fm, e, GM_LARGE_SCRIPT_SETTLE);
        set(fm, e, LARGE_DIRECTION, 0);
        set(fm, e, LARGE_TURN, 1);
        // It goes on circling the way it came in.
        if (get(fm, e, LARGE_X_VELOCITY) & 0x80000000u) {
            set(fm, e, LARGE_DIRECTION, 0x80);
            set(fm, e, LARGE_TURN, 0);
        }
        set(fm, e, LARGE_SUB_0, 0);
    }
    move(fm, r);
    return 0;
}

// ---- State 2 --------------------------------------------------------------------------------------

// The diagonal after the walls and floors touched, or the code itself when nothing turns it.
uint32_t turned_diagonal(native_mem_t* fm, uint32_t e, uint32_t code, bool* turned) {
    const uint32_t misc = get(fm, e, SPR_MISC), status = get(fm, e, SPR_STATUS);
    const bool right = (misc & 0x04) != 0, left = (misc & 0x08) != 0;
    const bool top = (status & 0x01) != 0, bottom = (status & 0x02) != 0;
    *turned = true;
    // Codes 0 to 3 head right and up, left and up, left and down, right and down. Only contacts on
    // the sides being approached matter: code 0 touching the right becomes 1, touching the top
    // becomes 3, and touching both becomes 2. The default case is code 3, since larger codes are
    // refused before the call.
    switch (code) {
        case 0:
            if (right) return top ? 2 : 1;
            if (top) return 3;
            break;
        case 1:
            if (left) return top ? 3 : 0;
            if (top) return 2;
            break;
        case 2:
            if (left) return bottom ? 0 : 3;
            if (bottom) return 1;
            break;
        default:
            if (right) return bottom ? 1 : 2;
            if (bottom) return 0;
            break;
    }
    *turned = false;
    return code;
}

bool player_close(native_mem_t* fm, uint32_t e) {
    const bool mirrored = (get(fm, e, SPR_FLAGS) & SPR_FLAG_DRAWN_MIRRORED) != 0;
    for (uint32_t p = 0; p < GM_PLAYER_COUNT; p++) {
        if (rd8(fm, GM_PLAYER_STATE + p) != GM_PLAYER_IN_PLAY) continue;
        const uint32_t player = GM_PLAYER_TABLE + PLAYER_RECORD * p;
        // The distance in the direction the enemy is drawn facing, kept as an unsigned word so
        // that a player behind fails the range test: unmirrored at 200 with a player at 150, it is
        // 65486.
        const uint32_t ahead =
            (mirrored ? x_int(fm, e) - x_int(fm, player) : x_int(fm, player) - x_int(fm, e)) & 0xFFFF;
        const int32_t dy = static_cast<int16_t>(y_int(fm, player) - y_int(fm, e));
        if (ahead <= static_cast<uint32_t>(WATCH_RANGE) && dy <= WATCH_RANGE && -dy <= WATCH_RANGE)
            return true;
    }
    return false;
}

} // namespace

bool large_method_known(native_mem_t* fm, uint32_t method, large_methods_t known) {
    return class_method_known(fm, method, methods_of(known));
}

int32_t large_method(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t method,
                     large_methods_t known) {
    return class_method_call_own(fm, r, return_pc, method, methods_of(known));
}

// Sub-states 2 to 4 make no method call, so they need no set of known routines.
int32_t large_sub_state(native_mem_t* fm, native_regs_t* r, uint32_t sub, large_methods_t known) {
    switch (sub) {
        case 0: return circle(fm, r, known);
        case 1: return burst(fm, r, known);
        case 2: return re_aim(fm, r);
        case 3: return bounce_to_centre(fm, r);
        case 4: return settle(fm, r);
        default: return -1;
    }
}

int32_t large_state_0(native_mem_t* fm, native_regs_t* r, large_methods_t known) {
    constexpr uint32_t SUB_RETURN = 0x0CC814;
    const uint32_t e = r->a[6];
    r->d[0] = get(fm, e, LARGE_SUB_0);
    if (r->d[0] > 4) return -1;
    // The sub-states do not pop a return address themselves. It is pushed to keep the stack at the
    // depth of a real call and dropped by hand afterwards.
    zq_push32(fm, r, SUB_RETURN);
    if (large_sub_state(fm, r, r->d[0], known) < 0) return -1;
    r->a[7] += 4;
    const uint32_t hp = get(fm, e, LARGE_HIT_POINTS);
    const int32_t x = static_cast<int16_t>(x_int(fm, e));
    // Tested after the sub-state has run, so x is this frame's position and any sub-state can be
    // cut short. Exactly half the hit points is not yet enough.
    if (static_cast<int16_t>(hp) >= rd16s(fm, GM_LARGE_HP_HALF) || x < static_cast<int32_t>(HALF_LIFE_LEFT) ||
        x > static_cast<int32_t>(HALF_LIFE_RIGHT))
        return 0;
    // Known before the sound goes out, so that a bail does not repeat it.
    if (!large_method_known(fm, GM_LARGE_METHOD_PAUSE, known)) return -1;
    byte_add(fm, e, LARGE_STATE, 1);
    if (gm_gated_sound(fm, r, GM_LARGE_STATE_0, PAUSE_SOUND) < 0) return -1;
    set(fm, e, LARGE_DIRECTION, 0);
    wr16(fm, GM_LARGE_STATE_TIMER, PAUSE_FRAMES);
    if (large_method(fm, r, GM_LARGE_STATE_0, GM_LARGE_METHOD_PAUSE, known) < 0) return -1;
    large_start_script(fm, e, GM_LARGE_SCRIPT_BURST);
    wr16(fm, GM_LARGE_BURST_THRESHOLD, hp);
    set(fm, e, LARGE_SUB_0, 0);
    return 0;
}

int32_t large_state_1(native_mem_t* fm, native_regs_t* r, bool frame_copy) {
    const uint32_t e = r->a[6];
    set(fm, e, ACT_FLAGS2, get(fm, e, ACT_FLAGS2) | LARGE_F2_INVULNERABLE);
    const uint32_t t = (rd16(fm, GM_LARGE_STATE_TIMER) - 1) & 0xFFFF;
    wr16(fm, GM_LARGE_STATE_TIMER, t);
    // Loaded with 180, the timer gives 179 down to 0 here, with bursts at 176, 172 and so on to 0,
    // 45 in all. The frame after that ends the pause.
    if ((t & 0x8000) == 0) {
        // The two copies of this code leave different values in D0: the frame routine's keeps the
        // whole timer, the other clears its two low bits.
        r->d[0] = frame_copy ? t : t & 0xFFFC;
        // A burst every fourth frame of the pause.
        if ((t & 3) == 0)
            return large_method(fm, r, GM_LARGE_STATE_1, GM_LARGE_METHOD_BURST, LARGE_METHODS_BURST);
        return 0;
    }
    r->a[0] = get(fm, e, ACT_TARGET);
    const uint32_t target = r->a[0];
    set(fm, e, ACT_FLAGS2, get(fm, e, ACT_FLAGS2) & ~LARGE_F2_INVULNERABLE);
    set(fm, e, SPR_STATUS, get(fm, e, SPR_STATUS) | LARGE_STATUS_DEAD);
    byte_add(fm, e, LARGE_STATE, 1);
    const uint32_t dx = (x_int(fm, e) - x_int(fm, target)) & 0xFFFF;
    const uint32_t dy = (y_int(fm, e) - y_int(fm, target)) & 0xFFFF;
    // Bit 0 is set when the enemy is left of the target and bit 1 when it is above. At (100, 50)
    // with the target at (160, 150) the index is 3, and the ROM table turns it into the first
    // diagonal code.
    const uint32_t q = ((dx & 0x8000) ? 1 : 0) + ((dy & 0x8000) ? 2 : 0);
    r->d[0] = q;
    zq_set_low16(&r->d[1], dy);
    set(fm, e, LARGE_DIRECTION, rd8(fm, GM_LARGE_QUADRANT_CODES + q));
    return 0;
}

bool large_state_2_bails(native_mem_t* fm, uint32_t e) {
    const uint32_t sub = get(fm, e, LARGE_SUB_2);
    // The diagonal code matters only in sub-state 0, where it indexes the facing and script
    // tables. State 2 asks this before it writes anything.
    return sub > 2 || (sub == 0 && get(fm, e, LARGE_DIRECTION) > 3);
}

int32_t large_state_2(native_mem_t* fm, native_regs_t* r, large_methods_t known) {
    constexpr uint32_t OWN = GM_LARGE_STATE_2;
    const uint32_t e = r->a[6];
    if (large_state_2_bails(fm, e)) return -1;
    // This routine moves the enemy only in sub-state 0, so it holds its place during the burst and
    // the fan.
    if (get(fm, e, LARGE_SUB_2) == 0) {
        r->d[0] = get(fm, e, LARGE_DIRECTION);
        bool turned = false;
        const uint32_t code = turned_diagonal(fm, e, r->d[0], &turned);
        set(fm, e, LARGE_DIRECTION, code);
        if (!turned) zq_set_low8(&r->d[2], r->d[2] + 1);

        // D5 is borrowed for this frame's speed, so the base speed it carries is saved here and
        // popped once the position and facing are written. Without that, the additions would pile
        // up from frame to frame.
        zq_push32(fm, r, r->d[5]);
        const uint32_t hp = get(fm, e, LARGE_HIT_POINTS);
        // Each pair of hit point values shares one long: 40 and 41 both read entry 20.
        uint32_t s = rd32(fm, GM_LARGE_BONUS_SPEEDS + 4 * (hp >> 1)) + r->d[5];
        uint32_t flags2 = get(fm, e, ACT_FLAGS2);
        if (flags2 & LARGE_F2_FASTER) s += BONUS_SPEED;
        if ((flags2 & LARGE_F2_BONUS_USED) == 0) {
            bool bonus = true;
            // Contacts are counted by frames with a contact bit set. The first leaves the bonus in
            // force; the second sets the flag and already loses it for this frame's move.
            if (get(fm, e, SPR_MISC) & 3) {
                byte_add(fm, e, LARGE_CONTACTS, 1);
                // The bonus lasts until the second wall.
                if (static_cast<int8_t>(get(fm, e, LARGE_CONTACTS)) > 1) {
                    flags2 |= LARGE_F2_BONUS_USED;
                    set(fm, e, ACT_FLAGS2, flags2);
                    bonus = false;
                }
            }
            if (bonus) s += BONUS_SPEED;
        }
        r->d[5] = s;
        const uint32_t x = get(fm, e, SPR_X), y = get(fm, e, SPR_Y);
        const bool leftward = code == 1 || code == 2, downward = code >= 2;
        set(fm, e, SPR_X, leftward ? x - s : x + s);
        set(fm, e, SPR_Y, downward ? y + s : y - s);
        r->d[0] = code;
        const uint32_t facing = get(fm, e, SPR_FACING) & ~1u;
        set(fm, e, SPR_FACING, facing | (rd16(fm, GM_LARGE_FACE_LEFT + 2 * code) != 0 ? 1 : 0));
        r->d[5] = zq_pop32(fm, r);

        uint32_t script = GM_LARGE_SCRIPT_DIAGONAL;
        if (rd16s(fm, GM_LARGE_HP_QUARTER) <= static_cast<int16_t>(hp)) {
            r->a[0] = GM_LARGE_SCRIPT_CHOICE;
            script =
                rd8(fm, GM_LARGE_SCRIPT_CHOICE + code) == 0 ? GM_LARGE_SCRIPT_SETTLE : GM_LARGE_SCRIPT_ALT;
        }
        // Restarting only on a change lets the animation advance; doing it every frame would hold
        // it on its first step.
        if (get(fm, e, ACT_ANIM_SCRIPT) != script) large_start_script(fm, e, script);
    }
    const uint32_t sub = get(fm, e, LARGE_SUB_2);
    r->d[0] = sub;
    if (sub == 0) {
        // A close player holds the countdown where it is, though the enemy has already moved this
        // frame. D0 reports the answer, 0 for close and all ones for not.
        if (player_close(fm, e)) {
            r->d[0] = 0;
            return 0;
        }
        r->d[0] = 0xFFFFFFFF;
        const uint32_t step = (get(fm, e, ACT_FLAGS2) & LARGE_F2_FASTER) ? 2 : 1;
        const uint32_t left = (get(fm, e, LARGE_COUNTDOWN) - step) & 0xFFFF;
        set(fm, e, LARGE_COUNTDOWN, left);
        // The countdown ends on passing 0, which also covers the step of 2: from 4 it takes five
        // frames by ones, and three by twos as 2, 0 and -2.
        if (left & 0x8000) {
            set(fm, e, LARGE_COUNTDOWN, get(fm, e, ACT_PERIOD_B));
            wr8(fm, GM_LARGE_BURST_TIMER, STATE_2_BURST_FRAMES);
            byte_add(fm, e, LARGE_SUB_2, 1);
        }
        return 0;
    }
    if (sub == 1) {
        const uint32_t n = (rd8(fm, GM_LARGE_BURST_TIMER) - 1) & 0xFF;
        wr8(fm, GM_LARGE_BURST_TIMER, n);
        if ((n & 0x80) == 0) {
            zq_set_low8(&r->d[0], n & 0xF0);
            if ((n & 0x0F) == 0) return large_method(fm, r, OWN, GM_LARGE_METHOD_BURST, known);
            return 0;
        }
        wr8(fm, GM_LARGE_BURST_TIMER, STATE_2_BURST_FRAMES);
        byte_add(fm, e, LARGE_SUB_2, 1);
        return 0;
    }
    r->a[0] = get(fm, e, ACT_TARGET);
    const uint32_t flags2 = get(fm, e, ACT_FLAGS2);
    bool fan = false;
    // The one-player flag is tested first and decides alone: bit 7 of the target's SPR_MISC then
    // holds the fan back. With two players it always goes out, and with neither flag it does not.
    if (flags2 & LARGE_F2_ONE_PLAYER) {
        fan = (get(fm, r->a[0], SPR_MISC) & 0x80) == 0;
    } else {
        fan = (flags2 & LARGE_F2_TWO_PLAYERS) != 0;
    }
    // The sub-state returns to 0 only after the call, so a bail leaves it at 2.
    if (fan && large_method(fm, r, OWN, GM_LARGE_METHOD_FAN, known) < 0) return -1;
    set(fm, e, LARGE_SUB_2, 0);
    return 0;
}
