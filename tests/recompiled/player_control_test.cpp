// Player control and shot dispatch: fire with its three shot paths and the plain shot, the score it
// awards, the control step's jump, walk and idle count (and its reading of ROM after a list shot),
// the drift step, the jump frame routine and the animation-held step.
#include "player_fixture.h"

#include <gtest/gtest.h>

using namespace playerfix;

namespace {

// Each case builds a fresh PlayerMachine, fills in the few ROM table entries and RAM fields the
// routine reads, puts the player record in A6 and calls the routine by its address. Results are
// read back from the record, the global counters, the registers and the port writes, and
// changed_only then rejects writes outside a list of allowed ranges. A result of 0 means the
// routine ran to its return, and -1 means it bailed. The small helpers before the tests hold the
// setup that the fire, control, drift and jump tests share.
constexpr uint32_t INPUT = 0x400700;
// Pattern lists lie 16 bytes apart and hold shot kinds as words, ended by 0xFFFF. Pattern 1
// therefore starts at PATTERNS + 16.
constexpr uint32_t PATTERNS = 0x018320;

// Shot kinds' creation routines: the plain shot for the kinds a test uses.
void kinds_plain(Machine& m, std::initializer_list<uint32_t> kinds) {
    for (uint32_t k : kinds) {
        // The kind table has 8 bytes per kind. The first long ends up in the new shot's
        // OBJ_ROUTINE, so adding k to it lets a test tell from the record which kind was created.
        m.rom32(0x0426DE + 8 * k, 0x0B0000 + k);
        // The second long selects the creation routine. A kind the test fires without this entry
        // would not reach the plain shot, and a routine that is not known makes the fire bail.
        m.rom32(0x0426E2 + 8 * k, 0x0B1314);
    }
}
// Every record the plain shot could take is live, so it creates nothing.
void shots_full(Machine& m) {
    // Bit 7 of a record's first byte marks it live, and nothing else in these 45 records has to be
    // filled in. A test can free one of them again to steer the shot into it.
    for (uint32_t i = 23; i < 68; i++) m.ram8(gm_object(i), 0x80);
}
// Gives player p a record whose input pointer leads to INPUT, so a test sets the buttons by
// writing bytes there. Positions are 16.16 fixed point: 0x00640000 is x = 100 and 0x00C80000 is y
// = 200.
uint32_t shooter(PlayerMachine& m, uint32_t p) {
    const uint32_t rec = m.play(p);
    m.ram32(field_addr(rec, ACT_TARGET), INPUT);
    m.ram32(field_addr(rec, SPR_X), 0x00640000);
    m.ram32(field_addr(rec, SPR_Y), 0x00C80000);
    return rec;
}
// The upper bound of what one fire may write when no shot record is taken. A range listed here
// need not change, so the same list serves each path. Per-player bytes are indexed by p and scores
// by 4 * p, so a write to the other player's entry fails the check. The last range is the stack
// below the entry A7.
std::vector<ram_range_t> fire_ranges(const Machine& m, uint32_t rec, uint32_t p) {
    return with_sound({{field_addr(rec, SPR_FLAGS), 1},
                       {field_addr(rec, PLAYER_FRAME_SEQ), 2},
                       {field_addr(rec, ACT_SHOT_KIND), 2},
                       {GM_PLAYER_SPECIAL_SHOTS + p, 1},
                       {PLAYER_STAT_SHOTS, 1},
                       {GM_PLAYER_SCORE + 4 * p, 4},
                       {GM_TOP_SCORE, 4},
                       {GM_TOP_SCORE_STAGE, 2},
                       {m.entry.a[7] - 200, 200}});
}

TEST(PlayerFire, ShotPathsAndTheFirePose) {
    // The want_ fields are the values after the call. A sound of 0 means that no shot was fired at
    // all, while list and counted tell the two normal paths apart from the special shot.
    struct Case {
        const char* name;
        uint32_t round_over, kind, specials, pattern;
        uint32_t want_kind, want_specials, sound;
        bool list, counted;
    };
    // The rows show the order of choice. Round over or kind 0xFFFF stops after the pose. A special
    // shot is taken before the count, so 2 specials become 1 while the count stays at 3. With no
    // specials and pattern 0 the count is spent, 3 to 2, and at 0 the pattern-0 list is fired. A
    // nonzero pattern fires its list even with a count of 3 left, and leaves that count alone.
    const Case cases[] = {
        {"round over: only the fire pose", 1, 3, 0, 0, 3, 0, 0, false, false},
        {"no shot kind: only the fire pose", 0, 0xFFFF, 0, 0, 0xFFFF, 0, 0, false, false},
        {"a special shot", 0, 3, 2, 0, 3, 1, 10, false, false},
        {"a counted shot", 0, 3, 0, 0, 2, 0, 1, false, true},
        {"count used up: the pattern-0 list", 0, 0, 0, 0, 0, 0, 1, true, false},
        {"a pattern's list", 0, 3, 0, 1, 3, 0, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        // One kind per path: 53 is the special shot, 74 the counted one, 7 the pattern-0 list, and
        // 5 and 6 the two entries of pattern 1.
        kinds_plain(m, {53, 74, 5, 6, 7});
        shots_full(m);
        m.rom_words(PATTERNS, {7, 0xFFFF});
        m.rom_words(PATTERNS + 16, {5, 6, 0xFFFF});
        const uint32_t rec = shooter(m, 1);
        m.ram8(field_addr(rec, SPR_FLAGS), 0x84);
        // Nonzero beforehand, so that the later check for 0 proves the routine cleared the word.
        m.ram_bytes(field_addr(rec, PLAYER_FRAME_SEQ), {7, 7});
        m.ram8(GM_ROUND_OVER_FLAG, c.round_over);
        m.ram16(field_addr(rec, ACT_SHOT_KIND), c.kind);
        m.ram8(GM_PLAYER_SPECIAL_SHOTS + 1, c.specials);
        m.ram8(PLAYER_SHOT_PATTERN + 1, c.pattern);
        m.ram8(GM_GAME_MODE, 2);
        m.regs.a[6] = rec;
        // A marker in the upper half of D7. The fire may replace only the low word with the shot
        // count, and the check below needs the 0x7777 to survive.
        m.regs.d[7] = 0x77770000;
        ASSERT_EQ(m.call(Zq_018158, 0x018158), 0);
        EXPECT_TRUE(m.returned());
        // 0x84 with bit 6 added gives 0xC4. That bit is the fire pose, and it is set even in the
        // rows that fire nothing.
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_FLAGS), 0xC4));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, PLAYER_FRAME_SEQ), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_SHOT_KIND), c.want_kind));
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_SPECIAL_SHOTS + 1, c.want_specials));
        if (c.sound) {
            // Sound numbers for the second player lie 32 above those of the first, so the counted
            // shot's sound 1 is heard as 33 here.
            EXPECT_TRUE(m.sounded(c.sound + 32));
            EXPECT_TRUE(m.reg(D7, 0x77770000 | c.want_kind));
        } else {
            EXPECT_TRUE(m.port_writes().empty());
            // Without a shot these registers must come out as they went in, which shows that the
            // routine left before its shot paths.
            EXPECT_TRUE(m.kept({D0, D1, D7, A0}));
        }
        // The statistic goes up once per fire, not once per shot: the pattern-1 list holds two
        // kinds and still counts 1. Special shots are not counted.
        EXPECT_TRUE(m.ram8_is(PLAYER_STAT_SHOTS, (c.list || c.counted) ? 1 : 0));
        if (c.specials) {
            // The shot's start height is left in D0: y = 200 less 11 (0xB0000) gives 189.
            EXPECT_TRUE(m.reg(D0, 0x00C80000 - 0xB0000));
        }
        if (c.list) {
            // A0 stops just behind the 0xFFFF that ends the list. Pattern 0 has one kind and the
            // end word, 4 bytes; pattern 1 has two kinds and the end word, 6 bytes. The control
            // step later reads through this A0.
            EXPECT_TRUE(m.reg(A0, PATTERNS + 16 * c.pattern + (c.pattern ? 6 : 4)));
            // The end word was read into the low half of D1, and the upper half keeps its entry
            // value.
            EXPECT_TRUE(m.reg(D1, m.entry.d[1] | 0xFFFF));
        }
        if (c.list || c.counted) {
            EXPECT_TRUE(m.reg(D0, (m.entry.d[0] & 0xFFFF0000) | 1));
        }
        EXPECT_TRUE(m.changed_only(fire_ranges(m, rec, 1)));
    }
}

