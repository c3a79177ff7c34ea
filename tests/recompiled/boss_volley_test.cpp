// The boss's jump and shot volley: the jump start and fall, the landing into the volley state, the
// volley method with its shots and flashes, the shots' own steps and the falling pieces.
#include "boss_support.h"
#include "plorb_support.h"

using namespace bossfix;

namespace {

// Start position of the boss; shots and flashes are expected at fixed offsets from it.
constexpr uint32_t BX = 160, BY = 100;
// The delay step that a new shot starts in. The volley receives it as an argument and stores it at
// offset 52 of the shot.
constexpr uint32_t SHOT_ROUTINE = 0x0B9D08;
// The pool allocator takes the highest free record first.
constexpr uint32_t SHOT_42 = GM_SHOT_POOL + 42 * OBJECT_SIZE;

// The stored next state is a marker: when a volley ends, the slot must hold exactly this value.
void jumper(Machine& m) {
    fight(m);
    place(m, BOSS, BX, BY);
    m.ram32(GM_BOSS_NEXT_STATE, BOSS_STATE_JUMP_NEXT);
}

// Adds what a volley may touch beyond the fight itself: the shot pool, the first eight effect
// records, the effect counter and the last sound. A write elsewhere fails the test.
std::vector<ram_range_t> volley_ranges(const Machine& m) {
    return fight_ranges(m, {{GM_SHOT_POOL, 44 * OBJECT_SIZE},
                            {GM_EFFECT_POOL, 8 * OBJECT_SIZE},
                            {GM_EFFECT_COUNTER, 2},
                            {GM_LAST_SOUND, 2}});
}

// The start also runs the first fall step. A launch velocity of -2 pixels gains 0x1000 and becomes
// 0xFFFE1000, or -1.9375, which takes y from 100 to 98.0625 = 0x00621000. Status 0x02 becomes
// 0x42, so bit 6 is added and the rest kept.
TEST(BossJump, Start) {
    struct Case {
        uint32_t y;
        int32_t rc;
    };
    // A y word of -32768 is passed on the first step (it wraps below): landing is not built there.
    for (const Case& c : {Case{BY, 0}, Case{0x8000, -1}}) {
        SCOPED_TRACE(c.y);
        Machine m;
        jumper(m);
        m.ram16(field_addr(BOSS, SPR_Y_INT), c.y);
        m.ram8(field_addr(BOSS, SPR_STATUS), 0x02);
        // Cleared after jumper has set it, so that the check below proves the start itself writes
        // the next state.
        m.ram32(GM_BOSS_NEXT_STATE, 0);
        ASSERT_EQ(m.call(Zq_0B946E, 0x0B946E), c.rc);
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(GM_BOSS_NEXT_STATE, BOSS_STATE_JUMP_NEXT));
        EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_STATUS), 0x42));
        EXPECT_TRUE(m.ram32_is(field_addr(BOSS, ACT_ANIM_SCRIPT), BOSS_SCRIPT_JUMP));
        // During a jump the high word of this field is no sideways speed: it keeps the y the boss
        // left from, and the fall compares against it to find the landing.
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_VX), BY));
        EXPECT_TRUE(m.ram32_is(field_addr(BOSS, BOSS_VY), 0xFFFE1000));
        EXPECT_TRUE(m.ram32_is(field_addr(BOSS, SPR_Y), 0x00621000));
        EXPECT_TRUE(m.ram32_is(SLOT, BOSS_STATE_JUMP_FALL));
        EXPECT_EQ(m.regs.d[0] & 0xFFFF, 0x62u);
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0B9436));
        EXPECT_TRUE(m.changed_only(fight_ranges(m)));
    }
}

