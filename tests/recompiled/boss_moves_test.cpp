// The boss's movement: the set-up of pattern, facing and velocity, the walking step with its drop
// check, turn and step limit, the climb and the aim, and the walking state's entry.
#include "boss_support.h"

using namespace bossfix;

namespace {

// The speeds differ so that a velocity shows which set's speed was read: with factor 0x10 the
// first gives 0x10 * 0x100 * 4 = 0x4000, the second 0x6000.
constexpr uint32_t SPEED0 = 0x100, SPEED1 = 0x180;

// Scripts lie 16 bytes apart, so the address found in the boss record tells which table index was
// used: 0x0C0050 can only be index 5.
uint32_t pattern_of(uint32_t index) {
    return 0x0C0000 + 0x10 * index;
}

// Patterns, speeds and step limits of both pattern sets; factors (0x10, -0x20) for every direction
// but 192, which has (0x20, 0).
void movement(Machine& m, uint32_t limit = 100) {
    // Filled well past index 7, the highest a case expects, so that a wrong index up to 31 shows
    // as a different script address.
    for (uint32_t i = 0; i < 32; i++) m.rom32(GM_ROM_BOSS_PATTERNS + 4 * i, pattern_of(i));
    m.rom_words(GM_ROM_BOSS_SPEEDS, {SPEED0, SPEED1});
    m.rom_words(GM_ROM_BOSS_STEP_LIMITS, {limit, limit});
    for (uint32_t d = 0; d < 256; d++) velocity_factors(m, d, 0x10, 0xFFFFFFE0);
    // Has to follow the loop, which writes direction 192 as well. The separate factors make a
    // heading reversed from 64 to 192 visible in the velocity.
    velocity_factors(m, 192, 0x20, 0);
}

// The expected index is 4 * set + mode once both are masked: set 9 and mode 5 act as set 1 and
// mode 1, giving 4 + 1 = 5 and the second speed. Facing uses bit 0 alone, set for right and
// cleared for left, so 0xC1 becomes 0xC0 with its upper bits kept. The directions on either side
// of 64 and 192 pin the borders of the left half.
TEST(BossMovementSetup, Cases) {
    struct Case {
        const char* name;
        uint32_t set, mode, dir, facing, facing_after, index, speed;
    };
    const Case cases[] = {
        {"direction 64 faces left", 0, 0, 64, 0xC1, 0xC0, 0, SPEED0},
        {"direction 63 faces right", 0, 1, 63, 0x40, 0x41, 1, SPEED0},
        {"direction 192 faces right", 1, 0, 192, 0x00, 0x01, 4, SPEED1},
        {"direction 191 faces left", 1, 3, 191, 0x01, 0x00, 7, SPEED1},
        {"set 9 takes the bits the tables use", 9, 5, 0, 0x00, 0x01, 5, SPEED1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        fight(m);
        movement(m);
        m.ram8(GM_BOSS_PATTERN_SET, c.set);
        m.ram8(GM_BOSS_MOVE_MODE, c.mode);
        m.ram8(GM_BOSS_DIRECTION, c.dir);
        m.ram8(field_addr(BOSS, SPR_FACING), c.facing);
        m.ram16(field_addr(BOSS, ACT_ANIM_DELAY), 9);
        // The filler shows how much of each register is written: D1 keeps its upper 0xEEEE above
        // the speed word, while D0 ends with the script address's high word above the direction.
        m.regs.d[0] = m.regs.d[1] = 0xEEEEEEEE;
        ASSERT_EQ(m.call(Zq_0B8EC8, 0x0B8EC8), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, (pattern_of(c.index) & 0xFFFF0000) | c.dir));
        EXPECT_TRUE(m.reg(D1, 0xEEEE0000 | c.speed));
        EXPECT_TRUE(m.ram32_is(field_addr(BOSS, ACT_ANIM_SCRIPT), pattern_of(c.index)));
        EXPECT_TRUE(m.ram32_is(field_addr(BOSS, ACT_ANIM_CURSOR), pattern_of(c.index)));
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, ACT_ANIM_DELAY), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_FACING), c.facing_after));
        // The expected velocity is factor * speed * 4 in 16.16 pixels. For direction 192 at the
        // second speed that is 0x20 * 0x180 * 4 = 0xC000, three quarters of a pixel. The negative
        // factor relies on 32-bit wrap: 0xFFFFFFE0 * 0x400 = 0xFFFF8000, half a pixel up.
        const uint32_t fx = c.dir == 192 ? 0x20 : 0x10, fy = c.dir == 192 ? 0 : 0xFFFFFFE0;
        EXPECT_TRUE(m.ram32_is(field_addr(BOSS, BOSS_VX), fx * c.speed * 4));
        EXPECT_TRUE(m.ram32_is(field_addr(BOSS, BOSS_VY), fy * c.speed * 4));
        // What the routine leaves in the stack area below its entry pointer is part of the
        // expected result, so this long must match too.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 16, 0x0B8F32));
        EXPECT_TRUE(m.changed_only({{BOSS, ACTOR_SIZE}, {m.entry.a[7] - 64, 64}}));
    }
}

