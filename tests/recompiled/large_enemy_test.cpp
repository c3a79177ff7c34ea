// The large enemy: its rank value and class speed, the start, the hit handling with the blink and
// the death, and the watch of the players that steers it and sets its aggression.
#include "recompiled/large_enemy/gm_large_enemy.h"
#include "recompiled/sound_serial/gm_sound.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// The fourth 128-byte record from 0x404148, so code that ignored A6 and used the first record
// would be noticed. SLOT is the address of that record's frame routine long, which several
// routines take in A4.
constexpr uint32_t ENEMY = 0x404148 + 128 * 3;
constexpr uint32_t SLOT = field_addr(ENEMY, ACT_FRAME_ROUTINE);

TEST(LargeEnemyTables, RankValueAndClassSpeed) {
    for (uint32_t level : {0u, 3u, 15u}) {
        SCOPED_TRACE(level);
        Machine m;
        m.rom16(GM_LARGE_RANK_WORDS + 2 * level, 0x4400 + level);
        m.ram16(GM_RANK_LEVEL, level);
        // D0 must come back as the bare level, which shows that its upper word was cleared. The
        // speed lookup below differs: it loads just the low word and keeps 0xABCD above it.
        m.regs.d[0] = 0xFFFFFFFF;
        ASSERT_EQ(m.call(Zq_0CC208, 0x0CC208), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, level));
        EXPECT_TRUE(m.ram16_is(GM_LARGE_RANK_VALUE, 0x4400 + level));
        EXPECT_TRUE(m.changed_only({{GM_LARGE_RANK_VALUE, 2}}));
    }
    for (uint32_t speed_class : {0u, 2u, 7u}) {
        SCOPED_TRACE(speed_class);
        Machine m;
        // The speed table holds longs, so the class is scaled by 4, while the rank table above
        // holds words and is scaled by 2. Class 0 and a high index are both tried to catch a wrong
        // scale.
        m.rom32(GM_ROM_CLASS_SPEED_TABLE + 4 * speed_class, 0x00018000 + speed_class);
        m.ram16(GM_SPEED_CLASS, speed_class);
        m.regs.d[0] = 0xABCD1234;
        ASSERT_EQ(m.call(Zq_0CC7DE, 0x0CC7DE), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, 0xABCD0000 | speed_class));
        EXPECT_TRUE(m.reg(D5, 0x00018000 + speed_class));
        EXPECT_TRUE(m.changed_only({}));
    }
}

// A hit is bit 4 (0x10) of the facing byte, and the routine consumes it: the byte is back at 0x81
// afterwards. A hit sets the blink count to 4 whatever it was. Flag bit 1 (0x02) saves the hit
// point but not the blink, so the invulnerable row keeps 20 points and still turns to colour 120.
TEST(LargeEnemyHits, BlinkDamageAndDeath) {
    struct Case {
        const char* name;
        uint32_t hp, blink, hit, flags2;
        uint32_t hp_after, blink_after, colour, flags_after;
        bool dead;
    };
    // Quarter of the hit points: 8. Flags start at 0x80.
    const Case cases[] = {
        {"no hit, not blinking", 20, 0, 0, 0, 20, 0, 170, 0x84, false},
        {"no hit, weak, blinking", 7, 2, 0, 0, 7, 1, 174, 0x84, false},
        {"a hit outside the blink", 20, 0, 0x10, 0, 19, 4, 120, 0x84, false},
        {"a second hit during the blink keeps the colour", 20, 3, 0x10, 0, 19, 4, 170, 0x84, false},
        {"a hit while invulnerable", 20, 0, 0x10, 0x02, 20, 4, 120, 0x84, false},
        {"the last hit point", 1, 0, 0x10, 0, 0, 4, 0, 0x84, true},
        {"no hit points left without a hit", 0, 1, 0, 0x02, 0, 0, 0, 0x84, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GM_LARGE_HP_QUARTER, 8);
        m.ram16(GM_BOSS_HIT_POINTS, 50);
        Record(m, ENEMY)
            .b(SPR_FLAGS, c.blink ? 0x84 : 0x80)
            .b(SPR_STATUS, 0x01)
            .b(SPR_FACING, 0x81 | c.hit)
            .w(LARGE_HIT_POINTS, c.hp)
            .b(LARGE_BLINK, c.blink)
            .b(LARGE_STATE, 2)
            .b(ACT_FLAGS2, c.flags2);
        if (c.blink) m.ram8(field_addr(ENEMY, SPR_FLAGS), 0x80); // a blinking record toggles its shown bit
        m.ram32(SLOT, GM_LARGE_FRAME_ROUTINE);
        m.regs.a[6] = ENEMY;
        m.regs.a[4] = SLOT;
        m.regs.d[0] = 0x12345678;
        ASSERT_EQ(m.call(Zq_0CCFE2, 0x0CCFE2), 0);
        EXPECT_TRUE(m.returned());
        // Just the low word of D0 is replaced, by the quarter value 8, so callers can find that
        // value there after the hit handling.
        EXPECT_TRUE(m.reg(D0, 0x12340008));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, LARGE_HIT_POINTS), c.hp_after));
        // The shared boss count falls by the same amount as the record's own: one hit takes 50 to
        // 49, and a hit while invulnerable leaves it at 50.
        EXPECT_TRUE(m.ram16_is(GM_BOSS_HIT_POINTS, 50 - (c.hp - c.hp_after)));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_BLINK), c.blink_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_COLOUR), c.colour));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FLAGS), c.flags_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FACING), 0x81));
        // Death is a change of routine: the slot gets the after-death routine, status gains bit 5
        // (0x01 to 0x21) and the state returns to 0. Script and cursor are both set to the start
        // of the death script.
        EXPECT_TRUE(m.ram32_is(SLOT, c.dead ? GM_LARGE_AFTER_DEATH : GM_LARGE_FRAME_ROUTINE));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_STATUS), c.dead ? 0x21 : 0x01));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_STATE), c.dead ? 0 : 2));
        if (c.dead) {
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_SCRIPT), GM_LARGE_DEATH_SCRIPT));
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_CURSOR), GM_LARGE_DEATH_SCRIPT));
        }
        EXPECT_TRUE(m.changed_only({{ENEMY, 128}, {GM_BOSS_HIT_POINTS, 2}}));
    }
}