// Each fall step adds 0x1000 to the velocity and then the velocity to y: 0x10000 becomes 0x11000,
// and 150 becomes 151.0625. Landing passes straight into the volley state in the same call. That
// state counts 659 down to 658, unless a player who can't be targeted ends it first, which leaves
// 659 and moves on to the stored next state.
TEST(BossJump, FallAndLanding) {
    struct Case {
        const char* name;
        uint32_t y, vy;
        bool player_2_untargetable;
        uint32_t slot, counter;
    };
    const Case cases[] = {
        {"in the air", 150, 0x00010000, false, BOSS_STATE_JUMP_FALL, 7},
        {"landing, nobody to aim at", 200, 0x00010000, false, BOSS_STATE_VOLLEY, 658},
        {"landing, a player not targetable", 200, 0x00010000, true, BOSS_STATE_JUMP_NEXT, 659},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        jumper(m);
        if (c.player_2_untargetable) m.ram8(field_addr(P2, SPR_MISC), 0x80);
        m.ram16(field_addr(BOSS, SPR_Y_INT), c.y);
        // The landing height. From 200 the step reaches 201.0625 and lands; from 150 it stays in
        // the air.
        m.ram16(field_addr(BOSS, BOSS_VX), 200);
        m.ram32(field_addr(BOSS, BOSS_VY), c.vy);
        m.ram16(field_addr(BOSS, BOSS_COUNTER), 7);
        m.ram8(field_addr(BOSS, SPR_STATUS), 0x40);
        m.ram16(GM_BOSS_WORD_EE34, 9);
        m.ram8(GM_HP_BAR_STATE, 0);
        m.ram8(GM_HP_BAR_TIMER, 5);
        m.ram32(SLOT, BOSS_STATE_JUMP_FALL);
        ASSERT_EQ(m.call(Zq_0B9432, 0x0B9432), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(field_addr(BOSS, BOSS_VY), 0x00011000));
        // Holds after a landing too: y is left where the step put it and not set back to the
        // landing height.
        EXPECT_TRUE(m.ram32_is(field_addr(BOSS, SPR_Y), ((c.y + 1) << 16) + 0x1000));
        EXPECT_TRUE(m.ram32_is(SLOT, c.slot));
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_COUNTER), c.counter));
        const bool landed = c.y == 200;
        EXPECT_TRUE(m.ram8_is(field_addr(BOSS, SPR_STATUS), landed ? 0 : 0x40));
        EXPECT_TRUE(m.ram16_is(GM_BOSS_WORD_EE34, landed ? 0 : 9));
        if (landed) {
            EXPECT_TRUE(m.ram32_is(GM_BOSS_SHOT_VY, 0x10000));
            EXPECT_TRUE(m.ram32_is(field_addr(BOSS, ACT_ANIM_SCRIPT), BOSS_SCRIPT_VOLLEY));
        }
        // The per-frame work runs a second time in the volley state's first frame.
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_TIMER, c.counter == 658 ? 3 : 4));
        EXPECT_TRUE(m.changed_only(fight_ranges(m)));
    }
}

// A volley of four shots aimed along direction d at speed 0x200 with factors (0x30, 0x40).
void aimed(Machine& m, uint32_t d) {
    direction_always(m, d);
    m.rom16(0x0B9CC6 + 2 * (d >> 3), 0x200);
    velocity_factors(m, d, 0x30, 0x40);
    m.rom_words(0x0B9CBE, {0x0A00, 0x0A01, 0x0A02, 0x0A03});
    m.rom_bytes(0x0B9B4E, {1, 4, 7, 10});
    place(m, P1, 50, 60);
}

// The arguments are a word and four longs: the class number 73 that each shot keeps at offset 20,
// y and x in 16.16, the shots' first routine, and the boss record.
int32_t volley(Machine& m) {
    return m.call(Zq_0B9B54, 0x0B9B54, {W(73), L(BY << 16), L(BX << 16), L(SHOT_ROUTINE), L(BOSS)});
}