TEST(PlayerFire, CountedShotsThenTheList) {
    PlayerMachine m;
    kinds_plain(m, {74, 7});
    shots_full(m);
    m.rom_words(PATTERNS, {7, 0xFFFF});
    const uint32_t rec = shooter(m, 0);
    m.ram16(field_addr(rec, ACT_SHOT_KIND), 3);
    // Starting at 3, the count falls to 2, 1 and 0. The fourth fire finds 0 and takes the list,
    // which leaves the count at 0 instead of wrapping it to 0xFFFF, the value for no shot kind.
    for (uint32_t want : {2u, 1u, 0u, 0u}) {
        m.regs.a[6] = rec;
        // Cleared before each call so that the A0 checked after the loop can only come from the
        // last fire.
        m.regs.a[0] = 0;
        // The machine is reused across the four fires, so each call gets the same stack start
        // again.
        m.regs.a[7] = STACK_TOP;
        ASSERT_EQ(m.call(Zq_018158, 0x018158), 0);
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_SHOT_KIND), want));
    }
    EXPECT_TRUE(m.reg(A0, PATTERNS + 4)); // only the fourth fire went through the list
}

TEST(PlayerFire, PlainShotRecord) {
    // With the shot pool full the plain shot takes the last plorb record when it is free, sets it
    // up and takes the first step of its animation: drawn mirrored, as it flies left.
    PlayerMachine m;
    kinds_plain(m, {53});
    shots_full(m);
    // The start of the shot's animation script. Its first word shows up as the sprite and its
    // second as the frame delay once the first step has been taken.
    m.rom_words(0x0B2A8C, {0x0123, 4, 0});
    const uint32_t s = gm_object(23);
    // Record 23 is the only free one, so the shot has to land there.
    m.ram8(s, 0);
    // Leftover values in the freed record: the table byte must be cleared by the setup, and the
    // 0x3F below must be replaced as a whole, not merged with the new case bits.
    m.ram8(field_addr(s, SPR_TABLE_BYTE), 0x55);
    m.ram_bytes(field_addr(s, OBJ_CONTACT_BITS),
                {0x3F, 0x66}); // the byte after the case bits is not the shot's
    const uint32_t rec = shooter(m, 1);
    m.ram8(field_addr(rec, SPR_FLAGS), 0x86); // drawn mirrored: the shot flies left
    m.ram16(field_addr(rec, ACT_SHOT_KIND), 1);
    m.ram8(GM_PLAYER_SPECIAL_SHOTS + 1, 1);
    m.regs.a[6] = rec;
    ASSERT_EQ(m.call(Zq_018158, 0x018158), 0);
    EXPECT_TRUE(m.returned());
    // The first byte is 0x8E, which is the 0x8C of an unmirrored shot plus the mirror bit 0x02
    // taken over from the player's flags.
    EXPECT_TRUE(m.ram32_is(field_addr(s, SPR_FLAGS), 0x8E004001));
    EXPECT_TRUE(m.ram16_is(field_addr(s, SPR_DEPTH), 0xFE00));
    EXPECT_TRUE(m.ram16_is(field_addr(s, OBJ_HITBOX), 0x1212));
    EXPECT_TRUE(m.ram32_is(field_addr(s, OBJ_ROUTINE), 0x0B0000 + 53));
    EXPECT_TRUE(m.ram8_is(field_addr(s, OBJ_KIND), 53));
    EXPECT_TRUE(m.ram8_is(field_addr(s, OBJ_OWNER), 1));        // the special shot's word: the player
    EXPECT_TRUE(m.ram8_is(field_addr(s, OBJ_CONTACT_BITS), 8)); // enemy case 1, no player case
    EXPECT_TRUE(m.ram8_is(field_addr(s, OBJ_CONTACT_BITS) + 1, 0x66));
    // As a signed 16.16 value this is -4, so the shot moves 4 to the left per step. The sign has
    // to agree with the mirrored drawing.
    EXPECT_TRUE(m.ram32_is(field_addr(s, OBJ_FLIGHT_SPEED), 0xFFFC0000));
    EXPECT_TRUE(m.ram32_is(field_addr(s, SPR_X), 0x00640000));
    EXPECT_TRUE(m.ram32_is(field_addr(s, SPR_Y), 0x00C80000 - 0xB0000));
    EXPECT_TRUE(m.ram32_is(field_addr(s, OBJ_SCRIPT), 0x0B2A8C));
    EXPECT_TRUE(m.ram16_is(field_addr(s, SPR_SPRITE), 0x0123));
    EXPECT_TRUE(m.ram16_is(field_addr(s, OBJ_FRAME_INDEX), 0));
    EXPECT_TRUE(m.ram16_is(field_addr(s, OBJ_FRAME_DELAY), 4));
    EXPECT_TRUE(m.ram8_is(field_addr(s, SPR_TABLE_BYTE), 0));
    EXPECT_TRUE(m.ram8_is(GM_PLAYER_SPECIAL_SHOTS + 1, 0));
    std::vector<ram_range_t> allowed = fire_ranges(m, rec, 1);
    // This test does create a shot, so its whole record joins the ranges that a fire may change.
    allowed.push_back({s, OBJECT_SIZE});
    EXPECT_TRUE(m.changed_only(allowed));
}