// Sets up a boss in the walking state, heading 64, at 1.5 pixels a frame. The velocity is written
// directly and does not agree with the ROM tables, so a test can tell a step with the old velocity
// from one that ran the set-up again. Callers change single fields afterwards, since fight and
// place would overwrite them.
void walker(Machine& m, uint32_t bx, uint32_t by, uint32_t tx, uint32_t ty, uint32_t limit = 100) {
    fight(m);
    movement(m, limit);
    place(m, BOSS, bx, by);
    place(m, P1, tx, ty);
    m.ram32(field_addr(BOSS, BOSS_VX), 0x00018000);
    m.ram8(GM_BOSS_DIRECTION, 64);
    m.ram32(SLOT, BOSS_STATE_WALK);
}

// A drop needs the target at most 47 pixels away sideways, more than 8 pixels below and at a y
// under 224. From y 91 to 100 is 9 pixels and passes; from 92 it is 8 and fails. The D0 of a drop
// is the sideways distance without its sign, 47 from either side.
TEST(BossWalk, DropCheck) {
    struct Case {
        const char* name;
        uint32_t bx, by, tx, ty;
        bool drop;
        uint32_t d0;
    };
    const Case cases[] = {
        {"47 pixels to the left", 147, 91, 100, 100, true, 47},
        {"48 pixels to the left", 148, 91, 100, 100, false, 0},
        {"47 pixels to the right", 100, 91, 147, 100, true, 47},
        {"8 pixels above the target is not enough", 100, 92, 100, 100, false, 0},
        {"target at 223", 100, 0, 100, 223, true, 0},
        {"target at 224 or more is not checked", 100, 0, 100, 224, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walker(m, c.bx, c.by, c.tx, c.ty);
        m.ram8(GM_BOSS_COLOUR, 99);
        ASSERT_EQ(m.call(Zq_0B8F62, 0x0B8F62), 0);
        EXPECT_TRUE(m.returned());
        if (c.drop) {
            EXPECT_TRUE(m.reg(D0, c.d0));
            EXPECT_TRUE(m.ram32_is(SLOT, BOSS_STATE_ATTACK));
            EXPECT_TRUE(m.ram32_is(GM_BOSS_NEXT_STATE, BOSS_STATE_DROP_START));
            EXPECT_TRUE(m.ram32_is(field_addr(BOSS, ACT_ANIM_SCRIPT), BOSS_SCRIPT_ATTACK));
            EXPECT_TRUE(m.ram32_is(field_addr(BOSS, ACT_ANIM_CURSOR), BOSS_SCRIPT_ATTACK));
            EXPECT_TRUE(m.ram8_is(GM_BOSS_SAVED_COLOUR, 99));
            // The x and the step count are unchanged, so the drop check comes before the step and
            // replaces it for that frame.
            EXPECT_TRUE(m.ram16_is(field_addr(BOSS, SPR_X_INT), c.bx));
            EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_COUNTER), 0));
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0B9230));
        } else {
            EXPECT_TRUE(m.ram32_is(SLOT, BOSS_STATE_WALK));
            // No drop, so the step adds the preset velocity: from 148 the boss gets to 149.5, and
            // the step count goes from 0 to 1.
            EXPECT_TRUE(m.ram32_is(field_addr(BOSS, SPR_X), ((c.bx << 16) + 0x18000)));
            EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_COUNTER), 1));
            EXPECT_TRUE(m.reg(D0, 0x00010001));
            EXPECT_TRUE(m.reg(D1, 100));
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0B8E3A));
        }
        EXPECT_TRUE(m.reg(A1, P1));
        EXPECT_TRUE(m.changed_only(fight_ranges(m)));
    }
    // The attack pattern's first frame when the pattern has ended already is not built here.
    Machine m;
    // Straight above the target by 100 pixels, so the drop is certain and the script-end status
    // alone makes the call return -1.
    walker(m, 100, 0, 100, 100);
    m.ram8(field_addr(BOSS, SPR_STATUS), SPR_STATUS_SCRIPT_END);
    EXPECT_EQ(m.call(Zq_0B8F62, 0x0B8F62), -1);
}