// Both cases use the same factors, so the vertical velocity alone tells them apart: an aim of 0x80
// or more has it replaced by 0, while the horizontal 0x18000 stays.
TEST(BossVolley, Shots) {
    struct Case {
        const char* name;
        uint32_t d;
        uint32_t vy;
    };
    const Case cases[] = {{"aimed downward", 0x37, 0x40 * 0x200 * 4},
                          {"aim of 128 or more flies level", 0x80, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        jumper(m);
        aimed(m, c.d);
        for (uint32_t i = 38; i < 44; i++) m.ram8(GM_SHOT_POOL + OBJECT_SIZE * i + 48, 0xAA); // kept bytes
        m.ram8(GM_SHOT_POOL + 38 * OBJECT_SIZE, 0x80); // record 38 in use
        // Distinct values make a lost or swapped register visible. D2 is left out of the kept list
        // because it returns the vertical velocity, and A1 because it returns the target.
        m.regs.d[0] = 0xD0, m.regs.d[1] = 0xD1, m.regs.d[7] = 0xD7;
        m.regs.a[0] = 0xA0, m.regs.a[3] = 0xA3;
        ASSERT_EQ(volley(m), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D7, A0, A3, A6}));
        EXPECT_TRUE(m.reg(D2, c.vy));
        EXPECT_TRUE(m.reg(A1, P1));
        EXPECT_TRUE(m.ram32_is(GM_BOSS_SHOT_VX, 0x30 * 0x200 * 4));
        EXPECT_TRUE(m.ram32_is(GM_BOSS_SHOT_VY, c.vy));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 86));
        // k = 3 takes record 42, then 41, 40 and (38 being in use) 39.
        const uint32_t recs[] = {GM_SHOT_POOL + 39 * OBJECT_SIZE, GM_SHOT_POOL + 40 * OBJECT_SIZE,
                                 GM_SHOT_POOL + 41 * OBJECT_SIZE, SHOT_42};
        for (uint32_t k = 0; k < 4; k++) {
            SCOPED_TRACE(k);
            const uint32_t s = recs[k];
            EXPECT_TRUE(m.ram32_is(s, 0x8C004040));
            EXPECT_TRUE(m.ram16_is(field_addr(s, SPR_SPRITE), 0x0A00 + k));
            EXPECT_TRUE(m.ram32_is(field_addr(s, SPR_X), BX << 16));
            // Shots appear 8 pixels above the boss's y, at 92. Each flash sits another 8 higher,
            // at 84, with a depth one less than its shot's, 0xFDFF against 0xFE00.
            EXPECT_TRUE(m.ram32_is(field_addr(s, SPR_Y), (BY - 8) << 16));
            EXPECT_TRUE(m.ram8_is(field_addr(s, SPR_COLOUR), 0));
            EXPECT_TRUE(m.ram16_is(field_addr(s, SPR_ATTR), 0));
            EXPECT_TRUE(m.ram16_is(field_addr(s, SPR_DEPTH), 0xFE00));
            EXPECT_TRUE(m.ram8_is(s + 20, 73));
            EXPECT_TRUE(m.ram16_is(field_addr(s, OBJ_MOVE_KIND), 0));
            EXPECT_TRUE(m.ram16_is(field_addr(s, OBJ_HITBOX), 0x6C6C));
            EXPECT_TRUE(m.ram8_is(s + 34, 7));
            EXPECT_TRUE(m.ram8_is(s + 38, 0));
            // The delays 1, 4, 7 and 10 let the four shots leave one after another although they
            // are spawned in one call.
            EXPECT_TRUE(m.ram8_is(s + 39, 1 + 3 * k));
            EXPECT_TRUE(m.ram32_is(s + 40, c.vy));
            // The vertical velocity is stored before the horizontal one, the reverse of the order
            // in the boss's own variables.
            EXPECT_TRUE(m.ram32_is(s + 44, 0x30 * 0x200 * 4));
            EXPECT_TRUE(m.ram32_is(s + 52, SHOT_ROUTINE));
            EXPECT_TRUE(m.ram8_is(s + 48, 0xAA)); // not part of a new shot
            // Its flash: the effects are taken in the order the shots are, k = 3 first.
            const uint32_t e = GM_EFFECT_POOL + OBJECT_SIZE * (3 - k);
            EXPECT_TRUE(m.ram16_is(field_addr(e, OBJ_EFFECT_CODE), 308));
            EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_X_INT), BX));
            EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_Y_INT), BY - 16));
            EXPECT_TRUE(m.ram16_is(field_addr(e, BOSS_EFFECT_WORD), 0));
            EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_DEPTH), 0xFDFF));
        }
        EXPECT_TRUE(m.changed_only(volley_ranges(m)));
    }
}