TEST(PlayerFire, PlainShotMeetsTheEnemies) {
    // The plain shot carries enemy case 1 in its contact byte: the contact pass that follows knocks
    // out the resting enemy it was fired onto and keeps the shot on it.
    constexpr uint32_t ENEMY_CASES = 0x04491A, KNOCK_OUT = 0x04494A, STATE_FLAGS = 0x01BA88;
    // AWARDS has 4 bytes per shot kind. ENEMY_SHOT and BONUS_CODE are offsets into the enemy's
    // record, not addresses.
    constexpr uint32_t AWARDS = 0x0AB634, ENEMY_SHOT = 68, BONUS_CODE = 92;
    PlayerMachine m;
    kinds_plain(m, {74});
    boxes(m);
    m.rom32(ENEMY_CASES + 4, KNOCK_OUT);
    m.rom8(STATE_FLAGS, 1);
    // The award word is looked up by the shot's kind, 74, and must turn up in the enemy's
    // BONUS_CODE field.
    m.rom16(AWARDS + 4 * 74, 0x0456);
    const uint32_t rec = shooter(m, 0);
    m.ram16(field_addr(rec, ACT_SHOT_KIND), 3);
    const uint32_t e = GM_ENEMY_TABLE;
    m.ram8(field_addr(e, SPR_FLAGS), 0x84);
    m.ram32(field_addr(e, SPR_X), 0x00640000);
    // The enemy rests at the shot's start point, x = 100 and y = 189, so the two overlap before
    // the shot has moved.
    m.ram32(field_addr(e, SPR_Y), 0x00C80000 - 0xB0000);
    m.regs.a[6] = rec;
    ASSERT_EQ(m.call(Zq_018158, 0x018158), 0);
    // With the pool empty the shot goes into pool record 42, not record 0.
    const uint32_t s = GM_SHOT_POOL + 42 * OBJECT_SIZE;
    ASSERT_TRUE(m.ram8_is(field_addr(s, SPR_FLAGS), 0x8C));
    // The contact pass is a second call on the same machine, and the shot record left by the fire
    // is its input. The stack pointer is set back first.
    m.regs.a[7] = STACK_TOP;
    ASSERT_EQ(m.call(Zq_0446A6, 0x0446A6), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram8_is(field_addr(s, SPR_FACING), 0x04));
    EXPECT_TRUE(m.ram16_is(field_addr(e, ACT_HIT_KIND), 3));
    EXPECT_TRUE(m.ram16_is(e + BONUS_CODE, 0x0456));
    EXPECT_TRUE(m.ram32_is(e + ENEMY_SHOT, s));
    EXPECT_TRUE(m.reg(D6, 16));
    // A6 ends 44 records past the pool's start, beyond the shot in record 42, so the pass went on
    // after the hit.
    EXPECT_TRUE(m.reg(A6, GM_SHOT_POOL + 44 * OBJECT_SIZE));
    // The fire itself made a sound, so this check and changed_only below cover the contact pass
    // alone, not both calls.
    EXPECT_TRUE(m.port_writes().empty());
    EXPECT_TRUE(m.changed_only({{field_addr(s, SPR_FACING), 1},
                                {field_addr(e, ACT_HIT_KIND), 2},
                                {e + BONUS_CODE, 2},
                                {e + ENEMY_SHOT, 4},
                                {STACK_TOP - 0x100, 0x100}}));
}