// A turn request reverses the heading and recomputes pattern, facing and velocity before the step.
TEST(BossWalk, Turn) {
    Machine m;
    // A target y of 300 is outside the drop check, so the call gets as far as the turn. Adding
    // half a circle to heading 64 gives 192.
    walker(m, 100, 100, 0, 300);
    m.ram8(field_addr(BOSS, SPR_MISC), BOSS_MISC_TURN);
    ASSERT_EQ(m.call(Zq_0B8F62, 0x0B8F62), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram8_is(GM_BOSS_DIRECTION, 192));
    EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_FACING), 0x01));
    EXPECT_TRUE(m.ram32_is(field_addr(BOSS, BOSS_VX), 0x20 * SPEED0 * 4));
    EXPECT_TRUE(m.ram32_is(field_addr(BOSS, BOSS_VY), 0));
    // The position moves by the new velocity, 0x20 * 0x100 * 4 = 0x8000, to 100.5. With the preset
    // velocity it would be 101.5.
    EXPECT_TRUE(m.ram32_is(field_addr(BOSS, SPR_X), (100u << 16) + 0x20 * SPEED0 * 4));
    EXPECT_TRUE(m.ram32_is(field_addr(BOSS, ACT_ANIM_SCRIPT), pattern_of(0)));
    EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0B8E3A));
}

// The step is counted first and then compared: 3 becomes 4 and stays under 5, while 4 becomes 5
// and reaches it, as does anything above. At the limit the boss climbs only if x is at most 80 or
// at least 240 and a targetable target is above it; otherwise it aims. A target on the same level
// returns -1, and the checks after the call are then skipped.
TEST(BossWalk, StepLimit) {
    struct Case {
        const char* name;
        uint32_t bx, tx, ty, target_misc, count, limit;
        int32_t rc;
        uint32_t slot;
    };
    const Case cases[] = {
        {"below the limit", 80, 100, 50, 0, 3, 5, 0, BOSS_STATE_WALK},
        {"at the limit at x 80: climb", 80, 100, 50, 0, 4, 5, 0, BOSS_STATE_CLIMB},
        {"at x 240: climb", 240, 100, 50, 0, 4, 5, 0, BOSS_STATE_CLIMB},
        {"at x 81: aim", 81, 100, 50, 0, 4, 5, 0, BOSS_STATE_AIM},
        {"at x 239: aim", 239, 100, 50, 0, 4, 5, 0, BOSS_STATE_AIM},
        {"target below: aim", 80, 100, 101, 0, 4, 5, 0, BOSS_STATE_AIM},
        {"target not targetable: aim", 80, 100, 50, 0x80, 4, 5, 0, BOSS_STATE_AIM},
        {"level with the target the climb is not built", 80, 100, 100, 0, 4, 5, -1, 0},
        {"above the limit", 81, 100, 50, 0, 7, 5, 0, BOSS_STATE_AIM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walker(m, c.bx, 100, c.tx, c.ty, c.limit);
        // Without velocity the step leaves x at the case's value; 1.5 pixels would carry 80 past
        // the border being tested.
        m.ram32(field_addr(BOSS, BOSS_VX), 0);
        m.ram16(field_addr(BOSS, BOSS_COUNTER), c.count);
        m.ram8(field_addr(P1, SPR_MISC), c.target_misc);
        // Set beforehand so that the aim branch can show the flag being cleared together with the
        // change of script.
        m.ram8(field_addr(BOSS, SPR_STATUS), SPR_STATUS_SCRIPT_END);
        m.ram8(field_addr(BOSS, SPR_FACING), 0x01);
        m.ram16(GM_RANK_LEVEL, 33);
        // Rank level 33 selects the second word, so the aim must store 0x701 and not 0x700.
        m.rom_words(GM_ROM_BOSS_RANK_WORDS, {0x700, 0x701});
        direction_always(m, 0x37);
        ASSERT_EQ(m.call(Zq_0B8F62, 0x0B8F62), c.rc);
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(SLOT, c.slot));
        if (c.slot == BOSS_STATE_CLIMB) {
            EXPECT_TRUE(m.ram8_is(GM_BOSS_MOVE_MODE, 1));
            EXPECT_TRUE(m.ram32_is(field_addr(BOSS, ACT_ANIM_SCRIPT), pattern_of(1)));
            // The climb already moves in the frame that starts it, by -0x20 * 0x100 * 4 = -0x8000,
            // from 100 to 99.5. The low word of D0 is the target's y minus the boss's, 50 - 100 =
            // -50 = 0xFFCE.
            EXPECT_TRUE(m.ram32_is(field_addr(BOSS, SPR_Y), (100u << 16) - 0x8000));
            EXPECT_EQ(m.regs.d[0] & 0xFFFF, 0xFFCEu);
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0B8E3A));
        } else if (c.slot == BOSS_STATE_AIM) {
            EXPECT_TRUE(m.ram32_is(GM_BOSS_NEXT_STATE, BOSS_STATE_WALK_ENTER));
            EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_STATUS), 0));
            // The aim reuses the step counter as two separate bytes: a frame count in the high one
            // and the direction to the target in the low one, here the forced 0x37.
            EXPECT_TRUE(m.ram8_is(field_addr(BOSS, BOSS_COUNTER), 23));
            EXPECT_TRUE(m.ram8_is(field_addr(BOSS, BOSS_COUNTER_LO), 0x37));
            EXPECT_TRUE(m.ram16_is(GM_BOSS_RANK_PARAM, 0x701));
            // The aim turns the boss towards its target, whatever the heading: from 81 to a target
            // at 100 it faces right, from 239 left.
            EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_FACING), c.bx < c.tx ? 0x01 : 0x00));
            EXPECT_TRUE(m.ram32_is(field_addr(BOSS, ACT_ANIM_SCRIPT), BOSS_SCRIPT_AIM));
            EXPECT_TRUE(m.reg(D0, 100));
            EXPECT_TRUE(m.reg(A0, P1));
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0B90FE));
        } else {
            EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_COUNTER), c.count + 1));
        }
        EXPECT_TRUE(m.changed_only(fight_ranges(m)));
    }
}