// Bit 4 (0x10) of flags2 switches the watch on. A player counts as in play when his state is 2;
// one player sets bit 2, two set bit 3, and three set neither, so old values of both bits have to
// be cleared first. With the watch off the calm counter gains 1 and the spread level keeps its
// 0x77.
TEST(LargeEnemyWatch, SteeringBitsAndAggression) {
    struct Case {
        const char* name;
        uint32_t states; // player_state bytes 0-3, one per nibble from the right
        uint32_t flags2, calm, item_at, lives, copy;
        uint32_t flags2_after, calm_after, spread, d1;
    };
    constexpr uint32_t NO_ITEM = 4;
    // The aggression agrees with 31 - calm / 16, not below 0: calm 0 gives 31, and 0x1F0 is 31 x
    // 16, which gives 0. An item adds 4 up to the cap of 31 and sets bit 5 (0x20); without one
    // that bit is cleared. A lost life adds 0x80 to the calm: 0x200 becomes 0x280, and 0x6FD0
    // would pass 0x7000 and is held there.
    const Case cases[] = {
        {"watch off, one player", 0x0002, 0x0C, 10, NO_ITEM, 0, 0, 0x04, 11, 0x77, 1},
        {"watch off, two players", 0x0202, 0x00, 10, NO_ITEM, 0, 0, 0x08, 11, 0x77, 2},
        {"watch off, three players set neither bit", 0x2022, 0x04, 10, NO_ITEM, 0, 0, 0x00, 11, 0x77, 3},
        {"calm 0: full aggression", 0x0000, 0x10, 0, NO_ITEM, 0, 0, 0x10, 0, 31, 31},
        {"calm 0x1F0: none from the calm", 0x0000, 0x30, 0x1F0, NO_ITEM, 0, 0, 0x10, 0x1F0, 0, 0},
        {"an item byte of 1: faster, 4 more", 0x0000, 0x10, 0x1F0, 2, 0, 0, 0x30, 0x1F0, 4, 0},
        {"an item with calm 0 stays at 31", 0x0000, 0x10, 0, 0, 0, 0, 0x30, 0, 31, 31},
        {"two lives lost count once", 0x0002, 0x10, 0x200, NO_ITEM, 0x01, 0x03, 0x14, 0x280, 0, 3},
        {"the calm counter stops at 0x7000", 0x0020, 0x10, 0x6FD0, NO_ITEM, 0x0100, 0x0200, 0x14, 0x7000, 0,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        for (uint32_t p = 0; p < 4; p++) {
            // States are packed as nibbles and lives as bytes, the lowest for player 0: states
            // 0x0202 put players 0 and 2 in play, and lives 0x0100 give player 1 one life.
            m.ram8(GM_PLAYER_STATE + p, (c.states >> (4 * p)) & 0xF);
            m.ram8(GM_PLAYER_LIVES + p, (c.lives >> (8 * p)) & 0xFF);
            m.ram8(GM_LARGE_LIVES_COPY + p, (c.copy >> (8 * p)) & 0xFF);
        }
        // NO_ITEM is 4, one past the last player, so it can't collide with a real index.
        if (c.item_at != NO_ITEM) m.ram8(GM_PLAYER_ITEM_BITS + c.item_at, 1);
        m.ram8(GM_PLAYER_ITEM_BITS + 1, 2); // not 1: no item
        m.ram16(GM_LARGE_CALM_COUNTER, c.calm);
        m.ram8(GM_SHOT_SPREAD_LEVEL, 0x77);
        m.ram8(field_addr(ENEMY, ACT_FLAGS2), c.flags2);
        m.regs.a[6] = ENEMY;
        m.regs.d[1] = 0xD1D1D1D1;
        ASSERT_EQ(m.call(Zq_0CD502, 0x0CD502), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, ACT_FLAGS2), c.flags2_after));
        EXPECT_TRUE(m.ram16_is(GM_LARGE_CALM_COUNTER, c.calm_after));
        EXPECT_TRUE(m.ram8_is(GM_SHOT_SPREAD_LEVEL, c.spread));
        EXPECT_TRUE(m.reg(D0, 0xFFFF));
        const bool watch = (c.flags2 & 0x10) != 0;
        EXPECT_TRUE(m.reg(A0, watch ? 0x404D84 : 0x404D80));
        if (watch) {
            EXPECT_TRUE(m.reg(A1, 0x408276));
            EXPECT_TRUE(m.reg(A2, 0x40EEEE));
            // Each player in play has his lives copied.
            for (uint32_t p = 0; p < 4; p++) {
                // A player who is out of play keeps his old copy, so lives he lost meanwhile are
                // not yet taken over.
                const bool in_play = ((c.states >> (4 * p)) & 0xF) == 2;
                EXPECT_TRUE(
                    m.ram8_is(GM_LARGE_LIVES_COPY + p, ((in_play ? c.lives : c.copy) >> (8 * p)) & 0xFF));
            }
        }
        EXPECT_TRUE(m.reg(D1, c.d1));
        EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, ACT_FLAGS2), 1},
                                    {GM_LARGE_CALM_COUNTER, 2},
                                    {GM_SHOT_SPREAD_LEVEL, 1},
                                    {GM_LARGE_LIVES_COPY, 4}}));
    }
}

// Both tables are placed by the test: the sound code finds SOUND_TABLE through a RAM pointer, and
// the start finds BEHAVIOURS through the enemy's record.
constexpr uint32_t SOUND_TABLE = 0x0E8000;
constexpr uint32_t BEHAVIOURS = 0x0F0000;

TEST(LargeEnemyStart, BodyAndTheFadeFrame) {
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored: faces left" : "faces right");
        Machine m;
        m.rom16(GM_ROM_SOUND_LIMIT, 200);
        m.ram32(GM_SOUND_TABLE_PTR, SOUND_TABLE);
        m.rom32(SOUND_TABLE + 4 * 89, 0x0E9000);
        m.rom_bytes(0x0E9000, {0, 5, 9});
        m.ram8(GM_GAME_MODE, GM_GAME_MODE_PLAYING);
        m.ram16(GM_STAGE_AREA, 3);
        // Words indexed by the stage area: area 3 reads offset 6 and gives 41 hit points, an odd
        // number so that the halving below shows its rounding.
        m.rom16(GM_LARGE_STAGE_HP + 6, 41);
        m.rom32(BEHAVIOURS + 16, GM_LARGE_FRAME_ROUTINE);
        m.ram32(GM_PLAYER_LIVES, 0x03020100);
        // This part of the record starts as 0xEE rather than 0, so a zero found in it afterwards
        // must have been written by the start.
        for (uint32_t i = 96; i < 124; i++) m.ram8(ENEMY + i, 0xEE);
        Record(m, ENEMY)
            .b(SPR_FLAGS, mirrored ? 0x82 : 0x80)
            .b(SPR_MISC, 0xFF)
            .l(ACT_BEHAVIOUR_TABLE, BEHAVIOURS);
        m.ram32(GM_HP_BAR_CELL, 0x12345678);
        m.regs.a[6] = ENEMY;
        m.regs.d[0] = 0xD0D0D0D0;
        m.regs.d[1] = 0xD1D1D1D1;
        // Called by its plain entry the routine bails before any write or port access. The body is
        // then called directly on the same machine, which is valid only because the first call
        // left no trace.
        EXPECT_EQ(m.call(Zq_0CC364, 0x0CC364), -1);
        EXPECT_TRUE(m.changed_only({}));
        EXPECT_TRUE(m.port_writes().empty());
        ASSERT_EQ(m.call(Zq_0CC364_body, 0x0CC364), 0);
        EXPECT_EQ(m.regs.pc, 0x0CC364u);
        // The body stops with a call block still on the stack: a long, a long, a word, a long and
        // a word, which make 4 + 4 + 2 + 4 + 2 = 16 bytes. The first of them, at the top, is the
        // return address, so a change in the push order would move the values checked next.
        EXPECT_EQ(m.regs.a[7], m.entry.a[7] - 16);
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0CC4E0));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x446A80));
        EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 10, 0x60));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 14, 0x00040004));
        EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 16, 4));
        EXPECT_TRUE(m.reg(D0, 0xD0D0D0D0));
        EXPECT_TRUE(m.reg(D1, 0xD1D1D1D1));
        EXPECT_TRUE(m.ram16_is(GM_LARGE_HP_MAX, 41));
        EXPECT_TRUE(m.ram16_is(GM_LARGE_HP_HALF, 20));
        // Both fractions round down: 41 / 2 is 20 and 41 / 4 is 10. The burst threshold is 3 below
        // the full count, 38, so the first burst comes after three lost hit points.
        EXPECT_TRUE(m.ram16_is(GM_LARGE_HP_QUARTER, 10));
        EXPECT_TRUE(m.ram16_is(GM_BOSS_HIT_POINTS, 41));
        EXPECT_TRUE(m.ram16_is(GM_LARGE_BURST_THRESHOLD, 38));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_SCALE, 0));
        EXPECT_TRUE(m.ram32_is(GM_HP_BAR_CELL, GM_LARGE_BAR_FIRST_CELL));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, LARGE_HIT_POINTS), 41));
        // Bit 1 of the flags decides the side: a mirrored enemy starts with direction 0x80 and
        // turn 0, the other with direction 0 and turn 1. The settle step restores the same pairs
        // when it goes back to the circle.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_DIRECTION), mirrored ? 0x80 : 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_TURN), mirrored ? 0 : 1));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, LARGE_COUNTDOWN), 320));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_PERIOD_B), 320));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, LARGE_X_VELOCITY), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, ACT_FLAGS2), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_MISC), 0x7F));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_COLOUR), 170));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_HITBOX), 0x3033));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_FRAME_ROUTINE), GM_LARGE_FRAME_ROUTINE)); // behaviour 4
        // The four life bytes are copied at the start, so the watch compares with real values and
        // does not take the first look as lost lives.
        EXPECT_TRUE(m.ram32_is(GM_LARGE_LIVES_COPY, 0x03020100));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 89));
        EXPECT_FALSE(m.port_writes().empty());
        EXPECT_TRUE(m.reg(A3, GM_EFFECT_POOL));
        // The pool is empty, so the effect lands in its first record.
        EXPECT_TRUE(m.ram16_is(field_addr(GM_EFFECT_POOL, OBJ_EFFECT_CODE), 332));
        EXPECT_TRUE(m.ram16_is(GM_EFFECT_POOL + 44, 0x99));
    }
}