TEST(PlayerFire, UnknownCreationRoutineBails) {
    PlayerMachine m;
    // Kind 74 gets a creation routine that the native code does not handle. The result must be -1
    // and no sound may have gone out by then.
    m.rom32(0x0426E2 + 8 * 74, 0x0C0000);
    const uint32_t rec = shooter(m, 0);
    m.ram16(field_addr(rec, ACT_SHOT_KIND), 3);
    m.regs.a[6] = rec;
    EXPECT_EQ(m.call(Zq_018158, 0x018158), -1);
    EXPECT_TRUE(m.port_writes().empty());
}

TEST(PlayerAward, CapAndTopScore) {
    struct Case {
        const char* name;
        uint32_t mode, score, top;
        uint16_t top_stage, stage;
        uint32_t want_score, want_top, want_top_stage;
    };
    // Each fire here awards 10 points. 495 becomes 505, beats 500 and takes stage 2 along. 490
    // becomes 500, a tie, where the higher of the two stages is kept. In the last row 100000000 is
    // cut to 99999999, which again ties with the top, so stage 1 replaces 0. In game mode 0
    // neither score moves.
    const Case cases[] = {
        {"outside a game nothing counts", 0, 100, 500, 1, 2, 100, 500, 1},
        {"below the top", 2, 100, 500, 1, 2, 110, 500, 1},
        {"a new top score takes the stage", 2, 495, 500, 1, 2, 505, 505, 2},
        {"a tie with a stage not lower", 2, 490, 500, 2, 2, 500, 500, 2},
        {"a tie with a lower stage keeps the top's stage", 2, 490, 500, 3, 2, 500, 500, 3},
        {"the cap", 2, 99999990, 99999999, 0, 1, 99999999, 99999999, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        kinds_plain(m, {74});
        // No shot record can be taken, so the award does not depend on a shot being created, and
        // fire_ranges is enough for the check at the end.
        shots_full(m);
        const uint32_t rec = shooter(m, 1);
        m.ram16(field_addr(rec, ACT_SHOT_KIND), 3);
        m.ram8(GM_PLAYER_ITEM_FLAGS + 1, 0x20);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram32(GM_PLAYER_SCORE + 4, c.score);
        m.ram32(GM_TOP_SCORE, c.top);
        m.ram16(GM_TOP_SCORE_STAGE, c.top_stage);
        // Stages are words, so player 1 is at + 2, while the scores are longs at + 4.
        m.ram16(GM_PLAYER_STAGE + 2, c.stage);
        m.regs.a[6] = rec;
        ASSERT_EQ(m.call(Zq_018158, 0x018158), 0);
        EXPECT_TRUE(m.ram32_is(GM_PLAYER_SCORE + 4, c.want_score));
        EXPECT_TRUE(m.ram32_is(GM_TOP_SCORE, c.want_top));
        EXPECT_TRUE(m.ram16_is(GM_TOP_SCORE_STAGE, c.want_top_stage));
        EXPECT_TRUE(m.changed_only(fire_ranges(m, rec, 1)));
    }
}

TEST(PlayerControl, WalkIdleAndJump) {
    constexpr uint32_t ANIMS = 0x1D1000, BEHAVIOURS = 0x1D1100;
    struct Case {
        const char* name;
        uint32_t now, pressed, idle, anim_number, misc, pose;
        int32_t dx;
        uint32_t want_idle, want_facing, want_anim, score;
        bool jump;
    };
    // In the held byte 0x08 is right and 0x04 is left, and dx is 1.5 pixels as 16.16. The
    // left-stopped row still moves but earns no point. A walk resets the idle count to 0. The jump
    // row holds right as well, yet x stays put, because the jump replaces the walk in that frame.
    const Case cases[] = {
        {"both directions: right wins", 0x0C, 0, 7, 0, 0, 0, 0x18000, 0, 0x80, 1, 1, false},
        {"left, stopped on the left: no point", 0x04, 0, 7, 1, 0x08, 0, -0x18000, 0, 0x81, 1, 0, false},
        {"left in the fire pose keeps the animation", 0x04, 0, 7, 0, 0, 0x40, -0x18000, 0, 0x81, 0, 1, false},
        {"idle counts", 0, 0, 7, 0, 0, 0, 0, 8, 0x80, 0, 0, false},
        {"idle stops at 255", 0, 0, 255, 3, 0, 0, 0, 255, 0x80, 3, 0, false},
        {"idle reaches 255: the idle animation", 0, 0, 254, 0, 0, 0, 0, 255, 0x80, 9, 0, false},
        {"idle restarts the standing animation", 0, 0, 3, 2, 0, 0, 0, 4, 0x80, 0, 0, false},
        {"jump to the right", 0x08, 0x20, 7, 0, 0, 0, 0, 0, 0x80, 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        const uint32_t rec = shooter(m, 1);
        m.ram8(field_addr(rec, SPR_FLAGS), 0x84 | c.pose);
        m.ram8(field_addr(rec, SPR_FACING), 0x80);
        m.ram8(field_addr(rec, SPR_MISC), c.misc);
        m.ram16(field_addr(rec, ACT_ANIM_NUMBER), c.anim_number);
        m.ram16(field_addr(rec, ACT_CHARACTER_OFFSET), 2);
        m.ram16(field_addr(rec, ACT_CLASS), 1);
        // Speed levels start at byte 24 of the ability table, one byte per player. Level 3 then
        // picks the long at + 12 in the walk step table.
        m.ram8(GM_PLAYER_ABILITY + 24 + 1, 3); // speed level 3
        m.rom32(PLAYER_ROM_WALK_STEP + 12, 0x18000);
        // Walk scripts take 32 bytes per character and 4 per speed level: character 2 gives 64 and
        // level 3 gives 12.
        m.rom32(GM_ROM_WALK_SCRIPTS + 64 + 12, 0x1C0000);
        // Animations 0, 2 and 9 of the record's table; the jump behaviour's frame routine.
        m.ram32(field_addr(rec, ACT_ANIM_TABLE), ANIMS);
        // Entry 1 is left at 0 because the walk, animation 1, takes its script from the walk
        // script table instead of this one.
        m.rom_longs(ANIMS, {0x1D2000, 0, 0x1D2200});
        m.rom32(ANIMS + 4 * 9, 0x1D2900);
        m.ram32(field_addr(rec, ACT_BEHAVIOUR_TABLE), BEHAVIOURS);
        m.rom32(BEHAVIOURS + 4 * 2, 0x018D64);
        // Behaviour 2 names animation 2 here, which leads through the record's table to the script
        // at 0x1D2200.
        m.rom16(0x01BE98 + 2 * 2, 2);      // the jump behaviour's animation
        m.rom16(0x01BEA2 + 2 * 2, 0xFFFF); // and movement kind: kept
        m.rom32(GM_ROM_CLASS_JUMP_SPEED + 4, 0xFFFC0000);
        m.ram_bytes(INPUT, {c.now, 0, c.pressed, 0});
        m.ram8(PLAYER_IDLE + 1, c.idle);
        m.ram8(GM_PLAYER_ITEM_FLAGS + 1, 0x80);
        m.ram8(GM_GAME_MODE, 2);
        m.regs.a[6] = rec;
        m.regs.d[1] = 0x11111111;
        ASSERT_EQ(m.call(Zq_018370, 0x018370), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(A0, INPUT));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, SPR_X), static_cast<uint32_t>(0x00640000 + c.dx)));
        EXPECT_TRUE(m.ram8_is(PLAYER_IDLE + 1, c.want_idle));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_FACING), c.want_facing));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_ANIM_NUMBER), c.want_anim));
        EXPECT_TRUE(m.ram32_is(GM_PLAYER_SCORE + 4, c.score));
        std::vector<ram_range_t> allowed = {{field_addr(rec, SPR_X), 4}, {field_addr(rec, SPR_FACING), 1},
                                            {PLAYER_IDLE + 1, 1},        {GM_PLAYER_SCORE + 4, 4},
                                            {GM_TOP_SCORE, 4},           {GM_TOP_SCORE_STAGE, 2},
                                            {GM_PLAY_STATS_WALK, 2},     {m.entry.a[7] - 64, 64}};
        // A jump writes far more of the record than a walk does, so its extra ranges are added
        // only in this branch and the other rows stay strict.
        if (c.jump) {
            // The jump start: launch speed by class, misc bit 5, behaviour 2 with its frame
            // routine, the start height, the direction as start direction and steering.
            EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_MISC), 0x20));
            EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_VSPEED), 0xFFFC0000));
            EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_BEHAVIOUR_NUMBER), 2));
            EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_FRAME_ROUTINE), 0x018D64));
            EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_ANIM_SCRIPT), 0x1D2200));
            EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_JUMP_HEIGHT), 200));
            EXPECT_TRUE(m.ram8_is(field_addr(rec, ACT_JUMP_DIR), 1));
            EXPECT_TRUE(m.ram8_is(field_addr(rec, ACT_STEER), 1));
            EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_CURVE_INDEX), 0));
            EXPECT_TRUE(m.ram8_is(PLAYER_STAT_JUMPS, 1));
            EXPECT_TRUE(m.sounded(5 + 32)); // player 2's jump sound
            allowed.push_back({field_addr(rec, SPR_MISC), 1});
            allowed.push_back({field_addr(rec, ACT_ANIM_SCRIPT), 12});
            allowed.push_back({field_addr(rec, ACT_BEHAVIOUR), 10});
            allowed.push_back({field_addr(rec, ACT_VSPEED), 4});
            allowed.push_back({field_addr(rec, ACT_JUMP_HEIGHT), 2});
            allowed.push_back({field_addr(rec, ACT_JUMP_DIR), 2});
            allowed.push_back({field_addr(rec, ACT_CURVE_INDEX), 2});
            allowed.push_back({PLAYER_STAT_JUMPS, 1});
            allowed = with_sound(allowed);
        } else {
            EXPECT_TRUE(m.reg(D0, (m.entry.d[0] & 0xFFFF0000) | 1));
            EXPECT_TRUE(m.port_writes().empty());
        }
        if (c.dx != 0) {
            // The walk statistic counts the step even in the row where the player is stopped and
            // scores nothing.
            EXPECT_TRUE(m.ram16_is(GM_PLAY_STATS_WALK, 1));
            // The script is loaded only when the walk animation begins. Reloading it when the
            // number is already 1 would restart the animation on each frame, and the fire pose
            // keeps its own animation.
            if (!c.pose && c.anim_number != 1) {
                // The walk script of character 2 at speed level 3.
                EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_ANIM_SCRIPT), 0x1C0000));
                EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_ANIM_CURSOR), 0x1C0000));
                EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_ANIM_DELAY), 0));
                allowed.push_back({field_addr(rec, ACT_ANIM_NUMBER), 2});
                allowed.push_back({field_addr(rec, ACT_ANIM_SCRIPT), 12});
            }
        } else if (!c.jump) {
            // D1 shows the raw increment in its low byte. For 255 that is 0, yet the stored count
            // stays at 255, so the overflow is noticed before anything is written back.
            EXPECT_TRUE(m.reg(D1, 0x11111100 | ((c.idle + 1) & 0xFF)));
            // A new script is due only when the number changes: to 9 on the step from 254 to 255,
            // or back to 0 from animation 2. At 255 the current animation, 3 in that row, is left
            // running.
            if (c.want_anim != c.anim_number) {
                const uint32_t script = c.want_anim == 9 ? 0x1D2900 : 0x1D2000;
                EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_ANIM_SCRIPT), script));
                EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_ANIM_CURSOR), script));
                allowed.push_back({field_addr(rec, ACT_ANIM_NUMBER), 2});
                allowed.push_back({field_addr(rec, ACT_ANIM_SCRIPT), 12});
            }
        }
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