// Without a target the aim's frame counter is the step count's high byte: 0 is not built.
TEST(BossWalk, AimWithoutTarget) {
    // The limit is count + 1, so the first step reaches it. 4 becomes 5 with high byte 0 and is
    // refused; 0x104 becomes 0x105, whose high byte 1 is counted down to 0 in the same call,
    // leaving 0x0005.
    for (uint32_t count : {4u, 0x104u}) {
        SCOPED_TRACE(count);
        Machine m;
        walker(m, 160, 100, 0, 0, count + 1);
        m.ram8(GM_PLAYER_STATE, 0);
        m.ram8(GM_PLAYER_STATE + 1, 0);
        m.ram32(GM_TARGET_ACTOR, GM_TARGET_NONE);
        m.ram16(field_addr(BOSS, BOSS_COUNTER), count);
        const int32_t rc = m.call(Zq_0B8F62, 0x0B8F62);
        ASSERT_EQ(rc, count < 0x100 ? -1 : 0);
        if (rc < 0) continue;
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_COUNTER), 0x0005));
        EXPECT_TRUE(m.ram32_is(SLOT, BOSS_STATE_AIM));
        EXPECT_TRUE(m.reg(A0, GM_TARGET_NONE));
    }
}

TEST(BossWalk, PhaseHitBails) {
    // The walking step, the climb and the walking entry must all give up with -1 once the
    // phase-hit flag is set.
    for (native_routine_fn fn : {Zq_0B8F62, Zq_0B9028, Zq_0B8DEE}) {
        Machine m;
        walker(m, 160, 100, 0, 300);
        m.ram8(GM_BOSS_FLAGS, BOSS_FLAG_PHASE_HIT);
        EXPECT_EQ(m.call(fn, 0x0B8F62), -1);
    }
}