// ---- States ----------------------------------------------------------------------------------------

constexpr uint32_t TARGET = GM_PLAYER_TABLE;      // player record 0
// The second player record, used where the enemy has to change its target.
constexpr uint32_t OTHER = GM_PLAYER_TABLE + 128; // player record 1
// Rows are 8 bytes: a parameter long, then the routine's address at offset 4. The tests choose
// between a working call and a bail by what they write at offset 4.
constexpr uint32_t METHOD_ROWS = 0x0426DE;

// The direction and velocity tables: direction = 16 x octant + step (every threshold is 0, so any
// ratio above 0 takes step 32), distance = 16 x the larger difference's pixels, velocity factors
// that name their direction.
void motion_roms(Machine& m) {
    // One word every 4 bytes gives the base direction of an octant, so octant 3 starts at 48.
    for (uint32_t o = 0; o < 8; o++) m.rom16(0x0BDCDC + 4 * o, 16 * o);
    for (uint32_t n = 0; n <= 32; n++) m.rom16(0x0BDCFC + 2 * n, 1);
    // Pairs run downward in memory from direction 0, 8 bytes each: direction 2 is at 0x0BE562 with
    // x factor 0x102 and y factor 0x202. Even the lowest pair, at 0x0BDD7A, stays above the last
    // word written by the loop before, at 0x0BDD3C.
    for (uint32_t d = 0; d < 256; d++)
        m.rom32(0x0BE572 - 8 * d, 0x100 + d), m.rom32(0x0BE572 - 8 * d + 4, 0x200 + d);
    // Method rows name routines that have no native form here, so a method call bails.
    for (uint32_t k : {23u, 49u, 50u}) m.rom32(METHOD_ROWS + 8 * k + 4, 0x0C0000 + k);
}
// Velocities are 16.16 fixed point, with whole pixels in the upper word. Direction 0 at speed 64
// gives 0x100 x 64 x 4 = 0x10000, one pixel a frame. The factor differs for each direction, so a
// wrong direction yields a wrong position.
uint32_t vx(uint32_t d, uint32_t speed) {
    return (0x100 + d) * speed * 4;
}
// The y factors start at 0x200 and the x factors end at 0x1FF, so swapped axes can't pass
// unnoticed.
uint32_t vy(uint32_t d, uint32_t speed) {
    return (0x200 + d) * speed * 4;
}

// The enemy at (x, y) with its target (player record 0) at (tx, ty).
void place(Machine& m, uint32_t x, uint32_t y, uint32_t tx = 260, uint32_t ty = 96) {
    motion_roms(m);
    Record(m, ENEMY).b(SPR_FLAGS, 0x80).l(SPR_X, x << 16).l(SPR_Y, y << 16).l(ACT_TARGET, TARGET);
    m.ram32(field_addr(TARGET, SPR_X), tx << 16), m.ram32(field_addr(TARGET, SPR_Y), ty << 16);
    // The hit points start at 30, above the half and the quarter, so neither the half-life pause
    // nor the weak behaviour starts unless a test lowers them.
    m.ram16(GM_LARGE_HP_HALF, 20), m.ram16(GM_LARGE_HP_QUARTER, 10);
    m.ram16(field_addr(ENEMY, LARGE_HIT_POINTS), 30);
    // A6 is the enemy, A4 its routine slot and D5 the class speed that the frame routine would
    // have loaded. A sub-state called alone relies on all three.
    m.regs.a[6] = ENEMY;
    m.regs.a[4] = SLOT;
    m.regs.d[5] = 0x00018000; // speed 1.5
}

TEST(LargeEnemyStates, CircleSubState) {
    struct Case {
        const char* name;
        uint32_t direction, turn, threshold, flags2, spread, shot_timer;
        int32_t result;
        uint32_t facing_bit, shot_timer_after;
    };
    // A burst is due once the hit points are down to the threshold: 30 against 30 fires, 30
    // against 5 does not. The shot timer runs only with enough aggression: level 10 with one
    // player takes it from 7 to 6, level 9 with two players leaves it at 7, and at 0 the fan is
    // called.
    const Case cases[] = {
        {"turning up, facing right", 0x10, 0, 5, 0, 0, 7, 0, 0, 7},
        {"turning down, facing left", 0x52, 1, 5, 0, 0, 7, 0, 1, 7},
        {"aggressive: the shot timer counts", 0x10, 0, 5, 0x04, 10, 7, 0, 0, 6},
        {"not aggressive enough", 0x10, 0, 5, 0x08, 9, 7, 0, 0, 7},
        {"the shot timer runs out: an unknown fan routine bails", 0x10, 0, 5, 0x08, 12, 0, -1, 0, 0},
        {"three hit points lost: an unknown burst routine bails", 0x10, 0, 30, 0, 0, 7, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        place(m, 100, 50);
        Record(m, ENEMY)
            .b(LARGE_DIRECTION, c.direction)
            .b(LARGE_TURN, c.turn)
            .b(ACT_FLAGS2, c.flags2)
            .b(SPR_FACING, 0x80);
        m.ram16(GM_LARGE_BURST_THRESHOLD, c.threshold);
        m.ram8(GM_SHOT_SPREAD_LEVEL, c.spread);
        m.ram16(GM_LARGE_SHOT_TIMER, c.shot_timer);
        ASSERT_EQ(m.call(Zq_0CC8C6, 0x0CC8C6), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        // Adding 0xFE in a byte is a step of -2, so 0x52 becomes 0x50, and the circle wraps at 256
        // by itself.
        const uint32_t next = (c.direction + (c.turn ? 0xFE : 2)) & 0xFF;
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_DIRECTION), next));
        // Speed 1.5 gives the whole pixels times 32: 32.
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), (100u << 16) + vx(c.direction, 32)));
        // The move uses the direction from before the turn. Taking the new one would give the
        // factor for 0x12 instead of 0x10 in the first row.
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_Y), (50u << 16) + vy(c.direction, 32)));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FACING), 0x80 | c.facing_bit));
        EXPECT_TRUE(m.ram16_is(GM_LARGE_SHOT_TIMER, c.shot_timer_after));
        // Facing follows bit 7 of the new direction minus 0x40. 0x12 gives 0xD2, bit set, facing
        // right; 0x50 gives 0x10, bit clear, facing left.
        EXPECT_TRUE(m.reg(D0, (next - 0x40) & 0xFF));
        EXPECT_TRUE(m.reg(D1, vy(c.direction, 32)));
        EXPECT_TRUE(m.changed_only({{ENEMY, 128}, {GM_LARGE_SHOT_TIMER, 2}, {m.entry.a[7] - 0x40, 0x40}}));
    }
}

TEST(LargeEnemyStates, BurstSubState) {
    struct Case {
        const char* name;
        uint32_t timer;
        int32_t result;
        uint32_t d0_low;
    };
    // The timer is counted down first and the new value decides: 0x31 becomes 0x30, a shot frame,
    // while 0x25 becomes 0x24 and only waits.
    const Case cases[] = {
        {"between shots", 0x25, 0, 0x20},
        {"a shot frame: an unknown burst routine bails", 0x31, -1, 0},
        {"the burst is over: aim at the target", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        place(m, 100, 96, 200, 96);
        m.ram8(field_addr(ENEMY, LARGE_SUB_0), 1);
        m.ram8(GM_LARGE_BURST_TIMER, c.timer);
        // A left-over count that has to be 0 once the burst is over, so that the next sub-state
        // starts fresh.
        m.ram16(GM_LARGE_STATE_TIMER, 77);
        m.regs.d[0] = 0xD0D0D0D0;
        ASSERT_EQ(m.call(Zq_0CC9FA, 0x0CC9FA), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        // The decrement happens even on the last frame, so a timer of 0 wraps to 0xFF.
        EXPECT_TRUE(m.ram8_is(GM_LARGE_BURST_TIMER, (c.timer - 1) & 0xFF));
        if (c.timer != 0) {
            EXPECT_TRUE(m.reg(D0, 0xD0D0D000 | c.d0_low));
            EXPECT_TRUE(m.changed_only({{GM_LARGE_BURST_TIMER, 1}}));
            continue;
        }
        // Straight right: |dy| counts as 1, below |dx|: octant 0, ratio 0, step 0.
        const uint32_t d = 0;
        // The aim uses speed 64, so straight right gives 0x10000 across and, with the test's
        // factors, 0x20000 down.
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, LARGE_X_VELOCITY), vx(d, 64)));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, LARGE_Y_VELOCITY), vy(d, 64)));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_SUB_0), 2));
        EXPECT_TRUE(m.ram16_is(GM_LARGE_STATE_TIMER, 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FACING), 0)); // direction 0 + 64 has bit 7 clear
        EXPECT_TRUE(m.reg(D0, d + 0x40));                         // the whole register, the low byte turned
        // The larger difference is left in D1 as pixels times 16: 200 - 100 = 100, which makes
        // 1600.
        EXPECT_TRUE(m.reg(D1, 100 << 4));
        EXPECT_TRUE(m.reg(A0, TARGET));
    }
}

