// Player sequences, falling and lives: the players' step and animation, the behaviour-0 sequences
// up to the actor machinery, the walk to the rest point, the end of a sequence animation, the fall,
// the life lost with the game-over report, and the rest check that parks the players.
#include "player_fixture.h"

#include <gtest/gtest.h>

using namespace playerfix;

namespace {

// The routine is run in three settings: frozen with one player blinking, with nobody in play, and
// with player 1 in play through the rows of the table. The first two never reach the behaviour
// step, so their result is 0 whether or not that step is native.
TEST(PlayersStep, BlinkClassAndBehaviourStep) {
    // The probe calls the step on a scratch machine of its own, so nothing it does there reaches
    // the machines below. When the step is still a bail stub, the rows that reach it must give -1
    // instead of 0.
    const bool step = native(Zq_01BEAC, 0x01BEAC);
    {
        // Frozen: a blinking player is shown and its blink does not count.
        PlayerMachine m;
        const uint32_t rec = m.play(1);
        // This overwrites the flags that play() set, so that bit 2 is clear at the start. The 0x84
        // expected below is then 0x80 with bit 2 set by the routine itself.
        m.ram8(field_addr(rec, SPR_FLAGS), 0x80);
        m.ram8(GM_PLAYER_BLINK + 1, 9);
        m.ram8(field_addr(player_record(0), SPR_FLAGS), 0x80); // not in play: stays hidden
        m.ram8(PLAYER_FROZEN, 1);
        ASSERT_EQ(m.call(Zq_017A6E, 0x017A6E), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_FLAGS), 0x84));
        EXPECT_TRUE(m.kept({D0, D1, D2, A0}));
        // The blink count of 9 and the other player's flags lie outside this range, so this one
        // check also proves that the count stood still and that the player out of play was not
        // shown.
        EXPECT_TRUE(m.changed_only({{field_addr(rec, SPR_FLAGS), 1}}));
    }
    {
        PlayerMachine m;
        ASSERT_EQ(m.call(Zq_017A6E, 0x017A6E), 0);
        // With nobody in play the loop still runs to its end. D1's low word finishes at -1 with
        // the high word as on entry, which is how a 68000 DBRA leaves its counter.
        EXPECT_TRUE(m.reg(D1, m.entry.d[1] | 0xFFFF));
        EXPECT_TRUE(m.reg(D2, 2));
        EXPECT_TRUE(m.reg(A0, 0x404A48));
        EXPECT_TRUE(m.changed_only({}));
    }
    struct Case {
        const char* name;
        uint32_t blink, freeze;
        uint32_t flags, misc, cls;
    };
    // The speed level is 3 in every row. Without a freeze the class comes out as 3, with the
    // freeze timer at 7 as 6. A blink of 5 counts to 4 and keeps bit 7 of SPR_MISC set; a blink of
    // 1 counts to 0 and clears that bit in the same call.
    const Case cases[] = {{"blink counting", 5, 0, 0x80, 0x80, 3},
                          {"last blink frame: in reach again", 1, 0, 0x80, 0x00, 3},
                          {"no blink, freeze running", 0, 7, 0x84, 0x00, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        const uint32_t rec = m.play(0);
        m.ram8(GM_PLAYER_BLINK, c.blink);
        m.ram16(GM_FREEZE_TIMER, c.freeze);
        m.ram8(GM_PLAYER_ABILITY + 24, 3);
        const int32_t got = m.call(Zq_017A6E, 0x017A6E);
        // The result is checked with EXPECT, not ASSERT, because the four checks after it hold in
        // both cases: flags, misc, blink and class are written before the behaviour step is
        // called, so they stand even when that step bails.
        EXPECT_EQ(got, step ? 0 : -1);
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_FLAGS), c.flags));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_MISC), c.misc));
        // A count of 0 has to stay 0. Taking 1 from it would wrap, and the player would start a
        // new blink of 255 frames.
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_BLINK, c.blink ? c.blink - 1 : 0));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_CLASS), c.cls));
    }
}