TEST(PlayerControl, AfterAListShotTheInputIsReadFromRom) {
    // The fire's list shot leaves A0 after the list; the bytes there, not the input record, decide
    // the walk: 0x08 reads as right held although nothing is.
    PlayerMachine m;
    kinds_plain(m, {7});
    shots_full(m);
    // The words after the end mark stand in the layout of an input record: 0x08 is the held byte
    // and the pressed byte two further on is 0, so no jump is read.
    m.rom_words(PATTERNS, {7, 0xFFFF, 0x0800, 0x0000});
    const uint32_t rec = shooter(m, 0);
    m.ram16(field_addr(rec, ACT_SHOT_KIND), 0);
    m.ram16(field_addr(rec, ACT_ANIM_NUMBER), 1);
    // The real input record has only fire pressed and no direction held. Had it been read again
    // for the walk, x would have stayed at 100.
    m.ram_bytes(INPUT, {0, 0, INPUT_FIRE, 0});
    m.rom32(PLAYER_ROM_WALK_STEP, 0x10000);
    m.regs.a[6] = rec;
    ASSERT_EQ(m.call(Zq_018370, 0x018370), 0);
    EXPECT_TRUE(m.reg(A0, PATTERNS + 4));
    // One step of 0x10000 takes x from 100 to 101.
    EXPECT_TRUE(m.ram32_is(field_addr(rec, SPR_X), 0x00650000));
    EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_FLAGS), 0xC4));
}