// A shot frame of the burst: the copy of the class method call builds its frame, the burst places
// its six shots and the call unwinds to the sub-state's end.
TEST(LargeEnemyStates, MethodCallFrame) {
    Machine m;
    place(m, 100, 96);
    m.rom32(METHOD_ROWS + 8 * 50, 0x00C0FFEE);   // the parameter long
    // This replaces the unknown routine that place put in row 50, so the call goes through instead
    // of bailing.
    m.rom32(METHOD_ROWS + 8 * 50 + 4, 0x0C5AB0); // the burst
    // Each shot gets an offset pair and a direction of its own: shot 0 has (1, -2) and direction
    // 3, shot 5 has (6, -12) and 0xA3. Mixed-up table rows would show in the positions or the
    // velocities.
    for (uint32_t k = 0; k < 6; k++) {
        m.rom16(0x0C5BC0 + 4 * k, k + 1);
        m.rom16(0x0C5BC2 + 4 * k, 0x10000 - 2 * (k + 1));
        m.rom8(0x0C5BD8 + k, 0x20 * k + 3);
    }
    m.ram8(field_addr(ENEMY, LARGE_SUB_0), 1);
    m.ram8(GM_LARGE_BURST_TIMER, 0x31);
    // Distinct values in D0-D7 and A0-A3 make a missing or misordered restore visible after the
    // call. A4 and A6 keep what place gave them.
    for (uint32_t k = 0; k < 8; k++) m.regs.d[k] = 0xD0000000u + k;
    for (uint32_t k = 0; k < 4; k++) m.regs.a[k] = 0xA0000000u + k;
    ASSERT_EQ(m.call(Zq_0CC9FA, 0x0CC9FA), 0);
    EXPECT_TRUE(m.returned());
    // The checks count downward from the entry stack pointer. The caller's block takes 20 bytes
    // and nine saved registers take 36, so the method's own frame starts below e - 56, with its
    // first long at e - 60.
    const uint32_t e = m.entry.a[7];
    // The caller's block: no argument words, x, y, the actor, the method number, the return address.
    EXPECT_TRUE(m.ram16_is(e - 2, 0));
    EXPECT_TRUE(m.ram32_is(e - 6, 100u << 16));
    EXPECT_TRUE(m.ram32_is(e - 10, 96u << 16));
    EXPECT_TRUE(m.ram32_is(e - 14, ENEMY));
    EXPECT_TRUE(m.ram16_is(e - 16, 50));
    EXPECT_TRUE(m.ram32_is(e - 20, 0x0CC9FA));
    // Nine registers saved, then the method routine's frame.
    EXPECT_TRUE(m.ram32_is(e - 60, ENEMY));
    EXPECT_TRUE(m.ram32_is(e - 64, 0x00C0FFEE));
    EXPECT_TRUE(m.ram32_is(e - 68, 100u << 16));
    EXPECT_TRUE(m.ram32_is(e - 72, 96u << 16));
    EXPECT_TRUE(m.ram16_is(e - 74, 50));
    EXPECT_TRUE(m.ram32_is(e - 78, 0x0426D6));
    // The shots, the last offset first, from the first record the pool search looks at down.
    for (uint32_t k = 0; k < 6; k++) {
        SCOPED_TRACE(k);
        // The pool search takes records from 42 downward and the shots are placed from the last
        // offset to the first: shot 5 gets record 42 and shot 0 gets record 37.
        const uint32_t shot = GM_SHOT_POOL + 64 * (42 - (5 - k));
        const uint32_t d = 0x20 * k + 3;
        EXPECT_TRUE(m.ram16_is(field_addr(shot, SPR_X_INT), 100 + k + 1));
        EXPECT_TRUE(m.ram16_is(field_addr(shot, SPR_Y_INT), 96 - 2 * (k + 1)));
        // Shots fly at speed 128, twice the enemy's aim speed. The y velocity sits at offset 40,
        // before the x velocity at 44.
        EXPECT_TRUE(m.ram32_is(shot + 44, vx(d, 128)));
        EXPECT_TRUE(m.ram32_is(shot + 40, vy(d, 128)));
    }
    // The call's saves give back every register but the shot frame's D0 byte.
    EXPECT_TRUE(m.reg(D0, 0xD0000030));
    EXPECT_TRUE(m.reg(D1, 0xD0000001));
    EXPECT_TRUE(m.reg(D4, 0xD0000004));
    EXPECT_TRUE(m.reg(A0, 0xA0000000));
    EXPECT_TRUE(m.reg(A2, 0xA0000002));
    EXPECT_TRUE(m.reg(A6, ENEMY));
    EXPECT_TRUE(m.ram8_is(GM_LARGE_BURST_TIMER, 0x30));
    EXPECT_TRUE(m.changed_only(
        {{GM_LARGE_BURST_TIMER, 1}, {GM_SHOT_POOL + 64 * 37, 64 * 6}, {m.entry.a[7] - 0x100, 0x100}}));
}