// The colour pass works on the sprite number and does not ask whether the player is in play; only
// the animation step before it does. That is why most rows can use a record that was never put in
// play.
TEST(PlayersAnimation, FixedColoursAndTheAnimationStep) {
    const bool step = native(Zq_01B34E, 0x01B34E);
    struct Case {
        const char* name;
        uint32_t frozen, sprite;
        bool in_play;
        uint32_t colour;
    };
    // Sprites 28, 29 and 30 are the ones shown to take colour 96, and 31 is the first above them
    // that does not. The frozen row uses 29, a sprite that would otherwise change, so the kept
    // colour 5 can only come from the freeze.
    const Case cases[] = {{"sprite 28 takes colour 96", 0, 28, false, 96},
                          {"sprite 30", 0, 30, false, 96},
                          {"sprite 31 keeps its colour", 0, 31, false, 5},
                          {"frozen: nothing", 1, 29, false, 5},
                          {"a player in play is animated first", 0, 29, true, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        const uint32_t rec = player_record(1);
        if (c.in_play) m.play(1);
        m.ram16(field_addr(rec, SPR_SPRITE), c.sprite);
        m.ram8(field_addr(rec, SPR_COLOUR), 5);
        m.ram8(PLAYER_FROZEN, c.frozen);
        const int32_t got = m.call(Zq_017AF8, 0x017AF8);
        // A stubbed animation step ends the routine before the colour pass, so the colour and the
        // registers say nothing in this case and the row stops here.
        if (c.in_play && !step) {
            EXPECT_EQ(got, -1);
            continue;
        }
        ASSERT_EQ(got, 0);
        EXPECT_TRUE(m.returned());
        // Six registers of four bytes each are pushed under the entry stack pointer, which makes
        // the 24 bytes that the range check below allows. All six must also hold their entry
        // values again on return.
        EXPECT_TRUE(m.saved_below({D0, D1, D2, A0, A1, A6}));
        EXPECT_TRUE(m.kept({D0, D1, D2, A0, A1, A6}));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_COLOUR), c.colour));
        // For a player in play the animation step may write other fields of the record, so the
        // strict range check is kept for the rows that skip it.
        if (!c.in_play) {
            EXPECT_TRUE(m.changed_only({{field_addr(rec, SPR_COLOUR), 1}, {m.entry.a[7] - 24, 24}}));
        }
    }
}

// The frame routine's address is written through A4, which the tests point at this field of player
// 1's record. The fall test passes player 2's record in A6 with this same slot, so a routine that
// wrote through A6 instead would be caught.
constexpr uint32_t SLOT = field_addr(player_record(0), ACT_FRAME_ROUTINE);

// The hit kind picks a case address from the table at 0x018E0E. An address that the native code
// does not know must give -1 with RAM untouched, since the game's code then runs the same call
// from the start and would repeat any write already made.
TEST(PlayerBehaviourZeroCase, UnknownCaseBailsBeforeAnyWrite) {
    PlayerMachine m;
    const uint32_t rec = m.play(0);
    m.ram16(field_addr(rec, ACT_HIT_KIND), 4);
    // Hit kind 4 times four bytes per entry gives offset 16.
    m.rom32(0x018E0E + 16, 0x018E00);
    m.regs.a[6] = rec;
    m.regs.a[4] = SLOT;
    EXPECT_EQ(m.call(Zq_018DF6, 0x018DF6), -1);
    EXPECT_TRUE(m.changed_only({}));
}