TEST(PlayerDrift, SteerAndFallSpeed) {
    struct Case {
        const char* name;
        uint32_t now, pressed, pose;
        int result;
        int32_t dx;
        uint32_t step, d1;
    };
    // The base step at level 2 is 3 pixels (0x30000), and its half, 0x18000, is left in D1 when up
    // or down is held. Down gives 3 + 1.5 = 4.5 and up gives 3 - 1.5 = 1.5. Steering moves x by
    // 0x7000, a little under half a pixel.
    const Case cases[] = {{"no input", 0, 0, 0, 0, 0, 0x30000, 0},
                          {"down: half as fast again", INPUT_DOWN, 0, 0, 0, 0, 0x48000, 0x18000},
                          {"up: half as fast", INPUT_UP, 0, 0, 0, 0, 0x18000, 0x18000},
                          {"down wins over up", INPUT_DOWN | INPUT_UP, 0, 0, 0, 0, 0x48000, 0x18000},
                          {"right", INPUT_RIGHT, 0, 0, 0, 0x7000, 0x30000, 0},
                          {"left", INPUT_LEFT, 0, 0, 0, -0x7000, 0x30000, 0},
                          {"fire in the fire pose goes on", 0, INPUT_FIRE, 0x40, 0, 0, 0x30000, 0},
                          {"fire outside the fire pose bails", 0, INPUT_FIRE, 0, -1, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        const uint32_t rec = shooter(m, 0);
        m.ram8(field_addr(rec, SPR_FLAGS), 0x84 | c.pose);
        m.ram8(field_addr(rec, SPR_FACING), 0x00);
        m.ram8(GM_PLAYER_ABILITY + 24, 2);
        m.rom32(PLAYER_ROM_FALL_STEP + 8, 0x30000);
        m.ram_bytes(INPUT, {c.now, 0, c.pressed, 0});
        m.ram8(PLAYER_IDLE, 5);
        m.regs.a[6] = rec;
        ASSERT_EQ(m.call(Zq_018CC8, 0x018CC8), c.result);
        // After a bail only the result is checked, since the native code did not finish the step.
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(field_addr(rec, SPR_X), static_cast<uint32_t>(0x00640000 + c.dx)));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, SPR_Y), 0x00C80000 + c.step));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_FACING), c.now == INPUT_LEFT ? 1 : 0));
        EXPECT_TRUE(m.reg(D0, c.step));
        EXPECT_TRUE(m.reg(D1, c.d1));
        EXPECT_TRUE(m.reg(A0, INPUT));
        EXPECT_TRUE(m.changed_only({{field_addr(rec, SPR_X), 4},
                                    {field_addr(rec, SPR_Y), 4},
                                    {field_addr(rec, SPR_FACING), 1},
                                    {PLAYER_IDLE, 1}}));
    }
}