TEST(LargeEnemyStates, BounceReAimAndSettle) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry, sub, misc, flags2, target, x, y, x_velocity;
        uint32_t sub_after;
        bool moved, aimed_centre, aimed_other;
    };
    // A nonzero misc byte stands for a touched wall, and without one the enemy just moves on. At a
    // wall the re-aim looks at the player bits: 0x04 (one player) heads for the centre in
    // sub-state 4, 0x08 (two) aims at the other player in sub-state 3, and neither bit goes to 3
    // with the old velocity. The settle rows take 8 pixels off (160, 96) as arrived and 10 as
    // still on the way.
    const Case cases[] = {
        {"re-aim: no wall, a move", Zq_0CCAA8, 0x0CCAA8, 2, 0, 0, TARGET, 40, 50, 0x10000, 2, true, false,
         false},
        {"re-aim: one player, back to the centre", Zq_0CCAA8, 0x0CCAA8, 2, 1, 0x04, TARGET, 40, 50, 0x10000,
         4, false, true, false},
        {"re-aim: two players, the other one", Zq_0CCAA8, 0x0CCAA8, 2, 2, 0x08, OTHER, 40, 50, 0x10000, 3,
         false, false, true},
        {"re-aim: three players, no new aim", Zq_0CCAA8, 0x0CCAA8, 2, 2, 0x00, TARGET, 40, 50, 0x10000, 3,
         false, false, false},
        {"bounce: no wall, a move", Zq_0CCBBE, 0x0CCBBE, 3, 0, 0, TARGET, 40, 50, 0x10000, 3, true, false,
         false},
        {"bounce: a wall, to the centre", Zq_0CCBBE, 0x0CCBBE, 3, 1, 0, TARGET, 40, 50, 0x10000, 4, false,
         true, false},
        {"settle: far from the centre", Zq_0CCC52, 0x0CCC52, 4, 0, 0, TARGET, 150, 96, 0x10000, 4, true,
         false, false},
        {"settle: 8 pixels off, going right", Zq_0CCC52, 0x0CCC52, 4, 0, 0, TARGET, 168, 88, 0x10000, 0, true,
         false, false},
        {"settle: going left", Zq_0CCC52, 0x0CCC52, 4, 0, 0, TARGET, 152, 104, 0xFFFF0000, 0, true, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        place(m, c.x, c.y);
        // The old target lies straight above the enemy, so an aim that failed to switch players
        // would give another octant and another velocity.
        m.ram32(field_addr(OTHER, SPR_X), 40u << 16), m.ram32(field_addr(OTHER, SPR_Y), 10u << 16);
        Record(m, ENEMY)
            .b(LARGE_SUB_0, c.sub)
            .b(SPR_MISC, c.misc)
            .b(ACT_FLAGS2, c.flags2)
            .l(ACT_TARGET, c.target)
            .l(LARGE_X_VELOCITY, c.x_velocity)
            .l(LARGE_Y_VELOCITY, 0x20000)
            .b(LARGE_DIRECTION, 0x33)
            .b(LARGE_TURN, 0x44);
        m.regs.d[1] = 0xD1D1D1D1;
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_SUB_0), c.sub_after));
        // The re-aim sets bit 4 of flags2 in each of its rows, wall or not. That is the bit which
        // turns on the watch of the players.
        if (c.sub == 2) {
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, ACT_FLAGS2), c.flags2 | 0x10));
        }
        if (c.moved) {
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), (c.x << 16) + c.x_velocity));
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_Y), (c.y << 16) + 0x20000));
        } else {
            // On a frame that handles a wall the enemy stays in place; the new velocity first
            // counts on the next one.
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), c.x << 16));
        }
        if (c.aimed_centre) {
            // From (40, 50) to (160, 96): right and down, |dx| larger: octant 0, step 32.
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, LARGE_X_VELOCITY), vx(32, 64)));
            EXPECT_TRUE(m.reg(D1, c.sub == 2 ? 0xD1D1D1D1 : 120 << 4)); // the re-aim keeps D1
            if (c.sub == 2) {
                EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_SCRIPT), GM_LARGE_SCRIPT_SETTLE));
            }
        } else if (c.aimed_other) {
            // The target is record 1: from (40, 50) to record 0 at (260, 96), octant 0, step 32.
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, LARGE_X_VELOCITY), vx(32, 64)));
            EXPECT_TRUE(m.reg(D1, 220 << 4));
        } else if (!c.moved || c.sub != 4) {
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, LARGE_X_VELOCITY), c.x_velocity));
        }
        if (c.sub == 4) {
            const bool near = c.sub_after == 0;
            const bool left = c.x_velocity & 0x80000000u;
            // On arrival the sign of the x velocity chooses the way the circle restarts: leftward
            // gives direction 0x80 with turn 0, rightward 0 with turn 1. Before arrival the marks
            // 0x33 and 0x44 must survive.
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_DIRECTION), near ? (left ? 0x80 : 0) : 0x33));
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_TURN), near ? (left ? 0 : 1) : 0x44));
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_SCRIPT), near ? GM_LARGE_SCRIPT_SETTLE : 0));
        }
        EXPECT_TRUE(m.changed_only({{ENEMY, 128}, {m.entry.a[7] - 0x40, 0x40}}));
    }
}

TEST(LargeEnemyStates, HalfLifeTestOfState0) {
    struct Case {
        const char* name;
        uint32_t x;
        bool playing, pause_known;
        int32_t result;
        bool paused;
    };
    // The pause needs fewer hit points than the half and an x from 96 to 224, both ends included:
    // 95 and 225 go on as before.
    const Case cases[] = {
        {"left of the middle: no pause", 95, true, true, 0, false},
        {"right of the middle: no pause", 225, true, true, 0, false},
        {"the left edge, sound muted: the pause and its shots", 96, false, true, 0, true},
        {"the right edge, sound playing: the pause with sound 90", 224, true, true, 0, true},
        {"an unknown pause routine bails before the sound", 100, true, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        place(m, c.x, 50);
        m.ram8(field_addr(ENEMY, LARGE_SUB_0), 3);   // the bounce, no wall: a move by nothing
        m.ram8(field_addr(ENEMY, SPR_STATUS), 0x20); // a full pool last time
        // One below the half of 20, so the position alone decides between the rows.
        m.ram16(field_addr(ENEMY, LARGE_HIT_POINTS), 19);
        m.ram16(GM_LARGE_STATE_TIMER, 7);
        // Otherwise row 49 keeps the unknown routine from place, and the call for the pause has to
        // bail.
        if (c.pause_known) m.rom32(METHOD_ROWS + 8 * 49 + 4, 0x0C5994);
        // Two signed offset pairs, (5, -3) and (-7, 9). With the enemy at y 50 the shots appear at
        // y 47 and 59.
        m.rom_words(0x0C5A84, {5, 0xFFFD, 0xFFF9, 9});
        m.rom16(GM_ROM_SOUND_LIMIT, 200);
        m.ram32(GM_SOUND_TABLE_PTR, SOUND_TABLE);
        m.rom32(SOUND_TABLE + 4 * 90, 0x0E9000);
        m.rom_bytes(0x0E9000, {0, 5, 9});
        if (c.playing) {
            m.ram8(GM_GAME_MODE, GM_GAME_MODE_PLAYING);
        } else {
            m.ram8(GM_DEMO_SOUND_OFF, 1);
        }
        ASSERT_EQ(m.call(Zq_0CC808, 0x0CC808), c.result);
        if (c.result < 0) {
            // The unknown routine is noticed before the state changes and before the sound goes
            // out. A later bail would leave the sound sent and the enemy half way into the pause.
            EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 0x40, 0x40}}));
            EXPECT_TRUE(m.port_writes().empty());
            continue;
        }
        EXPECT_TRUE(m.returned());
        if (!c.paused) {
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0CC814));
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_STATE), 0));
            EXPECT_TRUE(m.port_writes().empty());
            EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 0x40, 0x40}}));
            continue;
        }
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_STATE), 1));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_DIRECTION), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_SUB_0), 0));
        EXPECT_TRUE(m.ram16_is(GM_LARGE_STATE_TIMER, 180));
        EXPECT_TRUE(m.ram16_is(GM_LARGE_BURST_THRESHOLD, 19));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_SCRIPT), GM_LARGE_SCRIPT_BURST));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_CURSOR), GM_LARGE_SCRIPT_BURST));
        // Both shots placed: the second offset first, then the first; the full-pool mark cleared.
        const uint32_t second = GM_SHOT_POOL + 64 * 42, first = GM_SHOT_POOL + 64 * 41;
        // The search starts at record 42, so the shot that is placed first, the one from the
        // second offset, gets the higher record.
        EXPECT_TRUE(m.ram16_is(field_addr(second, SPR_X_INT), c.x - 7));
        EXPECT_TRUE(m.ram16_is(field_addr(second, SPR_Y_INT), 59));
        EXPECT_TRUE(m.ram16_is(field_addr(first, SPR_X_INT), c.x + 5));
        EXPECT_TRUE(m.ram16_is(field_addr(first, SPR_Y_INT), 47));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_STATUS), 0));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.playing ? 90 : 0));
        EXPECT_EQ(m.port_writes().empty(), !c.playing);
        if (!c.playing) {
            // The full list is checked just for the muted row, because a playing sound also writes
            // RAM of its own, such as the last-sound word.
            EXPECT_TRUE(m.changed_only({{ENEMY, 128},
                                        {GM_LARGE_STATE_TIMER, 2},
                                        {GM_LARGE_BURST_THRESHOLD, 2},
                                        {first, 128},
                                        {m.entry.a[7] - 0x100, 0x100}}));
        }
    }
    // Sub-state 5 has no routine behind it. The bail has to come before any write, so the caller
    // can still hand over an untouched machine.
    Machine m;
    place(m, 100, 50);
    m.ram8(field_addr(ENEMY, LARGE_SUB_0), 5);
    EXPECT_EQ(m.call(Zq_0CC808, 0x0CC808), -1);
    EXPECT_TRUE(m.changed_only({}));
}