// The fall after a hit: the rank drops in a game, the timers reload, the target slots of the
// player are marked, then animation 6; on the ground the life-lost routine follows, in the air
// the falling one with its first step at once. A fall whose animation has already ended is left to
// the game's code.
TEST(PlayerBehaviourZeroCase, FallSetUp) {
    constexpr uint32_t ANIMS = 0x1D1000;
    struct Case {
        const char* name;
        uint32_t mode, rank, rank_floor, target_state, status;
        int32_t result;
        uint32_t want_rank, want_request, want_slot;
    };
    // In mode 2 a rank of 5 over a floor of 2 drops to 4, while a rank of 3 on a floor of 3 stays;
    // in mode 0 it stays at 5. Status 0x02 selects the ground routine 0x018FAC. Status 0x80 marks
    // an ended animation, where the set-up is complete but the call gives -1.
    const Case cases[] = {{"in a game the rank drops", 2, 5, 2, 1, 0x00, 0, 4, 1, 0x018FBE},
                          {"not below the floor word", 2, 3, 3, 0, 0x00, 0, 3, 0, 0x018FBE},
                          {"outside a game it stays", 0, 5, 2, 0, 0x00, 0, 5, 0, 0x018FBE},
                          {"on the ground", 2, 5, 2, 0, 0x02, 0, 4, 0, 0x018FAC},
                          {"in the air with the animation ended", 2, 5, 2, 0, 0x80, -1, 4, 0, 0x018FBE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        const uint32_t rec = m.play(1);
        m.play(0);
        m.ram16(field_addr(rec, ACT_HIT_KIND), 2);
        m.ram8(field_addr(rec, SPR_STATUS), c.status);
        m.ram32(field_addr(rec, SPR_Y), 0x00500000);
        m.ram32(field_addr(rec, ACT_ANIM_TABLE), ANIMS);
        m.rom32(ANIMS + 4 * 6, 0x1D2600);
        m.ram8(GM_PLAYER_ABILITY + 24 + 1, 2); // speed level 2
        // Speed level 2 selects the entry at offset 8. The step 0x28000 is 2.5 pixels in 16.16
        // fixed point, so y goes from 80 to 82.5, which is 0x00528000.
        m.rom32(PLAYER_ROM_FALL_STEP + 8, 0x28000);
        m.rom32(0x018E0E + 8, 0x018F66);
        m.rom_longs(0x0C9B78, {0x400000, player_record(1), player_record(1), 0});
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram16(GM_RANK_LEVEL, c.rank);
        m.ram16(GM_RANK_TIMER, c.rank_floor);
        m.ram8(GM_TARGET_STATE, c.target_state);
        // The 7 is neither of the values the routine writes, so a slot it left alone can be told
        // from one it set to 0 or 1.
        m.ram_bytes(GM_TARGET_PLAYER_FLAGS, {7, 7, 7, 7});
        m.ram16(PLAYER_ROUND_TIMER_RELOAD, 300);
        // Each timer is reloaded from the word after it, and for both players, not just the one
        // who fell: the words 0, 11, 0, 22 must become 11, 11, 22, 22.
        m.ram_words(GM_PLAYER_TIMER, {0, 11, 0, 22});
        m.ram8(PLAYER_IDLE + 1, 9);
        m.regs.a[6] = rec;
        m.regs.a[4] = SLOT;
        // Everything checked from here to the early continue must hold for the bailing row too,
        // because the set-up is written before the falling routine is entered.
        ASSERT_EQ(m.call(Zq_018DF6, 0x018DF6), c.result);
        EXPECT_TRUE(m.ram16_is(GM_RANK_LEVEL, c.want_rank));
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_FELL_FLAG, 255));
        EXPECT_TRUE(m.ram16_is(GM_ROUND_TIMER, 300));
        EXPECT_TRUE(m.ram16_is(GM_PLAYER_TIMER, 11));
        EXPECT_TRUE(m.ram16_is(GM_PLAYER_TIMER + 4, 22));
        // Slot 1 is the first that stands for player 2; slots 2 and 3 are players not in play.
        EXPECT_TRUE(m.ram32_is(GM_TARGET_PLAYER_FLAGS, 0x07010000));
        EXPECT_TRUE(m.ram8_is(GM_TARGET_REQUEST, c.want_request));
        EXPECT_TRUE(m.ram8_is(PLAYER_IDLE + 1, 0));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_MISC), 0x80));
        EXPECT_TRUE(m.ram32_is(SLOT, c.want_slot));
        // Animation 6 is read from offset 24 of the record's own animation table, and both the
        // script and its cursor start at the address found there.
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_ANIM_NUMBER), 6));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_ANIM_SCRIPT), 0x1D2600));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_ANIM_CURSOR), 0x1D2600));
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        const bool falling = c.want_slot == 0x018FBE;
        EXPECT_TRUE(m.ram32_is(field_addr(rec, SPR_Y), falling ? 0x00528000 : 0x00500000));
        // In the air D0 still holds the fall step, a full long. On the ground only its low word
        // was written, so the high word is the one from entry.
        EXPECT_TRUE(m.reg(D0, falling ? 0x28000 : (m.entry.d[0] & 0xFFFF0000) | 2));
        EXPECT_TRUE(m.reg(A0, 0x018F66));
        EXPECT_TRUE(m.changed_only({{GM_RANK_LEVEL, 2},
                                    {GM_PLAYER_FELL_FLAG, 1},
                                    {GM_ROUND_TIMER, 2},
                                    {GM_PLAYER_TIMER, 8},
                                    {GM_TARGET_PLAYER_FLAGS, 4},
                                    {GM_TARGET_REQUEST, 1},
                                    {PLAYER_IDLE + 1, 1},
                                    {field_addr(rec, SPR_MISC), 1},
                                    {field_addr(rec, SPR_Y), 4},
                                    {field_addr(rec, ACT_ANIM_SCRIPT), 12},
                                    {SLOT, 4},
                                    {m.entry.a[7] - 64, 64}}));
    }
}