TEST(PlayerJumpFrame, SteerAndNudge) {
    struct Case {
        const char* name;
        uint32_t now, pressed, pose;
        uint32_t vspeed;
        int result;
        uint32_t steer, facing;
        int32_t dy;
    };
    // A vertical speed of 0 already counts as falling, while 0xFFFF0000 is -1 and means rising.
    // The nudge of 0x7333 is about 0.45 pixel and applies only when falling. Left and right are
    // stored as steering, 0xFF being -1, and do not move x here.
    const Case cases[] = {{"falling, down", INPUT_DOWN, 0, 0, 0, 0, 0x55, 0x80, 0x7333},
                          {"falling, up", INPUT_UP, 0, 0, 0x10000, 0, 0x55, 0x80, -0x7333},
                          {"rising: no nudge", INPUT_DOWN, 0, 0, 0xFFFF0000, 0, 0x55, 0x80, 0},
                          {"right", INPUT_RIGHT, 0, 0, 0xFFFF0000, 0, 1, 0x80, 0},
                          {"left", INPUT_LEFT, 0, 0, 0xFFFF0000, 0, 0xFF, 0x81, 0},
                          {"fire in the pose", 0, INPUT_FIRE, 0x40, 0xFFFF0000, 0, 0x55, 0x80, 0},
                          {"fire outside the pose bails", 0, INPUT_FIRE, 0, 0, -1, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        const uint32_t rec = shooter(m, 1);
        m.ram8(field_addr(rec, SPR_FLAGS), 0x84 | c.pose);
        m.ram8(field_addr(rec, SPR_FACING), 0x80);
        // 0x55 is neither 0, 1 nor 0xFF, so a row that expects 0x55 proves that steering was not
        // written at all.
        m.ram8(field_addr(rec, ACT_STEER), 0x55);
        m.ram32(field_addr(rec, ACT_VSPEED), c.vspeed);
        m.ram_bytes(INPUT, {c.now, 0, c.pressed, 0});
        m.ram8(PLAYER_IDLE + 1, 5);
        m.regs.a[6] = rec;
        m.regs.d[0] = 0x12345678;
        ASSERT_EQ(m.call(Zq_018D64, 0x018D64), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(rec, ACT_STEER), c.steer));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_FACING), c.facing));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, SPR_Y), static_cast<uint32_t>(0x00C80000 + c.dy)));
        EXPECT_TRUE(m.ram8_is(PLAYER_IDLE + 1, 0));
        // The nudge fills all of D0 with 0x7333. Without one only the low word is replaced, and
        // the 0x1234 above it must survive.
        EXPECT_TRUE(m.reg(D0, c.dy ? 0x7333 : 0x12340001));
        EXPECT_TRUE(m.reg(A0, INPUT));
        EXPECT_TRUE(m.changed_only({{field_addr(rec, SPR_Y), 4},
                                    {field_addr(rec, SPR_FACING), 1},
                                    {field_addr(rec, ACT_STEER), 1},
                                    {PLAYER_IDLE + 1, 1}}));
    }
}