TEST(LargeEnemyStates, PauseOfState1) {
    struct Case {
        const char* name;
        uint32_t timer, x, y;
        int32_t result;
        uint32_t q;
    };
    // The quadrant is built from two bits: bit 0 when the target is to the right, bit 1 when it is
    // below. From (100, 50) the target at (200, 100) is both and gives 3; from (300, 150) it is
    // neither and gives 0.
    const Case cases[] = {
        {"counting", 7, 0, 0, 0, 0},
        {"a burst frame: an unknown burst routine bails", 5, 0, 0, -1, 0},
        {"over, target right and below", 0, 100, 50, 0, 3},
        {"over, target left and above", 0, 300, 150, 0, 0},
        {"over, target right and above", 0, 100, 150, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        place(m, c.x, c.y, 200, 100);
        // The codes are 0x10 higher than their index, so storing the quadrant itself instead of
        // the looked-up code would fail.
        m.rom_bytes(GM_LARGE_QUADRANT_CODES, {0x10, 0x11, 0x12, 0x13});
        Record(m, ENEMY).b(LARGE_STATE, 1).b(SPR_STATUS, 0x01).b(ACT_FLAGS2, 0x04);
        m.ram16(GM_LARGE_STATE_TIMER, c.timer);
        m.regs.d[1] = 0xD1D10000;
        ASSERT_EQ(m.call(Zq_0CCCBC, 0x0CCCBC), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        // The frame that ends the pause still counts down, so the word goes from 0 to 0xFFFF.
        EXPECT_TRUE(m.ram16_is(GM_LARGE_STATE_TIMER, (c.timer - 1) & 0xFFFF));
        if (c.timer != 0) {
            // While it pauses the enemy has bit 1 of flags2 set, the same bit that saves its hit
            // points in the hit handling. On the ending frame it is clear again.
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, ACT_FLAGS2), 0x06));
            EXPECT_TRUE(m.reg(D0, (c.timer - 1) & 0xFFFC));
            EXPECT_TRUE(m.changed_only({{field_addr(ENEMY, ACT_FLAGS2), 1}, {GM_LARGE_STATE_TIMER, 2}}));
            continue;
        }
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, ACT_FLAGS2), 0x04));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_STATUS), 0x21));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_STATE), 2));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_DIRECTION), 0x10 + c.q));
        EXPECT_TRUE(m.reg(D0, c.q));
        // D1 holds the enemy's y minus the target's as a word: 50 - 100 leaves 0xFFCE under the
        // old upper half.
        EXPECT_TRUE(m.reg(D1, 0xD1D10000 | ((c.y - 100) & 0xFFFF)));
        EXPECT_TRUE(m.reg(A0, TARGET));
    }
}

TEST(LargeEnemyStates, DiagonalTurnsOfState2) {
    struct Case {
        uint32_t code, misc, status, after;
    };
    // misc bit 2 right wall, bit 3 left wall; status bit 0 top, bit 1 bottom.
    const Case cases[] = {
        {0, 0x04, 0x01, 2}, {0, 0x04, 0x00, 1}, {0, 0x00, 0x01, 3}, {0, 0x08, 0x02, 0},
        {1, 0x08, 0x01, 3}, {1, 0x08, 0x00, 0}, {1, 0x00, 0x01, 2}, {1, 0x04, 0x00, 1},
        {2, 0x08, 0x02, 0}, {2, 0x08, 0x00, 3}, {2, 0x00, 0x02, 1}, {2, 0x00, 0x01, 2},
        {3, 0x04, 0x02, 1}, {3, 0x04, 0x00, 2}, {3, 0x00, 0x02, 0}, {3, 0x08, 0x01, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " misc " + std::to_string(c.misc) + " status " +
                     std::to_string(c.status));
        Machine m;
        place(m, 100, 100);
        // Just the two leftward codes, 1 and 2, face left; the other two words stay 0.
        m.rom16(GM_LARGE_FACE_LEFT + 2 * 1, 1), m.rom16(GM_LARGE_FACE_LEFT + 2 * 2, 1);
        // A player close by: the sub-state counts nothing.
        m.ram8(GM_PLAYER_STATE, 2);
        m.ram32(field_addr(TARGET, SPR_X), 150u << 16), m.ram32(field_addr(TARGET, SPR_Y), 100u << 16);
        Record(m, ENEMY)
            .b(LARGE_STATE, 2)
            .b(LARGE_DIRECTION, c.code)
            .b(SPR_MISC, c.misc)
            .b(SPR_STATUS, c.status)
            .b(ACT_FLAGS2, LARGE_F2_BONUS_USED);
        m.regs.d[2] = 0xD2D2D2FF;
        ASSERT_EQ(m.call(Zq_0CCD30, 0x0CCD30), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_DIRECTION), c.after));
        EXPECT_TRUE(m.reg(D2, c.after == c.code ? 0xD2D2D200 : 0xD2D2D2FF)); // counted when nothing turns
        const uint32_t s = 0x00018000;                                       // no bonus left, hit points 30
        const bool left = c.after == 1 || c.after == 2, down = c.after >= 2;
        // The step already uses the turned direction, so the enemy leaves the wall on the same
        // frame that it touches it.
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), left ? (100u << 16) - s : (100u << 16) + s));
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_Y), down ? (100u << 16) + s : (100u << 16) - s));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_FACING), left ? 1 : 0));
        EXPECT_TRUE(m.reg(D0, 0));
        EXPECT_TRUE(m.reg(D5, 0x00018000));
    }
}

TEST(LargeEnemyStates, State2SpeedScriptsAndSubStates) {
    struct Case {
        const char* name;
        uint32_t sub, flags2, misc, contacts, player_x, countdown, burst;
        int32_t result;
        uint32_t speed, sub_after, countdown_after, burst_after, flags2_after;
    };
    // S is the class speed of 1.5 pixels and B the bonus of half a pixel, so a step with the bonus
    // is 2 pixels.
    constexpr uint32_t S = 0x00018000, B = 0x8000;
    // The bonus lasts until the second contact, which sets bit 0 of flags2. The countdown loses 1
    // a frame, or 2 with the faster bit 0x20, and holds while a player is near. At 0 it is
    // reloaded with the period, 40, and the burst starts with timer 30. Sub-states then run 0, 1,
    // 2 and back to 0, and the last two stand still.
    const Case cases[] = {
        {"the bonus while it lasts", 0, 0, 0, 0, 300, 5, 0, 0, S + B, 0, 4, 0, 0},
        {"a first wall keeps the bonus", 0, 0, 0x01, 0, 300, 5, 0, 0, S + B, 0, 4, 0, 0},
        {"the second wall ends it", 0, 0, 0x02, 1, 300, 5, 0, 0, S, 0, 4, 0, 0x01},
        {"faster: two counts", 0, 0x21, 0, 0, 300, 5, 0, 0, S + B, 0, 3, 0, 0x21},
        // The step has moved the enemy to x 101 before the players are looked at.
        {"a player 119 ahead counts nothing", 0, 0x01, 0, 0, 220, 5, 0, 0, S, 0, 5, 0, 0x01},
        {"a player 120 ahead counts", 0, 0x01, 0, 0, 221, 5, 0, 0, S, 0, 4, 0, 0x01},
        {"the countdown runs out: a burst", 0, 0x01, 0, 0, 300, 0, 0, 0, S, 1, 40, 30, 0x01},
        {"burst between shots", 1, 0x01, 0, 0, 300, 5, 0x25, 0, 0, 1, 5, 0x24, 0x01},
        {"burst shot frame: an unknown burst routine bails", 1, 0x01, 0, 0, 300, 5, 0x21, -1, 0, 0, 0, 0, 0},
        {"burst over", 1, 0x01, 0, 0, 300, 5, 0, 0, 0, 2, 5, 30, 0x01},
        {"aim step, three players: no fan", 2, 0x01, 0, 0, 300, 5, 0, 0, 0, 0, 5, 0, 0x01},
        {"aim step, two players: an unknown fan routine bails", 2, 0x09, 0, 0, 300, 5, 0, -1, 0, 0, 0, 0, 0},
        {"an unknown sub-state bails", 3, 0x01, 0, 0, 300, 5, 0, -1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        place(m, 100, 100);
        m.ram8(GM_PLAYER_STATE, 2);
        m.ram32(field_addr(TARGET, SPR_X), c.player_x << 16), m.ram32(field_addr(TARGET, SPR_Y), 100u << 16);
        m.rom_bytes(GM_LARGE_SCRIPT_CHOICE, {0, 1, 0, 0});
        Record(m, ENEMY)
            .b(LARGE_STATE, 2)
            .b(LARGE_SUB_2, c.sub)
            .b(LARGE_DIRECTION, 0) // right and up, nothing touched
            .b(SPR_MISC, c.misc)
            .b(ACT_FLAGS2, c.flags2)
            .b(LARGE_CONTACTS, c.contacts)
            .w(LARGE_COUNTDOWN, c.countdown)
            .w(ACT_PERIOD_B, 40);
        m.ram8(GM_LARGE_BURST_TIMER, c.burst);
        ASSERT_EQ(m.call(Zq_0CCD30, 0x0CCD30), c.result);
        if (c.result < 0) {
            // The other bailing rows get part of the way first, so an untouched machine is
            // demanded just for the sub-state that has no code.
            if (c.sub == 3) {
                EXPECT_TRUE(m.changed_only({}));
            }
            continue;
        }
        EXPECT_TRUE(m.returned());
        if (c.sub == 0) {
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), (100u << 16) + c.speed));
            // Misc bits 0 and 1 count as contacts here although the turn looks at bits 2 and 3, so
            // these rows add a contact and still move on to the right.
            EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_CONTACTS), c.contacts + (c.misc ? 1 : 0)));
            // Above a quarter of the hit points the script comes from the choice bytes.
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_SCRIPT), GM_LARGE_SCRIPT_SETTLE));
        } else {
            EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, SPR_X), 100u << 16));
        }
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_SUB_2), c.sub_after));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, LARGE_COUNTDOWN), c.countdown_after));
        EXPECT_TRUE(m.ram8_is(GM_LARGE_BURST_TIMER, c.burst_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, ACT_FLAGS2), c.flags2_after));
    }
    {
        SCOPED_TRACE("a diagonal code 4 bails before any write");
        Machine m;
        place(m, 100, 100);
        Record(m, ENEMY).b(LARGE_STATE, 2).b(LARGE_DIRECTION, 4);
        EXPECT_EQ(m.call(Zq_0CCD30, 0x0CCD30), -1);
        EXPECT_TRUE(m.changed_only({}));
    }
    {
        SCOPED_TRACE("below a quarter of the hit points: the diagonal script");
        Machine m;
        place(m, 100, 100);
        // 9 is one below the quarter of 10, which swaps the chosen script for the diagonal one.
        Record(m, ENEMY).b(LARGE_STATE, 2).w(LARGE_HIT_POINTS, 9).b(ACT_FLAGS2, 1);
        ASSERT_EQ(m.call(Zq_0CCD30, 0x0CCD30), 0);
        EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_SCRIPT), GM_LARGE_SCRIPT_DIAGONAL));
    }
}