TEST(PlayerWalkHome, OneStepPerAxis) {
    struct Case {
        const char* name;
        int32_t x, y; // the rest point is (100, 50), steps 2 up and 2 down
        int32_t want_x, want_y;
        uint32_t d0, d1, d2, d3;
    };
    constexpr int32_t P = 1 << 16;
    // D0 holds the y move really made: -2, then -1 where the step was cut, then 0. D1 holds the
    // rest point minus the full step's result on the last axis that moved: 50 - 58 = -8, 50 - 49 =
    // 1, and with no y move the x axis gives 100 - 92 = 8. D2 is 1 when y moved and 0 when it did
    // not.
    const Case cases[] = {
        {"far on both axes", 90 * P, 60 * P, 92 * P, 58 * P, static_cast<uint32_t>(-2 * P),
         static_cast<uint32_t>(-8 * P), 1, 0},
        {"lands exactly when the step would pass", 99 * P, 51 * P, 100 * P, 50 * P, static_cast<uint32_t>(-P),
         static_cast<uint32_t>(P), 1, 0xFFFFFFFF},
        {"already there on y: no move", 90 * P, 50 * P, 92 * P, 50 * P, 0, static_cast<uint32_t>(8 * P), 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        const uint32_t rec = m.play(1);
        m.ram16(field_addr(rec, PLAYER_DIST_CLASS), 2);
        // Distance class 2 at eight bytes per class gives offset 16: one long for the x step and
        // one for the y step. The rest point below is also a pair of longs, with player 2's at
        // offset 8.
        m.rom_longs(0x018F4A + 16, {2u * P, static_cast<uint32_t>(-2 * P)});
        m.rom_longs(PLAYER_ROM_REST_POINT + 8, {100u * P, 50u * P});
        m.ram32(field_addr(rec, SPR_X), static_cast<uint32_t>(c.x));
        m.ram32(field_addr(rec, SPR_Y), static_cast<uint32_t>(c.y));
        m.regs.a[6] = rec;
        ASSERT_EQ(m.call(Zq_018EB0, 0x018EB0), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(field_addr(rec, SPR_X), static_cast<uint32_t>(c.want_x)));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, SPR_Y), static_cast<uint32_t>(c.want_y)));
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(m.reg(D1, c.d1));
        EXPECT_TRUE(m.reg(D2, (m.entry.d[2] & 0xFFFF0000) | c.d2));
        EXPECT_TRUE(m.reg(D3, c.d3));
        EXPECT_TRUE(m.reg(D7, (m.entry.d[7] & 0xFFFF0000) | 1));
        EXPECT_TRUE(m.reg(A0, 0x018F4A + 16));
        EXPECT_TRUE(m.changed_only({{field_addr(rec, SPR_X), 4}, {field_addr(rec, SPR_Y), 4}}));
    }
}

TEST(PlayerSequenceEnd, WalksAgainOnceTheAnimationEnded) {
    const bool behaviour = native(Zq_01BE54, 0x01BE54);
    // Bit 7 of the status is what tells the two rounds apart. With 0x40 the animation is still
    // running and nothing may change; with 0xC0 it has ended and the sequence is closed.
    for (uint32_t status : {0x40u, 0xC0u}) {
        PlayerMachine m;
        const uint32_t rec = m.play(0);
        m.ram8(field_addr(rec, SPR_STATUS), status);
        m.ram8(field_addr(rec, SPR_MISC), 0x81);
        m.regs.a[6] = rec;
        const int32_t got = m.call(Zq_018F20, 0x018F20);
        if (status == 0x40) {
            ASSERT_EQ(got, 0);
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        // Bit 6 of the status and bit 7 of SPR_MISC are cleared before the behaviour routine is
        // called, so both checks below hold even when that routine is a stub.
        EXPECT_EQ(got, behaviour ? 0 : -1);
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_STATUS), 0x80));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_MISC), 0x01));
    }
}