TEST(PlayerAnimationHeld, EndFireAndJump) {
    // The ended case goes on into the behaviour change at 0x01BE54. Whether a native version of it
    // is present decides if that row returns 0 or bails.
    const bool behaviour = native(Zq_01BE54, 0x01BE54);
    struct Case {
        const char* name;
        uint32_t status, pressed, pose;
        int result;
        uint32_t misc, guard;
    };
    // Status bit 7 means the animation has ended and is tested before the buttons: the last row
    // has jump pressed, but the hit guard stays 0 and misc keeps 0x80. While the animation runs, a
    // jump clears misc and sets the guard to 45 before it bails.
    const Case cases[] = {{"still running", 0, 0, 0, 0, 0x80, 0},
                          {"fire in the pose", 0, INPUT_FIRE, 0x40, 0, 0x80, 0},
                          {"fire outside the pose bails", 0, INPUT_FIRE, 0, -1, 0x80, 0},
                          {"jump bails after the guard", 0, INPUT_JUMP, 0, -1, 0x00, 45},
                          {"ended: walking again", 0x80, INPUT_JUMP, 0, behaviour ? 0 : -1, 0x80, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        const uint32_t rec = shooter(m, 0);
        m.ram8(field_addr(rec, SPR_FLAGS), 0x84 | c.pose);
        m.ram8(field_addr(rec, SPR_STATUS), c.status);
        m.ram8(field_addr(rec, SPR_MISC), 0x80);
        m.ram_bytes(INPUT, {0, 0, c.pressed, 0});
        m.ram8(PLAYER_IDLE, 5);
        m.regs.a[6] = rec;
        ASSERT_EQ(m.call(Zq_01907E, 0x01907E), c.result);
        // These two are checked even after a bail, because the jump row has already written both
        // by then.
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_MISC), c.misc));
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_HIT_GUARD, c.guard));
        if (c.result < 0 || c.status) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(A0, INPUT));
        // A pressed button resets the idle count, and without input it is left at 5 rather than
        // counted up.
        EXPECT_TRUE(m.ram8_is(PLAYER_IDLE, c.pressed ? 0 : 5));
        EXPECT_TRUE(m.changed_only({{PLAYER_IDLE, 1}}));
    }
}

} // namespace