// The two cases stop at different points. Without a target the method returns before it works out
// a velocity, so both shot velocities and D2 keep their old values. With a full pool the aim is
// already done, so D2 holds 0x20000, and the carry flag reports that no record was free.
TEST(BossVolley, NothingSpawned) {
    struct Case {
        const char* name;
        bool target, pool_full;
    };
    const Case cases[] = {{"no target", false, false}, {"full shot pool", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        jumper(m);
        aimed(m, 0x37);
        if (!c.target) m.ram32(GM_TARGET_ACTOR, GM_TARGET_NONE);
        if (c.pool_full) shots_full(m);
        m.ram32(GM_BOSS_SHOT_VX, 0x1234);
        m.ram32(GM_BOSS_SHOT_VY, 0x5678);
        m.ram16(GM_LAST_SOUND, 7);
        m.regs.d[2] = 0xD2;
        ASSERT_EQ(volley(m), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 7)); // no flash without a shot
        if (c.target) {
            EXPECT_TRUE(m.cc("C"));
            EXPECT_TRUE(m.reg(D2, 0x40 * 0x200 * 4));
        } else {
            EXPECT_TRUE(m.ram32_is(GM_BOSS_SHOT_VX, 0x1234));
            EXPECT_TRUE(m.ram32_is(GM_BOSS_SHOT_VY, 0x5678));
            EXPECT_TRUE(m.reg(D2, 0xD2));
        }
        // The range starts one record before the pool because shots_full marks that record as
        // well.
        EXPECT_TRUE(m.changed_only({{GM_BOSS_SHOT_VX, 8},
                                    {GM_SHOT_POOL - OBJECT_SIZE, 45 * OBJECT_SIZE},
                                    {m.entry.a[7] - 256, 256}}));
    }
}

// Counters 64 and 0 fire, 5 does not, and each frame that is not cut short counts down by one.
// Counter 0 fires, wraps to 0xFFFF and ends the state; like the find, it returns 0 in bar state 1,
// so it does not get to the per-frame work. A class method other than 0x0B9B54 is refused.
TEST(BossVolleyState, Frames) {
    struct Case {
        const char* name;
        uint32_t counter;
        bool player_2_untargetable;
        uint32_t bar_state;
        uint32_t method_routine;
        int32_t rc;
        uint32_t slot, counter_after;
        bool fired;
    };
    const Case cases[] = {
        // A find ends the state before the per-frame work, which would bail in bar state 1.
        {"a player not targetable", 5, true, 1, 0x0B9B54, 0, BOSS_STATE_JUMP_NEXT, 5, false},
        {"between volleys", 5, false, 2, 0x0B9B54, 0, BOSS_STATE_VOLLEY, 4, false},
        {"a volley", 64, false, 2, 0x0B9B54, 0, BOSS_STATE_VOLLEY, 63, true},
        {"the last volley ends the state", 0, false, 1, 0x0B9B54, 0, BOSS_STATE_JUMP_NEXT, 0xFFFF, true},
        {"another method routine", 64, false, 2, 0x0B9C52, -1, 0, 0, false},
        // Decided before the volley's sounds: no shot is spawned.
        {"a volley in bar state 1", 64, false, 1, 0x0B9B54, -1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        jumper(m);
        aimed(m, 0x37);
        if (c.player_2_untargetable) m.ram8(field_addr(P2, SPR_MISC), 0x80);
        m.ram8(GM_TARGET_SWITCH_FLAGS, c.player_2_untargetable ? 0x01 : 0x03);
        m.ram8(GM_HP_BAR_STATE, c.bar_state);
        // Class 73 has an eight-byte table entry: the shots' first routine, then the method that
        // spawns them. The state must take both from here to fire.
        m.rom32(GM_ROM_CLASS_METHOD_TABLE + 8 * 73, SHOT_ROUTINE);
        m.rom32(GM_ROM_CLASS_METHOD_TABLE + 8 * 73 + 4, c.method_routine);
        m.ram16(field_addr(BOSS, BOSS_COUNTER), c.counter);
        m.ram32(SLOT, BOSS_STATE_VOLLEY);
        ASSERT_EQ(m.call(Zq_0B927C, 0x0B927C), c.rc);
        if (c.rc < 0) {
            // A refused frame must not have done half its work: no shot in the first record and no
            // port written.
            EXPECT_TRUE(m.ram32_is(SHOT_42 + 52, 0));
            EXPECT_TRUE(m.port_writes().empty());
            continue;
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(SLOT, c.slot));
        EXPECT_TRUE(m.ram16_is(field_addr(BOSS, BOSS_COUNTER), c.counter_after));
        // The first record to be allocated stands for the whole volley: its routine field is set
        // only if shots were made.
        EXPECT_TRUE(m.ram32_is(SHOT_42 + 52, c.fired ? SHOT_ROUTINE : 0));
        if (c.fired) {
            EXPECT_TRUE(m.ram16_is(field_addr(SHOT_42, SPR_X_INT), BX));
            EXPECT_TRUE(m.ram16_is(field_addr(SHOT_42, SPR_Y_INT), BY - 8));
        }
        EXPECT_TRUE(m.changed_only(volley_ranges(m)));
    }
}

// With no effect record free the sound is requested all the same. The shot's address moves from A3
// to A0, and A3 comes back as 0 in place of an effect record.
TEST(BossShotFlash, FullEffectPool) {
    Machine m;
    jumper(m);
    effects_full(m);
    m.regs.a[3] = SHOT_42;
    m.regs.d[1] = 90;
    ASSERT_EQ(m.call(Zq_0B9C52, 0x0B9C52), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.reg(A0, SHOT_42));
    EXPECT_TRUE(m.reg(A3, 0));
    EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 86));
    EXPECT_TRUE(m.changed_only({{GM_LAST_SOUND, 2}, {GM_EFFECT_COUNTER, 2}, {m.entry.a[7] - 256, 256}}));
    // The sound gate shut: no request, the flash's effect still tried.
    Machine q;
    jumper(q);
    q.ram8(GM_DEMO_SOUND_OFF, 1);
    q.ram16(GM_LAST_SOUND, 7);
    q.regs.a[3] = SHOT_42;
    ASSERT_EQ(q.call(Zq_0B9C52, 0x0B9C52), 0);
    EXPECT_TRUE(q.ram16_is(GM_LAST_SOUND, 7));
    EXPECT_TRUE(q.ram16_is(field_addr(GM_EFFECT_POOL, OBJ_EFFECT_CODE), 308));
    // A bail of the sound request is passed on.
    Machine b;
    jumper(b);
    plorbfix::sound_probe(b, 86);
    b.regs.a[3] = SHOT_42;
    EXPECT_EQ(b.call(Zq_0B9C52, 0x0B9C52), -1);
}