// The entry resets the boss and runs the first walking step in the same call, so the cleared count
// reads 1 afterwards. That is also why a limit of 1 is reached at once and refused.
TEST(BossWalkEnter, Cases) {
    struct Case {
        const char* name;
        uint32_t limit, misc;
        int32_t rc;
    };
    const Case cases[] = {
        {"first step", 2, 0x83, 0},
        {"the step limit at once is not built", 1, 0x80, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walker(m, 160, 100, 0, 300, c.limit);
        // The fields start with values the entry must change: 0xFF loses bit 0 in one byte and bit
        // 4 in the status, the old count 0x0505 has to vanish, and mode 1 would select pattern 1
        // if it were not cleared before the set-up.
        m.ram8(field_addr(BOSS, BOSS_BYTE_114), 0xFF);
        m.ram8(field_addr(BOSS, SPR_MISC), c.misc);
        m.ram8(field_addr(BOSS, SPR_STATUS), 0xFF);
        m.ram16(field_addr(BOSS, BOSS_COUNTER), 0x0505);
        m.ram16(field_addr(BOSS, BOSS_FLASH), 3);
        m.ram8(GM_BOSS_MOVE_MODE, 1);
        m.ram8(GM_BOSS_COLOUR, 152);
        m.ram32(SLOT, 0);
        ASSERT_EQ(m.call(Zq_0B8DEE, 0x0B8DEE), c.rc);
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(BOSS, BOSS_BYTE_114), 0xFE));
        EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_MISC), 0x03)); // bit 1, the turn request, stays
        EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_STATUS), 0xEF));
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, ACT_MOVE_KIND), 6));
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_FLASH), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_COLOUR), 152));
        EXPECT_TRUE(m.ram8_is(GM_BOSS_MOVE_MODE, 0));
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_COUNTER), 1));
        EXPECT_TRUE(m.ram32_is(SLOT, BOSS_STATE_WALK));
        // The turn request reversed the heading of the set-up.
        EXPECT_TRUE(m.ram8_is(GM_BOSS_DIRECTION, 192));
        EXPECT_TRUE(m.ram32_is(field_addr(BOSS, ACT_ANIM_SCRIPT), pattern_of(0)));
        EXPECT_TRUE(m.changed_only(fight_ranges(m)));
    }
}

// The climb goes on while target and boss are at least 8 pixels apart in y, in either direction; 7
// counts as level. The distance decides only whether to go on: the boss moves up half a pixel even
// with the target 8 below. Level, the stop bit or no target returns it to walking.
TEST(BossClimb, Cases) {
    struct Case {
        const char* name;
        uint32_t status, ty;
        bool target, climbs;
    };
    const Case cases[] = {
        {"target 8 below", 0, 108, true, true},
        {"target 8 above", 0, 92, true, true},
        {"target 7 below: level", 0, 107, true, false},
        {"target level", 0, 100, true, false},
        {"stop bit", 1, 50, true, false},
        {"no target", 0, 50, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        walker(m, 160, 100, 0, c.ty, 50);
        m.ram8(field_addr(BOSS, SPR_STATUS), c.status);
        m.ram8(GM_BOSS_MOVE_MODE, 1);
        m.ram32(SLOT, BOSS_STATE_CLIMB);
        if (!c.target) {
            m.ram8(GM_PLAYER_STATE, 0);
            m.ram8(GM_PLAYER_STATE + 1, 0);
            m.ram32(GM_TARGET_ACTOR, GM_TARGET_NONE);
        }
        ASSERT_EQ(m.call(Zq_0B9028, 0x0B9028), 0);
        EXPECT_TRUE(m.returned());
        if (c.climbs) {
            EXPECT_TRUE(m.ram32_is(field_addr(BOSS, SPR_Y), (100u << 16) - 0x8000));
            EXPECT_TRUE(m.ram32_is(SLOT, BOSS_STATE_CLIMB));
            EXPECT_TRUE(m.reg(D0, (c.ty - 100) & 0xFFFF));
            EXPECT_TRUE(m.ram8_is(GM_BOSS_MOVE_MODE, 1));
        } else {
            EXPECT_TRUE(m.ram32_is(field_addr(BOSS, SPR_Y), 100u << 16));
            // Leaving the climb runs the walking entry and its first step in the same call, hence
            // mode 0 and a count of 1, with y untouched.
            EXPECT_TRUE(m.ram32_is(SLOT, BOSS_STATE_WALK));
            EXPECT_TRUE(m.ram8_is(GM_BOSS_MOVE_MODE, 0));
            EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_COUNTER), 1));
        }
        EXPECT_TRUE(m.changed_only(fight_ranges(m)));
    }
    // Walking again from the climb: a turn request or the step limit is not built there.
    for (uint32_t limit : {50u, 1u}) {
        Machine m;
        // Level with the target, so the climb ends at once and walking resumes within the call.
        walker(m, 160, 100, 0, 100, limit);
        if (limit == 50) m.ram8(field_addr(BOSS, SPR_MISC), BOSS_MISC_TURN);
        EXPECT_EQ(m.call(Zq_0B9028, 0x0B9028), -1);
    }
}

} // namespace