// The life lost once the animation has ended, on the ground or falling: the game-over report when
// no life was left (and 255 lives after it), then the re-entry at the start point and the stage
// music, which leave D0.w = the stage number.
TEST(PlayerLifeLost, GameOverReportAndLives) {
    struct Case {
        const char* name;
        uint32_t p, lives, settings;
        bool game_over;
        uint32_t want_lives, panel, state;
    };
    // The lives are tested before they are counted down: 2 becomes 1 and play goes on, while 0
    // means game over and the byte wraps to 255. In the first row the panel word 0x5555 is the
    // seeded value and must survive. The other rows take their panel word and player state from
    // the same position in the two small tables set up below.
    const Case cases[] = {
        {"a life left", 0, 2, 0, false, 1, 0x5555, 2},
        {"no life left: game over, 255 lives", 0, 0, 0, true, 255, 0x0B0B, 0x0D},
        {"game over of player 2 with the entry option", 1, 0, 0x2000, true, 255, 0x0A0A, 0x0C}};
    for (const Case& c : cases) {
        for (bool falling : {false, true}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(falling ? "falling" : "on the ground");
            PlayerMachine m;
            const uint32_t rec = m.play(c.p);
            // Bit 7 says the animation has already ended, so the life is lost in this very call;
            // without it the routine would only wait or fall.
            m.ram8(field_addr(rec, SPR_STATUS), 0x80);
            m.ram16(field_addr(rec, SPR_SPRITE), 0x1234);
            m.ram8(GM_PLAYER_LIVES + c.p, c.lives);
            m.ram16(GM_GAME_SETTINGS, c.settings);
            // The score is stored in binary but reported as packed decimal, so 1234567 must show
            // up in the ring as the bytes 01 23 45 67, and round 42 as 00 42.
            m.ram32(GM_PLAYER_SCORE + 4 * c.p, 1234567);
            m.ram16(GM_ROUND_COUNTER, 42);
            m.ram16(GM_STAGE_AREA, 3);
            m.ram16(GM_STAGE_NUMBER, 7);
            m.ram32(GM_PLAY_TIME + 4 * c.p, 999);
            m.ram16(GM_PANEL_STATE + 2 * c.p, 0x5555);
            m.rom_words(0x019058, {0x0A0A, 0x0B0B});
            m.rom_bytes(0x01905C, {0x0C, 0x0D});
            m.ram8(GM_PLAYER_ABILITY + 24 + c.p, 1);
            m.rom32(PLAYER_ROM_FALL_STEP + 4, 0x28000);
            m.rom_words(PLAYER_ROM_START_POS + 4 * c.p, {40, 50});
            // Behaviour 3 differs from the 1 expected after the re-entry, so the check proves that
            // the number was written.
            m.ram16(field_addr(rec, ACT_BEHAVIOUR_NUMBER), 3);
            m.regs.a[6] = rec;
            const int32_t got = falling ? m.call(Zq_018FBE, 0x018FBE) : m.call(Zq_018FAC, 0x018FAC);
            ASSERT_EQ(got, 0);
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(m.ram16_is(GM_JINGLE_DELAY, 4));
            // The re-entry: walking again, out of reach and blinking, at the start point; the
            // fall step's fraction stays under the new y word.
            EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_BEHAVIOUR_NUMBER), 1));
            EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_MISC), 0x80));
            EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_STATUS), 0x80));
            EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_X_INT), 40));
            EXPECT_TRUE(m.ram32_is(field_addr(rec, SPR_Y), falling ? 0x00328000 : 0x00320000));
            EXPECT_TRUE(m.ram8_is(GM_PLAYER_BLINK + c.p, 180));
            EXPECT_EQ(m.regs.d[0] & 0xFFFF, 7u);
            if (falling) {
                EXPECT_EQ(m.regs.d[0] >> 16, 2u); // the fall step's high word
            }
            EXPECT_TRUE(m.ram8_is(GM_PLAYER_LIVES + c.p, c.want_lives));
            EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE + 2 * c.p, c.panel));
            EXPECT_TRUE(m.ram8_is(GM_PLAYER_STATE + c.p, c.state));
            // The record, the lives, the blink, the entry clears and the stage-music flag; after
            // a game over the report and its bookkeeping.
            std::vector<ram_range_t> allowed = {
                {rec, ACTOR_SIZE},   {GM_PLAYER_LIVES + c.p, 1}, {GM_PLAYER_BLINK + c.p, 1},
                {0x40824A + c.p, 1}, {0x408252 + c.p, 1},        {0x40825A + c.p, 1},
                {0x408262 + c.p, 1}, {0x408276 + c.p, 1},        {0x40EA62, 1},
                {0x40820C, 1},       {GM_JINGLE_DELAY, 2}, // a new stage: the jingle
                {GM_JINGLE_CODE, 2}, {m.entry.a[7] - 256, 256}};
            if (c.game_over) {
                for (ram_range_t r :
                     std::initializer_list<ram_range_t>{{GM_SERIAL_RING, 0x400DE4 - GM_SERIAL_RING},
                                                        {GM_GAMEOVER_AREA + 2 * c.p, 2},
                                                        {GM_GAMEOVER_STAGE + 2 * c.p, 2},
                                                        {GM_PLAY_TIME + 4 * c.p, 4},
                                                        {PLAYER_GAME_OVER_FLAG, 1},
                                                        {0x40EA64, 1},
                                                        {GM_PANEL_STATE + 2 * c.p, 2},
                                                        {GM_PLAYER_STATE + c.p, 1}})
                    allowed.push_back(r);
            }
            EXPECT_TRUE(m.changed_only(allowed));
            // With a life left no report is queued and the sprite is kept. After a game over the
            // sprite is cleared to 0.
            if (!c.game_over) {
                EXPECT_TRUE(m.ram16_is(GM_SERIAL_WRITE_INDEX, 0));
                EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_SPRITE), 0x1234));
                continue;
            }
            // The first byte is 0xB8 combined with the player number, and 0xFF closes the report.
            // Nine bytes in all, which is why the write index must stand at 9.
            const uint32_t want[] = {0xB8 | c.p, 0x00, 0x01, 0x23, 0x45, 0x67, 0x00, 0x42, 0xFF};
            for (uint32_t i = 0; i < 9; i++) EXPECT_TRUE(m.ram8_is(GM_SERIAL_RING + i, want[i]));
            EXPECT_TRUE(m.ram16_is(GM_SERIAL_WRITE_INDEX, 9));
            EXPECT_TRUE(m.ram16_is(GM_GAMEOVER_AREA + 2 * c.p, 3));
            EXPECT_TRUE(m.ram16_is(GM_GAMEOVER_STAGE + 2 * c.p, 7));
            EXPECT_TRUE(m.ram32_is(GM_PLAY_TIME + 4 * c.p, 0));
            EXPECT_TRUE(m.ram8_is(PLAYER_GAME_OVER_FLAG, 3));
            EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_SPRITE), 0));
            // The report is only queued in RAM here; the call itself must not touch a hardware
            // port.
            EXPECT_TRUE(m.port_writes().empty());
        }
    }
}