TEST(LargeEnemyStates, Dispatch) {
    struct Case {
        const char* name;
        uint32_t state, routine;
        int32_t result;
    };
    // The routine address is read from the ROM table and has to be one of the state routines;
    // anything else bails before a write, even for a valid state number.
    const Case cases[] = {
        {"state 0", 0, 0x0CC808, 0},
        {"state 1", 1, 0x0CCCBC, 0},
        {"state 2", 2, 0x0CCD30, 0},
        {"a routine the table should not hold", 1, 0x0CC900, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        place(m, 40, 50);
        m.rom32(GM_LARGE_STATE_TABLE + 4 * c.state, c.routine);
        // The sub-states are picked to be quiet: sub-state 3 without a wall or velocity moves
        // nothing, and sub-state 2 of the last state just returns to 0. One trace is left for each
        // state, so it shows which routine ran.
        Record(m, ENEMY).b(LARGE_STATE, c.state).b(LARGE_SUB_0, 3).b(LARGE_SUB_2, 2);
        m.ram16(GM_LARGE_STATE_TIMER, 10);
        ASSERT_EQ(m.call(Zq_0CC7EC, 0x0CC7EC), c.result);
        if (c.result < 0) {
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        EXPECT_TRUE(m.returned());
        // The dispatcher's return address stays in the stack memory below the entry pointer, where
        // the original call would have pushed it.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0CC7F8));
        EXPECT_TRUE(m.ram16_is(GM_LARGE_STATE_TIMER, c.state == 1 ? 9 : 10));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, LARGE_SUB_2), c.state == 2 ? 0 : 2));
    }
}

// Runs the steps together: class speed, period, hit handling, player watch, state and bar. A bar
// state or enemy state without code has to be found before the first write, because a bail half
// way through would leave a frame that can't be run again.
TEST(LargeEnemyFrame, OneFrame) {
    struct Case {
        const char* name;
        uint32_t bar_state, state, hit;
        int32_t result;
    };
    const Case cases[] = {
        {"bar empty: the whole frame", 2, 2, 0, 0},
        {"the last hit point: the death is set up", 2, 2, 0x10, 0},
        {"a bar state without code bails first", 3, 2, 0, -1},
        {"a state without code bails first", 2, 3, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        place(m, 100, 100);
        // Rank level 4 selects the fifth word of the table, so the period must come out as 333.
        m.rom16(GM_LARGE_PERIOD_WORDS + 2 * 4, 333);
        m.ram16(GM_RANK_LEVEL, 4);
        m.ram16(GM_SPEED_CLASS, 1);
        m.rom32(GM_ROM_CLASS_SPEED_TABLE + 4, 0x00024000);
        m.ram8(GM_HP_BAR_STATE, c.bar_state);
        m.ram8(GM_HP_BAR_HALF, 1);
        m.ram8(GM_PLAYER_STATE, 2);
        Record(m, ENEMY)
            .b(SPR_STATUS, 0xFF)
            .b(SPR_FACING, c.hit)
            .w(LARGE_HIT_POINTS, c.hit ? 1 : 30)
            .b(LARGE_STATE, c.state)
            .b(LARGE_SUB_2, 2)
            .b(ACT_FLAGS2, 0x01);
        m.ram8(field_addr(TARGET, SPR_MISC), 0x80); // the target is down: no fan from the aim step
        // The slot starts empty, so the frame has to fill in its own routine. On a death the
        // after-death routine must be what remains there, so the normal one may not be stored
        // after the hit handling.
        m.ram32(SLOT, 0);
        for (int i = 0; i < 8; i++) m.regs.d[i] = 0x1000 + static_cast<uint32_t>(i);
        m.regs.a[1] = 0xA1A1A1A1;
        ASSERT_EQ(m.call(Zq_0CC732, 0x0CC732), c.result);
        if (c.result < 0) {
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        EXPECT_TRUE(m.returned());
        // From 0xFF the status loses bits 3, 4 and 6 and keeps the rest.
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, SPR_STATUS), 0xA7));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_MOVE_KIND), 6));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_HITBOX), 0x3033));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_PERIOD_B), 333));
        EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, ACT_FLAGS2), 0x05)); // one player in play
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_HALF, 0));
        EXPECT_TRUE(m.ram32_is(SLOT, c.hit ? GM_LARGE_AFTER_DEATH : GM_LARGE_FRAME_ROUTINE));
        EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, LARGE_HIT_POINTS), c.hit ? 0 : 30));
        // The bar step keeps D0-D5 and A0-A4 as the frame's steps left them.
        EXPECT_TRUE(m.reg(D5, 0x00024000));
        EXPECT_TRUE(m.reg(D0, 10));         // the hit handling's quarter of the hit points
        EXPECT_TRUE(m.reg(A0, TARGET));     // the aim step's target
        EXPECT_TRUE(m.reg(A1, 0xA1A1A1A1)); // the watch is off: A1 untouched
    }
}