constexpr uint32_t SHOT = SHOT_42;
// Kept apart from the boss's slot: a shot's step finds its own routine slot through A4 and its
// record through A6.
constexpr uint32_t SHOT_SLOT = 0x40F900;

// Gravity adds 0x1000 before the move and the sum is capped at 0x40000: 0x4F000 would be 0x50000,
// so y goes from 100 to 104. Reaching y 215 with a bounce left turns 0x10000 into 0xFFFF0000 and
// puts y back at 214; the bounce count then falls from 0 to 0xFF, which means none are left. Shots
// are kept from x -16 to 336.
TEST(BossShot, MoveStep) {
    struct Case {
        const char* name;
        uint32_t x, y, bounces, vy;
        uint32_t y_after, vy_after, bounces_after;
        bool freed;
    };
    const Case cases[] = {
        {"in flight", 100, 100, 0, 0x00010000, 0x00651000, 0x00011000, 0, false},
        {"speed capped", 100, 100, 0, 0x0004F000, 0x00680000, 0x00040000, 0, false},
        {"at 214 no bounce", 100, 213, 0, 0x0000F000, 0x00D60000, 0x00010000, 0, false},
        {"at 215 a bounce", 100, 214, 0, 0x0000F000, 0x00D60000, 0xFFFF0000, 0xFF, false},
        {"no bounce left", 100, 214, 0xFF, 0x0000F000, 0x00D70000, 0x00010000, 0xFF, false},
        {"x -16 kept", 0xFFEF, 100, 0, 0, 0x00641000, 0x1000, 0, false},
        {"x -17 freed", 0xFFEE, 100, 0, 0, 0x00641000, 0x1000, 0, true},
        {"x 336 kept", 335, 100, 0, 0, 0x00641000, 0x1000, 0, false},
        {"x 337 freed", 336, 100, 0, 0, 0x00641000, 0x1000, 0, true},
        {"y 301 freed", 100, 300, 0xFF, 0x0000F000, 0x012D0000, 0x00010000, 0xFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram32(SHOT, 0x8C004040);
        m.ram16(field_addr(SHOT, SPR_X_INT), c.x);
        m.ram16(field_addr(SHOT, SPR_Y_INT), c.y);
        m.ram8(SHOT + 34, 7);
        m.ram8(SHOT + 38, c.bounces);
        m.ram32(SHOT + 40, c.vy);
        // One pixel to the right per step, so each x in the table is one short of the position it
        // tests: 0xFFEF is -17 and lands on -16.
        m.ram32(SHOT + 44, 0x00010000);
        m.regs.a[6] = SHOT;
        m.regs.a[4] = SHOT_SLOT;
        ASSERT_EQ(m.call(Zq_0B9D16, 0x0B9D16), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(field_addr(SHOT, SPR_X_INT), (c.x + 1) & 0xFFFF));
        EXPECT_TRUE(m.ram32_is(field_addr(SHOT, SPR_Y), c.y_after));
        EXPECT_TRUE(m.ram32_is(SHOT + 40, c.vy_after));
        EXPECT_TRUE(m.reg(D0, c.vy_after));
        EXPECT_TRUE(m.ram8_is(SHOT + 38, c.bounces_after));
        // Freeing clears the first long and the byte at offset 34. The position and velocity of
        // that last step are written all the same.
        EXPECT_TRUE(m.ram32_is(SHOT, c.freed ? 0 : 0x8C004040));
        EXPECT_TRUE(m.ram8_is(SHOT + 34, c.freed ? 0 : 7));
        EXPECT_TRUE(m.changed_only({{SHOT, OBJECT_SIZE}}));
    }
}

// The delay is counted down on each call. From 3 it becomes 2 and the shot waits at x 100. From 0
// it wraps to 0xFF, the slot changes to the moving step, and the first move of 2 pixels happens in
// the same call.
TEST(BossShot, Delay) {
    for (uint32_t delay : {3u, 0u}) {
        SCOPED_TRACE(delay);
        Machine m;
        m.ram32(SHOT, 0x8C004040);
        m.ram16(field_addr(SHOT, SPR_X_INT), 100);
        m.ram8(SHOT + 39, delay);
        m.ram32(SHOT + 44, 0x00020000);
        m.ram32(SHOT_SLOT, SHOT_ROUTINE);
        m.regs.a[6] = SHOT;
        m.regs.a[4] = SHOT_SLOT;
        ASSERT_EQ(m.call(Zq_0B9D08, 0x0B9D08), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(SHOT + 39, (delay - 1) & 0xFF));
        EXPECT_TRUE(m.ram32_is(SHOT_SLOT, delay ? SHOT_ROUTINE : 0x0B9D16));
        EXPECT_TRUE(m.ram16_is(field_addr(SHOT, SPR_X_INT), delay ? 100 : 102));
        EXPECT_TRUE(m.changed_only({{SHOT, OBJECT_SIZE}, {SHOT_SLOT, 4}}));
    }
}

constexpr uint32_t PIECE_SCRIPT = 0x0C1000;
// Each of the four pieces changes one long at its own address, 0x100 apart, so a write for the
// wrong piece falls outside the allowed range.
constexpr uint32_t PIECE_CELL = 0x612000;

// Gives every piece its own row of values, so the record shows which row was read: piece 2 starts
// at x 12, y 22 with velocities 0x102 across and 0x202 down. They share one script.
void pieces(Machine& m) {
    jumper(m);
    for (uint32_t c = 0; c < 4; c++) {
        m.rom32(0x0B98F0 + 4 * c, PIECE_CELL + 0x100 * c);
        m.rom32(0x0B9900 + 4 * c, PIECE_SCRIPT);
        m.rom32(0x0B9910 + 4 * c, 0x100 + c);
        m.rom32(0x0B9920 + 4 * c, 0x200 + c);
        m.rom16(0x0B9930 + 2 * c, 10 + c);
        m.rom16(0x0B9938 + 2 * c, 20 + c);
    }
    // The last two bytes come back as the low half of 0x04223344, the long expected at the piece's
    // cell.
    m.rom_bytes(0x07FEC0, {0, 0, 0x33, 0x44});
    // The first step of the script: sprite 0x0123 shown for 5 frames, both found in the record
    // right after the spawn.
    m.rom_words(PIECE_SCRIPT, {0x0123, 5, 0, 0});
}

// Takes the same arguments as the volley, with class 74. The position passed here is not where the
// piece appears: its start comes from the tables by piece number.
int32_t piece(Machine& m) {
    return m.call(Zq_0B980A, 0x0B980A, {W(74), L(BY << 16), L(BX << 16), L(0x0B9A00), L(BOSS)});
}

// A bail of a sound request is passed on: the piece's own, and a shot's flash inside the volley.
TEST(BossPieces, SoundBails) {
    Machine m;
    pieces(m);
    plorbfix::sound_probe(m, 110);
    EXPECT_EQ(piece(m), -1);
    Machine v;
    jumper(v);
    aimed(v, 0x37);
    plorbfix::sound_probe(v, 86);
    EXPECT_EQ(volley(v), -1);
}

// The piece count is both the table index and the limit: 0 to 3 spawn and add one, while 4 returns
// with nothing made, which keeps the index inside the four rows. A full pool leaves the count at
// 1, so that piece is not used up.
TEST(BossPieces, Cases) {
    struct Case {
        const char* name;
        uint32_t count;
        bool pool_full, spawned;
    };
    const Case cases[] = {
        {"the first piece", 0, false, true},
        {"the fourth piece", 3, false, true},
        {"four pieces already", 4, false, false},
        {"a full shot pool", 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        pieces(m);
        if (c.pool_full) shots_full(m);
        m.ram16(GM_BOSS_PIECE_COUNT, c.count);
        // Marks the byte that holds a shot's start delay, to show that a piece leaves it as it
        // was.
        m.ram8(SHOT_42 + 39, 0x99);
        for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0 + uint32_t(i);
        m.regs.a[0] = 0xA0, m.regs.a[3] = 0xA3;
        ASSERT_EQ(piece(m), 0);
        EXPECT_TRUE(m.returned());
        // Every data register is kept here, D2 included, which the volley changes.
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A3, A6}));
        EXPECT_TRUE(m.ram16_is(GM_BOSS_PIECE_COUNT, c.count + (c.spawned ? 1 : 0)));
        if (!c.spawned) {
            // Only the pool, which shots_full may have filled, and the stack may differ: no cell
            // is written and no sound requested for a piece that was not made.
            EXPECT_TRUE(
                m.changed_only({{GM_SHOT_POOL - OBJECT_SIZE, 45 * OBJECT_SIZE}, {m.entry.a[7] - 256, 256}}));
            continue;
        }
        const uint32_t p = SHOT_42, k = c.count;
        EXPECT_TRUE(m.ram32_is(p, 0x8C004000));
        EXPECT_TRUE(m.ram16_is(field_addr(p, SPR_SPRITE), 0x0123)); // the first animation step
        EXPECT_TRUE(m.ram32_is(field_addr(p, SPR_X), (10 + k) << 16));
        EXPECT_TRUE(m.ram32_is(field_addr(p, SPR_Y), (20 + k) << 16));
        EXPECT_TRUE(m.ram8_is(field_addr(p, SPR_COLOUR), 172));
        EXPECT_TRUE(m.ram16_is(field_addr(p, SPR_DEPTH), 0xFE00));
        EXPECT_TRUE(m.ram8_is(p + 20, 74));
        EXPECT_TRUE(m.ram16_is(field_addr(p, OBJ_HITBOX), 0x6C6C));
        EXPECT_TRUE(m.ram8_is(p + 34, 0));
        EXPECT_TRUE(m.ram8_is(p + 39, 0x99)); // not written for a piece
        EXPECT_TRUE(m.ram32_is(p + 40, 0x200 + k));
        EXPECT_TRUE(m.ram32_is(p + 44, 0x100 + k));
        EXPECT_TRUE(m.ram32_is(p + 52, 0x0B9A00));
        EXPECT_TRUE(m.ram32_is(field_addr(p, OBJ_SCRIPT), PIECE_SCRIPT));
        EXPECT_TRUE(m.ram16_is(field_addr(p, OBJ_FRAME_INDEX), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(p, OBJ_FRAME_DELAY), 5));
        EXPECT_TRUE(m.ram32_is(PIECE_CELL + 0x100 * k, 0x04223344));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 110));
        EXPECT_TRUE(m.changed_only({{GM_SHOT_POOL, 44 * OBJECT_SIZE},
                                    {PIECE_CELL + 0x100 * k, 4},
                                    {GM_BOSS_PIECE_COUNT, 2},
                                    {GM_LAST_SOUND, 2},
                                    {m.entry.a[7] - 256, 256}}));
    }
}

} // namespace