// The status has bit 7 clear, so the animation is still running. The ground routine must then do
// nothing, and the falling one may only move y by its step; the two lives lie outside the allowed
// range and so must stay at 2.
TEST(PlayerLifeLost, NothingUntilTheAnimationEnds) {
    for (bool falling : {false, true}) {
        PlayerMachine m;
        const uint32_t rec = m.play(0);
        m.ram8(GM_PLAYER_LIVES, 2);
        m.ram32(field_addr(rec, SPR_Y), 0x100000);
        m.rom32(PLAYER_ROM_FALL_STEP, 0x8000);
        m.regs.a[6] = rec;
        ASSERT_EQ(falling ? m.call(Zq_018FBE, 0x018FBE) : m.call(Zq_018FAC, 0x018FAC), 0);
        EXPECT_TRUE(m.returned());
        if (falling) {
            EXPECT_TRUE(m.reg(D0, 0x8000));
            EXPECT_TRUE(m.changed_only({{field_addr(rec, SPR_Y), 4}}));
        } else {
            EXPECT_TRUE(m.changed_only({}));
        }
    }
}

// Players are parked only when each one in play stands on its rest point, has left behaviour 1 and
// has no hit kind, and the round is old enough. Each refusing row breaks one of these conditions
// and must leave RAM as it was.
TEST(PlayerRestCheck, MovingRestingAndParking) {
    const bool behaviour = native(Zq_01BE54, 0x01BE54);
    struct Case {
        const char* name;
        bool in1, in2;
        uint32_t behaviour1, hit2, x2, frames;
        int result;
        uint32_t d7;
        bool parked;
    };
    // The age limit lies between the last two rows: 29 frames are too few and 30 are enough. D7 is
    // 0 only when nobody is in play. Only the parking row reaches the behaviour routine, so its
    // result alone depends on whether that routine is native.
    const Case cases[] = {{"nobody in play", false, false, 0, 0, 200, 99, 0, 0, false},
                          {"player 1 still in behaviour 1", true, true, 1, 0, 200, 99, 0, 1, false},
                          {"player 2 off its point", false, true, 0, 0, 201, 99, 0, 1, false},
                          {"player 2 with a hit kind", true, true, 0, 1, 200, 99, 0, 1, false},
                          {"all resting, round too young", true, true, 0, 0, 200, 29, 0, 1, false},
                          {"all resting: parked", true, true, 0, 0, 200, 30, behaviour ? 0 : -1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        m.rom_words(PLAYER_ROM_REST_POINT, {100, 0, 150, 0, 200, 0, 160, 0});
        const uint32_t r1 = player_record(0), r2 = player_record(1);
        if (c.in1) m.play(0);
        if (c.in2) m.play(1);
        // Both records are placed even when their players are out of play, so in the first row it
        // is the play state and not the position that prevents parking.
        place(m, r1, 100, 150);
        place(m, r2, c.x2, 160);
        m.ram16(field_addr(r1, ACT_BEHAVIOUR_NUMBER), c.behaviour1);
        m.ram16(field_addr(r2, ACT_HIT_KIND), c.hit2);
        m.ram16(GM_ROUND_FRAMES, c.frames);
        // The lock starts at 1 so that parking can be seen to clear it, and so that the other rows
        // show it is kept.
        m.ram8(PLAYER_FIRE_LOCK, 1);
        const int32_t got = m.call(Zq_019772, 0x019772);
        ASSERT_EQ(got, c.result);
        if (c.parked) {
            EXPECT_TRUE(m.ram16_is(GM_PLAYER_PANEL_TIMER, 120));
            EXPECT_TRUE(m.ram16_is(GM_PLAYER_PANEL_TIMER + 2, 90));
            EXPECT_TRUE(m.ram8_is(PLAYER_FIRE_LOCK, 0));
            EXPECT_TRUE(m.ram16_is(field_addr(r1, ACT_HIT_KIND), 5));
            // After a bail only the writes made before the behaviour call can be relied on; the
            // return and D7 are left unchecked.
            if (got < 0) continue;
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D7, c.d7));
        if (!c.parked) {
            EXPECT_TRUE(m.changed_only({}));
        }
    }
    // The last words compared stay in D0 and D1: player 2's rest y after both were found resting.
    PlayerMachine m;
    m.rom_words(PLAYER_ROM_REST_POINT, {100, 0, 150, 0, 200, 0, 160, 0});
    m.play(0);
    m.play(1);
    place(m, player_record(0), 100, 150);
    place(m, player_record(1), 200, 160);
    // The round's frame count is not set here, so the check finds both players resting but does
    // not park them. The result is therefore 0 even while the behaviour routine is a stub.
    ASSERT_EQ(m.call(Zq_019772, 0x019772), 0);
    EXPECT_TRUE(m.reg(D0, (m.entry.d[0] & 0xFFFF0000) | 160));
    EXPECT_TRUE(m.reg(D1, (m.entry.d[1] & 0xFFFF0000) | 1));
}

} // namespace