TEST(LargeEnemyFrame, BarGrowthStep) {
    struct Case {
        const char* name;
        uint32_t timer;
        uint32_t timer_after, count_after, half_after, drawn;
    };
    // The growth timer counts down to 0; on the next frame a half cell is drawn and the timer is
    // reloaded with 8. The count goes up one half at a time, and the bar grows while it is below
    // the hit points, here 0 against 40.
    const Case cases[] = {
        {"the growth countdown runs", 3, 2, 0, 0, 0},
        {"a half cell drawn below the hit points", 0, 8, 1, 1, 0x04561111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        place(m, 100, 100);
        m.rom16(GM_LARGE_PERIOD_WORDS, 333);
        m.rom_bytes(0x084C22, {0, 0, 0x11, 0x11}); // the half cell's one-tile map
        m.ram16(GM_BOSS_HIT_POINTS, 40);
        m.ram8(GM_HP_BAR_STATE, 0);
        m.ram8(GM_HP_BAR_TIMER, c.timer);
        m.ram32(GM_HP_BAR_CELL, GM_LARGE_BAR_FIRST_CELL);
        Record(m, ENEMY).b(LARGE_STATE, 2).b(LARGE_SUB_2, 2).b(ACT_FLAGS2, 0x01);
        m.ram8(field_addr(TARGET, SPR_MISC), 0x80); // the target is down: no fan from the aim step
        m.ram32(SLOT, 0);
        ASSERT_EQ(m.call(Zq_0CC732, 0x0CC732), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_TIMER, c.timer_after));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_COUNT, c.count_after));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_HALF, c.half_after));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_STATE, 0));
        // The cell pointer waits for the second half: one half drawn still belongs to the first
        // cell.
        EXPECT_TRUE(m.ram32_is(GM_HP_BAR_CELL, GM_LARGE_BAR_FIRST_CELL));
        EXPECT_TRUE(m.ram32_is(GM_LARGE_BAR_FIRST_CELL, c.drawn));
        EXPECT_TRUE(m.ram32_is(SLOT, GM_LARGE_FRAME_ROUTINE));
        // The bar step's saves undo the draw's A0 and A1 and the scale's D4 and D5.
        EXPECT_TRUE(m.reg(D0, 10));
        EXPECT_TRUE(m.reg(A0, TARGET));
        // The calm counter is in the list because the watch is off in these rows, and then each
        // frame adds 1 to it.
        EXPECT_TRUE(m.changed_only({{ENEMY, 128},
                                    {GM_LARGE_CALM_COUNTER, 2},
                                    {GM_HP_BAR_TIMER, 1},
                                    {GM_HP_BAR_HALF, 1},
                                    {GM_HP_BAR_COUNT, 1},
                                    {GM_LARGE_BAR_FIRST_CELL, 4},
                                    {m.entry.a[7] - 0x80, 0x80}}));
    }
}

TEST(LargeEnemyFrame, BarDamageStep) {
    constexpr uint32_t C0 = GM_LARGE_BAR_FIRST_CELL;
    // The sweep's state and timer are neighbouring bytes, which is why one two-byte range covers
    // both in the list of changes.
    constexpr uint32_t SWEEP_STATE = 0x40EF18, SWEEP_TIMER = 0x40EF19, SWEEP_BUSY = 0x40EF15;
    constexpr uint32_t SWEEP_DONE = 0x40EF17;
    struct Case {
        const char* name;
        uint32_t hp, hit, count, half, cell, scale, sweep, sweep_timer, sweep_row;
        int32_t result;
        uint32_t count_after = 0, half_after = 0, cell_after = 0, bar_state_after = 0, sweep_after = 0,
                 sweep_timer_after = 0;
        bool sweep_object = false;
    };
    // The count is in halves, two to a cell of 4 bytes: 40 halves are 20 cells, and the last is at
    // C0 + 19 x 4 = C0 + 76. Losing a half draws the half image; losing the other clears the cell
    // and steps the pointer back to C0 + 72. The third row takes two halves in one frame, which
    // leaves the pointer at C0 - 4 and the bar in state 2.
    const Case cases[] = {
        {"a hit point off a full bar: a half cell drawn, the sweep set up", 39, 0, 40, 0, C0 + 76, 0, 0, 5,
         0x0C8DEA, 0, 39, 1, C0 + 76, 1, 1, 0, false},
        {"this frame's hit takes the half cell off", 39, 0x10, 39, 1, C0 + 76, 0, 1, 3, 0x0C8DEA, 0, 38, 0,
         C0 + 72, 1, 1, 2, false},
        {"the last halves off: the bar state moves on, a sweep object due", 0, 0, 2, 0, C0, 0, 1, 0, 0x0C8DEA,
         0, 0, 0, C0 - 4, 2, 1, 16, true},
        {"a sweep state without code bails first", 39, 0, 40, 0, C0 + 76, 0, 2, 5, 0x0C8DEA, -1},
        {"scale 16 with no hit points left never stops: bails first", 0, 0, 2, 0, C0, 16, 1, 5, 0x0C8DEA, -1},
        {"a hit that would leave it never stopping bails first", 1, 0x10, 2, 0, C0, 16, 1, 5, 0x0C8DEA, -1},
        {"a sweep object due from another routine bails first", 39, 0, 40, 0, C0 + 76, 0, 1, 0, 0x0C0045, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        place(m, 100, 100);
        m.rom16(GM_LARGE_PERIOD_WORDS, 333);
        m.rom_bytes(0x084C22, {0, 0, 0x11, 0x11}); // the half cell's one-tile map
        // Row 45 names the sweep object's routine. It matters only when the object is due, so a
        // wrong address bails with the sweep timer at 0.
        m.rom32(METHOD_ROWS + 8 * 45 + 4, c.sweep_row);
        m.ram16(GM_BOSS_HIT_POINTS, c.hp);
        m.ram8(GM_HP_BAR_STATE, 1);
        m.ram8(GM_HP_BAR_COUNT, c.count);
        m.ram8(GM_HP_BAR_HALF, c.half);
        m.ram32(GM_HP_BAR_CELL, c.cell);
        m.ram8(GM_HP_BAR_SCALE, c.scale);
        m.ram8(SWEEP_STATE, c.sweep);
        m.ram8(SWEEP_TIMER, c.sweep_timer);
        m.ram32(c.cell, 0x04562222); // a full cell
        Record(m, ENEMY)
            .b(LARGE_STATE, 2)
            .b(LARGE_SUB_2, 2)
            .b(ACT_FLAGS2, 0x01)
            .b(SPR_FACING, c.hit)
            .w(LARGE_HIT_POINTS, 30);
        m.ram8(field_addr(TARGET, SPR_MISC), 0x80); // the target is down: no fan from the aim step
        m.ram32(SLOT, 0);
        for (int i = 0; i < 8; i++) m.regs.d[i] = 0x1000 + static_cast<uint32_t>(i);
        ASSERT_EQ(m.call(Zq_0CC732, 0x0CC732), c.result);
        if (c.result < 0) {
            // These rows include one where this frame's hit itself brings the points to 0 at scale
            // 16, so the bail has to foresee the hit and not just look at the current count.
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        EXPECT_TRUE(m.returned());
        // The hit handling runs before the bar, so the second row's bar already follows 38 points,
        // not 39.
        EXPECT_TRUE(m.ram16_is(GM_BOSS_HIT_POINTS, c.hit ? c.hp - 1 : c.hp));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_COUNT, c.count_after));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_HALF, c.half_after));
        EXPECT_TRUE(m.ram32_is(GM_HP_BAR_CELL, c.cell_after));
        EXPECT_TRUE(m.ram8_is(GM_HP_BAR_STATE, c.bar_state_after));
        EXPECT_TRUE(m.ram8_is(SWEEP_STATE, c.sweep_after));
        EXPECT_TRUE(m.ram8_is(SWEEP_TIMER, c.sweep_timer_after));
        // The busy byte goes to 1 on the frame that creates the object, when the timer is also
        // reloaded with 16.
        EXPECT_TRUE(m.ram8_is(SWEEP_BUSY, c.sweep_object ? 1 : 0));
        // A half left: the cell shows the half image; an empty half: the cell cleared.
        EXPECT_TRUE(m.ram32_is(c.cell, c.half_after ? 0x04561111 : 0));
        // The object shares the shot pool and its search order, so in an empty pool it gets record
        // 42.
        const uint32_t sweep = GM_SHOT_POOL + 64 * 42;
        if (c.sweep_object) {
            EXPECT_TRUE(m.ram32_is(field_addr(sweep, SPR_X), 40u << 16));
            EXPECT_TRUE(m.ram32_is(field_addr(sweep, SPR_Y), 32u << 16));
            EXPECT_TRUE(m.ram8_is(SWEEP_DONE, 0));
        }
        // The bar step's saves undo the damage routine's D0, A0 and A1.
        EXPECT_TRUE(m.reg(D0, 10));
        EXPECT_TRUE(m.reg(A0, TARGET));
        std::vector<ram_range_t> changed = {
            {ENEMY, 128},        {GM_LARGE_CALM_COUNTER, 2},   {GM_BOSS_HIT_POINTS, 2}, {GM_HP_BAR_STATE, 1},
            {GM_HP_BAR_CELL, 4}, {GM_HP_BAR_HALF, 2},          {GM_HP_BAR_COUNT, 1},    {SWEEP_STATE, 2},
            {c.cell, 4},         {m.entry.a[7] - 0x100, 0x100}};
        // The pool record is allowed to change just when an object is due, so an object created
        // too early fails the other rows.
        if (c.sweep_object) changed.push_back({sweep, 64});
        EXPECT_TRUE(m.changed_only(changed));
    }
}

} // namespace
