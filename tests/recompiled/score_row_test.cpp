// Score row, credit line and countdown: the signs' set-up, the row's parts (join prompt, score with
// its stage digit, credit messages), the top score, the stage sign, the level marks, the credit
// line, the countdown and its tick, and the sign of game mode 3.
#include "recompiled/sound_serial/gm_music.h"
#include "recompiled/text_hud/gm_score_row.h"
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// ---- Fixtures: one-cell tile maps, message tables, digit cells ---------------------------------

constexpr uint32_t MESSAGE_MAPS = 0x0A0000; // message i: a one-cell map of tile 0x500 + i
constexpr uint32_t IMAGE = 0x070000;        // digit image d: IMAGE + 0x10 d
constexpr uint32_t STAGE_IMAGE = 0x071000;  // stage digit picture i: STAGE_IMAGE + 0x10 i

// The map takes four bytes: two zero bytes, which go with a single cell, then the tile word at
// offset 2. Callers may therefore place maps as little as four bytes apart without overlap.
void one_cell_map(Machine& m, uint32_t at, uint32_t tile) {
    m.rom_bytes(at, {0, 0});
    m.rom16(at + 2, tile);
}
constexpr uint32_t TILE_JOIN = 0x0A01, TILE_P1 = 0x0A02, TILE_P2 = 0x0A03, TILE_TOP = 0x0A04,
                   TILE_COIN = 0x0A05, TILE_COUNTDOWN = 0x0A06;

// Fills the ROM that the score routines read. Each label map gets a tile number of its own, so a
// test that reads one tile back also learns which map the routine picked. It must run before the
// call under test, and a test may overwrite single entries afterwards.
void score_roms(Machine& m) {
    one_cell_map(m, SCORE_MAP_JOIN, TILE_JOIN);
    one_cell_map(m, SCORE_MAP_P1_LABEL, TILE_P1);
    one_cell_map(m, SCORE_MAP_P2_LABEL, TILE_P2);
    one_cell_map(m, SCORE_MAP_TOP_LABEL, TILE_TOP);
    one_cell_map(m, SCORE_MAP_INSERT_COIN, TILE_COIN);
    one_cell_map(m, SCORE_MAP_COUNTDOWN, TILE_COUNTDOWN);
    // Twelve entries cover message numbers 0 to 11, the highest one the tests expect. Message 11,
    // for example, has its pointer at offset 44, its map at 0x0A00B0 and the tile 0x50B.
    for (uint32_t i = 0; i < 12; i++) {
        m.rom32(SCORE_ROM_MESSAGES + 4 * i, MESSAGE_MAPS + 0x10 * i);
        one_cell_map(m, MESSAGE_MAPS + 0x10 * i, 0x500 + i);
    }
    // There are pictures for the digits 0 to 9 only, so a larger stage word has to be limited
    // before the lookup. Stage 3 reads the entry at offset 12 and gets picture 0x071030.
    for (uint32_t i = 0; i < 10; i++) m.rom32(SCORE_ROM_STAGE_DIGITS + 4 * i, STAGE_IMAGE + 0x10 * i);
    // HUD numbers: the powers of ten, the digit set, and the score cell lists of cases 0-2 ending
    // just before the zero-score cells' neighbours, as the game lays them out.
    uint32_t p = 1;
    // The powers lie downwards in memory: 1 at GM_ROM_POWERS_ONE, 10 four bytes below it, and
    // 1000000000 at 36 bytes below. The multiplication after the last store exceeds 32 bits, which
    // only wraps an unsigned value that is not used again.
    for (int i = 0; i < 10; i++, p *= 10) m.rom32(GM_ROM_POWERS_ONE - 4 * i, p);
    m.rom32(GM_ROM_POWERS_ONE + 4, 0);
    for (uint32_t d = 0; d < 10; d++) m.rom32(GM_DIGITS_HUD + 4 * d, IMAGE + 0x10 * d);
    // A score is ten cells of 10 bytes, so a list that starts 90 bytes before the zero cell has
    // that cell as its tenth and last, the units digit. Moving either address alone would break
    // the checks of the blanked zero and the 100-byte ranges below.
    m.rom32(GM_ROM_HUD_SCORE_LISTS + 0, SCORE_ZERO_CELL_TOP - 90);
    m.rom32(GM_ROM_HUD_SCORE_LISTS + 4, SCORE_ZERO_CELL_P1 - 90);
    m.rom32(GM_ROM_HUD_SCORE_LISTS + 8, SCORE_ZERO_CELL_P2 - 90);
}

// A one-cell map drawn at `at` with the attribute `attribute`.
::testing::AssertionResult drawn(const Machine& m, uint32_t at, uint32_t tile, uint32_t attribute) {
    // The attribute word comes first and the tile word two bytes after it. The copy adds 0x400 to
    // the attribute it is given, so callers pass the plain value: 286, which is 0x11E, must be
    // found in memory as 0x51E.
    const uint32_t a = m.peek16(at), t = m.peek16(at + 2);
    if (a == attribute + 0x400 && t == tile) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cell " << hex(at) << " holds " << hex(a) << "/" << hex(t)
                                         << ", wanted " << hex(attribute + 0x400) << "/" << hex(tile);
}

// ---- Sign set-ups ----------------------------------------------------------------------------------

TEST(ScoreSigns, SetUpRecords) {
    Machine m;
    ASSERT_EQ(m.call(Zq_045204, 0x045204), 0);
    struct Want {
        uint32_t rec, flags, x, y, sprite;
    };
    // The y value 0xFFFF is -1 as a signed word. The three score row signs have it and the flags
    // 0x84, while the stage sign starts with 0x80, the value that the stage sign tests below treat
    // as hidden.
    const Want want[] = {{SCORE_STAGE_RECORD, 0x80, 160, 111, 0x10C6},
                         {SCORE_P1_RECORD, 0x84, 8, 0xFFFF, 0x10C1},
                         {SCORE_P2_RECORD, 0x84, 216, 0xFFFF, 0x10C2},
                         {SCORE_TOP_RECORD, 0x84, 112, 0xFFFF, 0x10C0}};
    std::vector<ram_range_t> changed;
    for (const Want& w : want) {
        SCOPED_TRACE(hex(w.rec));
        EXPECT_TRUE(m.ram8_is(field_addr(w.rec, SPR_FLAGS), w.flags));
        EXPECT_TRUE(m.ram16_is(field_addr(w.rec, SPR_X), w.x));
        EXPECT_TRUE(m.ram16_is(field_addr(w.rec, SPR_Y), w.y));
        EXPECT_TRUE(m.ram16_is(field_addr(w.rec, SPR_SPRITE), w.sprite));
        EXPECT_TRUE(m.ram16_is(field_addr(w.rec, SPR_DEPTH), 0xF800));
        // Only the first 20 bytes of each record may change. The list for changed_only names where
        // writes are allowed, not where they must happen, so the values need the separate checks
        // above.
        changed.push_back({w.rec, 20});
    }
    // The top score's record is the last one set up, and A6 is expected to be left pointing at it.
    EXPECT_TRUE(m.reg(A6, SCORE_TOP_RECORD));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.changed_only(changed));
}

TEST(ScoreSigns, ModeThreeSignBlinks) {
    struct Case {
        uint32_t mode, frame;
        bool shown;
    };
    // The two frames isolate one bit: 0x20 has only bit 5 set and 0xDF has all bits but bit 5. The
    // sign shows with the bit set and hides without it, and mode 2 hides it even in the frame that
    // shows it in mode 3.
    const Case cases[] = {{3, 0x20, true}, {3, 0xDF, false}, {2, 0x20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " frame " << c.frame);
        Machine m;
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram8(GM_GAME_TICK_LOW, c.frame);
        // The start value has low bits set that neither expected result contains. Ending at
        // exactly 0x84 or 0x80 shows that the flags byte is written whole instead of having single
        // bits changed.
        m.ram8(field_addr(SCORE_SIGN_RECORD, SPR_FLAGS), 0x07);
        ASSERT_EQ(m.call(Zq_045A14, 0x045A14), 0);
        EXPECT_TRUE(m.ram8_is(SCORE_SIGN_RECORD, c.shown ? 0x84 : 0x80));
        EXPECT_TRUE(m.ram16_is(field_addr(SCORE_SIGN_RECORD, SPR_X), 160));
        EXPECT_TRUE(m.ram16_is(field_addr(SCORE_SIGN_RECORD, SPR_Y), 160));
        EXPECT_TRUE(m.ram16_is(field_addr(SCORE_SIGN_RECORD, SPR_SPRITE), 0x1141));
        EXPECT_TRUE(m.ram8_is(field_addr(SCORE_SIGN_RECORD, SPR_COLOUR), 36));
        EXPECT_TRUE(m.ram16_is(field_addr(SCORE_SIGN_RECORD, SPR_DEPTH), 0xF400));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only({{SCORE_SIGN_RECORD, 20}}));
    }
}

TEST(ScoreSigns, BlinkingMessageByState) {
    // 0x103 has the low byte 3 but is a different long, so it must give the ordinary message. A
    // comparison of the byte alone would pass the first two states and fail here.
    for (uint32_t state : {3u, 0u, 0x103u}) {
        Machine m;
        m.rom32(SCORE_ROM_MSG_BLINK, 0x1111), m.rom32(SCORE_ROM_MSG_BLINK_JOIN, 0x3333);
        m.regs.d[2] = state;
        ASSERT_EQ(m.call(Zq_04567E, 0x04567E), 0);
        EXPECT_TRUE(m.reg(A0, state == 3 ? 0x3333 : 0x1111)) << "D2 = " << state; // the whole long counts
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only({}));
    }
}

// ---- The score row ---------------------------------------------------------------------------------

struct RowSetUp {
    // The defaults describe a game in mode 2 with both players in state 2. Player 1's score of
    // 1234 ends in a plain digit and player 2's score of 0 takes the blanked path, so one default
    // run covers both. Stage 12 is there to pass the last digit picture.
    uint32_t mode = 2, row_on = 1, join_enable = 0;
    uint32_t join[2] = {0, 0}, state[2] = {2, 2};
    uint32_t score[2] = {1234, 0}, stage[2] = {3, 12};
    uint32_t top = 0, top_stage = 5, settings = 0, frame = 0;
};
// Writes the ROM tables as well as the RAM state, so a test that needs another region, price or
// ROM entry must set it after this call.
void set_row(Machine& m, const RowSetUp& s) {
    score_roms(m);
    m.ram8(GM_GAME_MODE, s.mode);
    m.ram8(GM_HUD_ENABLED, s.row_on);
    m.ram8(GM_JOIN_ENABLE, s.join_enable);
    // The per-player arrays have different strides: one byte for join requests and states, four
    // for scores and two for stage words. Player 2's score is thus at offset 4 but the stage at
    // offset 2.
    for (uint32_t p = 0; p < 2; p++) {
        m.ram8(GM_JOIN_REQUEST + p, s.join[p]);
        m.ram8(GM_PLAYER_STATE + p, s.state[p]);
        m.ram32(GM_PLAYER_SCORE + 4 * p, s.score[p]);
        m.ram16(GM_PLAYER_STAGE + 2 * p, s.stage[p]);
    }
    m.ram32(GM_TOP_SCORE, s.top);
    m.ram16(GM_TOP_SCORE_STAGE, s.top_stage);
    m.ram8(GM_GAME_SETTINGS_LOW, s.settings);
    m.ram8(GM_GAME_TICK_LOW, s.frame);
    // 0x85 makes three outcomes distinguishable: 0x84 means the flags were rewritten, 0x05 that
    // only bit 7 was cleared, and 0x85 that a player's record was left alone. The expected flags
    // in the tests below rely on this start value.
    for (uint32_t rec : {SCORE_P1_RECORD, SCORE_P2_RECORD, SCORE_TOP_RECORD}) m.ram8(rec, 0x85);
}

TEST(ScoreRow, OutsideAGameTheRowIsCleared) {
    // Three ways to have no row: a mode before the game, a mode byte with its top bit set, and a
    // game whose row is switched off. The last one shows that mode 2 alone is not enough.
    for (auto [mode, on] : {std::pair{1u, 1u}, std::pair{0x80u, 1u}, std::pair{2u, 0u}}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " row " << on);
        Machine m;
        RowSetUp s;
        s.mode = mode, s.row_on = on;
        set_row(m, s);
        // The fill is one long larger than the 80 bytes that get cleared. The long at offset 80
        // must survive, which catches a clear loop that runs one step too far.
        for (uint32_t i = 0; i < 84; i += 4) m.ram32(SCORE_ROW_P1 + i, 0x12345678);
        ASSERT_EQ(m.call(Zq_04534A, 0x04534A), 0);
        for (uint32_t i = 0; i < 80; i += 4) EXPECT_TRUE(m.ram32_is(SCORE_ROW_P1 + i, 0));
        EXPECT_TRUE(m.ram32_is(SCORE_ROW_P1 + 80, 0x12345678));
        for (uint32_t rec : {SCORE_P1_RECORD, SCORE_P2_RECORD, SCORE_TOP_RECORD})
            EXPECT_TRUE(m.ram8_is(rec, 0x05));
        EXPECT_TRUE(m.reg(A0, 0x610050));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only(
            {{SCORE_ROW_P1, 80}, {SCORE_P1_RECORD, 1}, {SCORE_P2_RECORD, 1}, {SCORE_TOP_RECORD, 1}}));
    }
}

TEST(ScoreRow, PartsByPlayerState) {
    struct Case {
        const char* name;
        RowSetUp s;
        uint32_t tile[2], attribute[2]; // drawn at the two player places; tile 0: left alone
        uint32_t flags[2];
        uint32_t stage_image[2]; // 0: not written
        bool zero_blank[2];
    };
    // Builds a case from the default row and changes only the fields that matter to it, so the
    // fields not named in a case keep the values given in RowSetUp.
    auto set = [](auto f) {
        RowSetUp s;
        f(s);
        return s;
    };
    // Labels and the join prompt use the attributes 286 and 288 by player, messages use 284. Only
    // a label comes with a score, a stage digit and the flags 0x84; a prompt or message clears bit
    // 7 and leaves 0x05. In the last case bit 2 of the settings leaves player 2's flags at 0x85.
    const Case cases[] = {
        {"both in play; a stage word of 12 shows digit 9",
         RowSetUp{},
         {TILE_P1, TILE_P2},
         {286, 288},
         {0x84, 0x84},
         {STAGE_IMAGE + 0x30, STAGE_IMAGE + 0x90},
         {false, true}},
        {"player 1 joins, player 2 may join (blinking)",
         set([](RowSetUp& s) { s.join_enable = 1, s.join[0] = 1, s.state[1] = 3, s.frame = 0x40; }),
         {TILE_JOIN, 0x500 + 11},
         {286, 284},
         {0x05, 0x05},
         {0, 0},
         {false, false}},
        {"a join request without join_enable is no join",
         set([](RowSetUp& s) { s.join[0] = 1; }),
         {TILE_P1, TILE_P2},
         {286, 288},
         {0x84, 0x84},
         {STAGE_IMAGE + 0x30, STAGE_IMAGE + 0x90},
         {false, true}},
        {"in play, but game mode 3: messages (one price, no credits)",
         set([](RowSetUp& s) { s.mode = 3; }),
         {0x500 + 5, 0x500 + 5},
         {284, 284},
         {0x05, 0x05},
         {0, 0},
         {false, false}},
        {"one-player cabinet: player 2's part is skipped",
         set([](RowSetUp& s) { s.settings = 0x04; }),
         {TILE_P1, 0},
         {286, 0},
         {0x84, 0x85},
         {STAGE_IMAGE + 0x30, 0},
         {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        set_row(m, c.s);
        // 0xEEEE is neither a digit image nor the blank one. A score of 0 must therefore store the
        // blank picture in its units cell; merely skipping the digit would leave the marker and
        // fail.
        for (uint32_t p = 0; p < 2; p++) m.ram32(p ? SCORE_ZERO_CELL_P2 : SCORE_ZERO_CELL_P1, 0xEEEE);
        ASSERT_EQ(m.call(Zq_04534A, 0x04534A), 0);
        const uint32_t places[] = {SCORE_ROW_P1, SCORE_ROW_P2};
        const uint32_t recs[] = {SCORE_P1_RECORD, SCORE_P2_RECORD};
        const uint32_t stage_cells[] = {SCORE_STAGE_CELL_P1, SCORE_STAGE_CELL_P2};
        const uint32_t zero_cells[] = {SCORE_ZERO_CELL_P1, SCORE_ZERO_CELL_P2};
        // The top score is drawn in all five cases, so its cells are allowed from the start. The
        // 0x80 bytes below the entry stack pointer are room for saved registers, arguments and
        // return addresses; the players' own ranges are added in the loop.
        std::vector<ram_range_t> changed = {{SCORE_ROW_TOP, 4},
                                            {SCORE_TOP_RECORD, 1},
                                            {SCORE_ZERO_CELL_TOP - 90, 100},
                                            {SCORE_STAGE_CELL_TOP, 4},
                                            {m.entry.a[7] - 0x80, 0x80}};
        for (uint32_t p = 0; p < 2; p++) {
            SCOPED_TRACE(p ? "player 2" : "player 1");
            if (c.tile[p]) {
                EXPECT_TRUE(drawn(m, places[p], c.tile[p], c.attribute[p]));
            }
            EXPECT_TRUE(m.ram8_is(recs[p], c.flags[p]));
            if (c.stage_image[p]) {
                EXPECT_TRUE(m.ram32_is(stage_cells[p], c.stage_image[p]));
                // For player 1's score of 1234 the units digit is 4, so the cell must hold IMAGE +
                // 0x40. Player 2's score of 0 would give IMAGE + 0, but the blank image is
                // expected in its place.
                EXPECT_TRUE(m.ram32_is(zero_cells[p], c.zero_blank[p] ? GM_BLANK_DIGIT_IMAGE
                                                                      : IMAGE + 0x10 * (c.s.score[p] % 10)));
            }
            changed.push_back({places[p], 4});
            changed.push_back({recs[p], 1});
            if (c.stage_image[p]) {
                changed.push_back({zero_cells[p] - 90, 100});
                changed.push_back({stage_cells[p], 4});
            }
        }
        // The top score of 0: its last digit cell blank again, the top stage digit, the label.
        EXPECT_TRUE(m.ram32_is(SCORE_ZERO_CELL_TOP, GM_BLANK_DIGIT_IMAGE));
        // The default top stage of 5 selects the picture at offset 0x50, through the same digit
        // table as the players' stages.
        EXPECT_TRUE(m.ram32_is(SCORE_STAGE_CELL_TOP, STAGE_IMAGE + 0x50));
        // Unlike a player's record, which goes to 0x84 when the label is drawn, the top score's
        // record is expected to end with the 0x85 it started with.
        EXPECT_TRUE(m.ram8_is(SCORE_TOP_RECORD, 0x85));
        EXPECT_TRUE(drawn(m, SCORE_ROW_TOP, TILE_TOP, 292));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only(changed));
    }
}

TEST(ScoreRow, CreditMessages) {
    struct Case {
        const char* name;
        uint32_t frame, state, region, credits, units, price, price_b;
        uint32_t message;
    };
    // The order of the tests matters: the blink phase wins over state and credits, then state 1,
    // then the prices. Missing coins give 5 plus price minus units: a player who may join needs 3
    // - 1 = 2, message 7. Any other state here counts against price B: 2 - 1 gives message 6, and
    // 2 - 3 = -1 gives message 4.
    const Case cases[] = {
        {"blink phase, may join", 0x40, 3, 2, 0, 0, 1, 1, 11},
        {"blink phase, other state", 0x40, 0, 2, 5, 0, 1, 1, 10},
        {"state 1", 0x00, 1, 2, 5, 0, 1, 1, 9},
        {"two prices, may join, credits", 0, 3, 2, 1, 0, 3, 1, 0},
        {"two prices, may join, coins reach the price", 0, 3, 2, 0, 3, 3, 1, 0},
        {"two prices, may join, coins missing", 0, 3, 2, 0, 1, 3, 1, 5 + 2},
        {"two prices, may join, no coins", 0, 3, 2, 0, 0, 2, 1, 2},
        {"two prices, other state, coins missing", 0, 0, 2, 0, 1, 9, 2, 5 + 1},
        {"two prices, other state, more coins than price", 0, 0, 2, 0, 3, 9, 2, 5 - 1},
        {"one price, credits", 0, 0, 0, 1, 0, 2, 2, 0},
        {"one price, price B of 1", 0, 0, 0, 0, 0, 2, 1, 1},
        {"one price, other price", 0, 0, 0, 0, 0, 2, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        RowSetUp s;
        s.state[0] = c.state, s.frame = c.frame, s.settings = 0x10;
        set_row(m, s);
        // The region word decides between the two pricing schemes: 2 is used for the cases with
        // two prices and 0 for those with one. It is set after set_row, which does not write it.
        m.rom16(GM_ROM_REGION_WORD, c.region);
        m.ram16(GM_CREDITS, c.credits), m.ram16(GM_COIN_UNITS, c.units);
        m.ram16(GM_CREDIT_PRICE, c.price), m.ram16(GM_CREDIT_PRICE_B, c.price_b);
        ASSERT_EQ(m.call(Zq_04534A, 0x04534A), 0);
        EXPECT_TRUE(drawn(m, SCORE_ROW_P1, 0x500 + c.message, 284));
        EXPECT_TRUE(m.reg(A0, MESSAGE_MAPS + 0x10 * c.message)); // the copies keep A0
        // D7 carries the blink phase out of the routine: 1 for frame 0x40, and 0 for frame 0.
        EXPECT_TRUE(m.reg(D7, c.frame ? 1 : 0));
        EXPECT_TRUE(m.ram8_is(SCORE_P1_RECORD, 0x05));
    }
}

TEST(ScoreRow, HudNumberBailIsPassedOn) {
    Machine m;
    set_row(m, RowSetUp{});
    // Offset -36 is the tenth power, where score_roms put 1000000000. The row routine must hand
    // the digit draw's -1 to its own caller instead of going on to the next part.
    m.rom32(GM_ROM_POWERS_ONE - 36, 0x80000000); // a power the digit draw refuses
    EXPECT_EQ(m.call(Zq_04534A, 0x04534A), -1);
}

// ---- Stage sign ------------------------------------------------------------------------------------

TEST(StageSign, TimersAndStageChecks) {
    struct Case {
        const char* name;
        uint32_t t1, t2, mode, stage, prev, area;
        int32_t result;
        uint32_t flags, t1_after, t2_after;
    };
    // Timer 1 counts down even when the sign stays hidden, so the mode, stage and area checks
    // decide only about the flags. A nonzero timer 2 takes the whole call: with 5 and 7 only the
    // second goes to 6. From 1 it would reach 0, and the call returns -1.
    const Case cases[] = {
        {"player 1's timer runs in a game", 5, 0, 2, 3, 2, 1, 0, 0x84, 4, 0},
        {"outside a game it runs hidden", 5, 0, 1, 3, 2, 1, 0, 0x80, 4, 0},
        {"stage unchanged hides it", 5, 0, 2, 3, 3, 1, 0, 0x80, 4, 0},
        {"stage area 21 hides it", 5, 0, 2, 3, 2, 21, 0, 0x80, 4, 0},
        {"timer 0: hidden", 0, 0, 2, 3, 2, 1, 0, 0x80, 0, 0},
        {"player 2's timer runs first", 5, 7, 2, 3, 2, 1, 0, 0x80, 5, 6},
        {"player 2's timer running out bails", 5, 1, 2, 3, 2, 1, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // The sign starts visible, so each hidden case has to write 0x80 itself.
        m.ram8(SCORE_STAGE_RECORD, 0x84);
        m.ram16(GM_PLAYER_PANEL_TIMER, c.t1), m.ram16(GM_PLAYER_PANEL_TIMER + 2, c.t2);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram16(GM_STAGE_NUMBER, c.stage), m.ram16(GM_STAGE_NUMBER_PREV, c.prev),
            m.ram16(GM_STAGE_AREA, c.area);
        // The stage number is loaded as a word. With stage 3 the register must end as 0xABCD0003;
        // a long load or a clear of the register would lose the upper half.
        m.regs.d[0] = 0xABCD0000;
        ASSERT_EQ(m.call(Zq_0456D4, 0x0456D4), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.ram8_is(SCORE_STAGE_RECORD, c.flags));
        EXPECT_TRUE(m.ram16_is(GM_PLAYER_PANEL_TIMER, c.t1_after));
        EXPECT_TRUE(m.ram16_is(GM_PLAYER_PANEL_TIMER + 2, c.t2_after));
        EXPECT_TRUE(m.reg(D0, 0xABCD0000 | c.stage));
        EXPECT_TRUE(m.reg(A6, SCORE_STAGE_RECORD));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only({{SCORE_STAGE_RECORD, 1}, {GM_PLAYER_PANEL_TIMER, 4}}));
    }
}

// ---- Level marks -----------------------------------------------------------------------------------

TEST(LevelMarks, RowsUpToEachLevel) {
    Machine m;
    m.ram8(GM_PLAYER_STATE, 2), m.ram8(GM_PLAYER_STATE + 1, 3);
    const uint32_t player = gm_actor(GM_PLAYER_FIRST);
    // The coordinates hold the position in their upper words. The mark's record is placed 18 to
    // the right and 8 above the player: 0x50 becomes 0x62 and 0x30 becomes 0x28.
    m.ram32(field_addr(player, SPR_X), 0x00500000), m.ram32(field_addr(player, SPR_Y), 0x00300000);
    // Levels of the four rows, top first: 0, 3, 7, 9 (more than a row holds).
    m.ram8(GM_PLAYER_ABILITY + 24, 0), m.ram8(GM_PLAYER_ABILITY + 16, 3), m.ram8(GM_PLAYER_ABILITY + 8, 7);
    m.ram8(GM_PLAYER_ABILITY, 9);
    // Each record starts in the opposite state to the one expected: player 1's hidden one must
    // become 0x84 and player 2's shown one 0x80. Both writes are thereby proved.
    m.ram8(SCORE_MARK_RECORDS, 0x80), m.ram8(SCORE_MARK_RECORDS + 32, 0x84);
    m.regs.d[5] = 0x12340000;
    ASSERT_EQ(m.call(Zq_045754, 0x045754), 0);
    EXPECT_TRUE(m.ram8_is(SCORE_MARK_RECORDS, 0x84));
    EXPECT_TRUE(m.ram32_is(field_addr(SCORE_MARK_RECORDS, SPR_X), 0x00620000));
    EXPECT_TRUE(m.ram32_is(field_addr(SCORE_MARK_RECORDS, SPR_Y), 0x00280000));
    EXPECT_TRUE(m.ram8_is(SCORE_MARK_RECORDS + 32, 0x80)); // player 2 not in play: hidden
    // The rows read the ability bytes at offsets 24, 16, 8 and 0, top row first. A row has seven
    // cells of 10 bytes, hence the step of 70. Level 3 gives three marks and four blanks, while
    // level 9 fills all seven cells and must not run on into the next row.
    const uint32_t levels[] = {0, 3, 7, 9};
    for (uint32_t k = 0; k < 4; k++)
        for (uint32_t i = 0; i < 7; i++)
            EXPECT_TRUE(m.ram32_is(SCORE_MARK_CELLS + 70 * k + 10 * i,
                                   i < levels[k] ? SCORE_PICTURE_MARK : GM_BLANK_DIGIT_IMAGE))
                << "row " << k << " cell " << i;
    // A word-sized loop counter on the 68000 family ends at -1, so the lower half becomes 0xFFFF
    // while the upper half 0x1234 stays as the caller left it.
    EXPECT_TRUE(m.reg(D5, 0x1234FFFF));
    EXPECT_TRUE(m.reg(D7, 2));
    EXPECT_TRUE(m.returned());
    std::vector<ram_range_t> changed = {{SCORE_MARK_RECORDS, 1},
                                        {field_addr(SCORE_MARK_RECORDS, SPR_X), 8},
                                        {SCORE_MARK_RECORDS + 32, 1},
                                        {m.entry.a[7] - 4, 4}};
    // In each of the 28 cells only the first four bytes, the picture pointer, may change. The
    // other six bytes of a cell belong to its layout and must be kept.
    for (uint32_t i = 0; i < 28; i++) changed.push_back({SCORE_MARK_CELLS + 10 * i, 4});
    EXPECT_TRUE(m.changed_only(changed));
    EXPECT_EQ(m.peek32(m.entry.a[7] - 4), 0x04579Au); // the last row's return
}

// ---- Credit line -----------------------------------------------------------------------------------

TEST(CreditLine, InsertCoinAndCreditCount) {
    struct Case {
        const char* name;
        uint32_t region, row_on, price, price_b, credits, units, state, timer;
        uint32_t tile; // 0: the line is cleared
        uint32_t timer_after;
    };
    // With two different prices the coin prompt needs a credit or enough coins from a joining
    // player: 3 units meet the price of 3, 2 do not. The timer stays at 50 on that path. Otherwise
    // the timer goes down first and is tested afterwards: 2 becomes 1 and still shows the count, 1
    // becomes 0 and clears, and 0 stays 0.
    const Case cases[] = {
        {"two prices, credits", 2, 1, 3, 1, 1, 0, 0, 50, TILE_COIN, 50},
        {"two prices, a joining player can pay", 2, 1, 3, 1, 0, 3, 3, 50, TILE_COIN, 50},
        {"two prices, a joining player cannot pay", 2, 1, 3, 1, 0, 2, 3, 50, 0, 50},
        {"two prices, coins but nobody joining", 2, 1, 3, 1, 0, 3, 2, 50, 0, 50},
        {"equal prices: the credit count", 2, 1, 3, 3, 2, 0, 0, 50, 0x500 + 2, 49},
        {"credit count while the timer runs", 0, 1, 3, 1, 1, 0, 0, 2, 0x500 + 1, 1},
        {"the timer's last frame clears", 0, 1, 3, 1, 1, 0, 0, 1, 0, 0},
        {"timer out", 0, 1, 3, 1, 1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        score_roms(m);
        // The credit count's table is pointed at the message maps, so a count of n shows as tile
        // 0x500 + n. Two credits must draw 0x502.
        for (uint32_t i = 0; i < 4; i++) m.rom32(SCORE_ROM_CREDIT_MAPS + 4 * i, MESSAGE_MAPS + 0x10 * i);
        m.rom16(GM_ROM_REGION_WORD, c.region);
        m.ram8(GM_HUD_ENABLED, c.row_on);
        m.ram16(GM_CREDIT_PRICE, c.price), m.ram16(GM_CREDIT_PRICE_B, c.price_b);
        m.ram16(GM_CREDITS, c.credits), m.ram16(GM_COIN_UNITS, c.units);
        // Only player 2's state is set, which shows that a joining second player is enough to
        // bring up the prompt.
        m.ram8(GM_PLAYER_STATE + 1, c.state);
        m.ram8(GM_CREDIT_BLINK_TIMER, c.timer);
        // The marker covers 24 bytes, four more than the line's 20. The last long is checked in
        // both branches, after a draw as well as after a clear.
        for (uint32_t i = 0; i < 24; i += 4) m.ram32(SCORE_CREDIT_LINE + i, 0x11111111);
        ASSERT_EQ(m.call(Zq_0457F4, 0x0457F4), 0);
        if (c.tile) {
            EXPECT_TRUE(drawn(m, SCORE_CREDIT_LINE, c.tile, 284));
        } else {
            for (uint32_t i = 0; i < 20; i += 4) EXPECT_TRUE(m.ram32_is(SCORE_CREDIT_LINE + i, 0));
            EXPECT_TRUE(m.reg(A0, 0x610D50));
        }
        EXPECT_TRUE(m.ram32_is(SCORE_CREDIT_LINE + 20, 0x11111111));
        EXPECT_TRUE(m.ram8_is(GM_CREDIT_BLINK_TIMER, c.timer_after));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only(
            {{SCORE_CREDIT_LINE, 20}, {GM_CREDIT_BLINK_TIMER, 1}, {m.entry.a[7] - 0x40, 0x40}}));
    }
}

// ---- Countdown -------------------------------------------------------------------------------------

constexpr uint32_t SOUND_TABLE = 0x0E8000;
// Sound 135 as a one-channel entry, so a request shows as ring writes.
void tick_sound(Machine& m) {
    // The limit of 200 lets number 135 through. Its pointer lies at 135 x 4 = 540 bytes into the
    // table and leads to the short entry at 0x0E9000. Without these a tick request would leave
    // nothing to observe.
    m.rom16(GM_ROM_SOUND_LIMIT, 200);
    m.ram32(GM_SOUND_TABLE_PTR, SOUND_TABLE);
    m.rom32(SOUND_TABLE + 4 * 135, 0x0E9000);
    m.rom_bytes(0x0E9000, {0, 5, 9});
}

TEST(Countdown, DispatchByPlayerStates) {
    struct Case {
        const char* name;
        uint32_t target;
        int32_t result;
    };
    // The states 1 and 2 select entry 6 of the pointer table, the index that also stays in D0, and
    // only that entry is filled. Its target must be a routine the dispatcher knows, because a ROM
    // address cannot be called directly here.
    const Case cases[] = {{"cleared", 0x045904, 0}, {"an unknown routine bails", 0x045A00, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_PLAYER_STATE, 1), m.ram8(GM_PLAYER_STATE + 1, 2);
        m.rom32(SCORE_ROM_COUNTDOWN_TABLE + 4 * 6, c.target);
        m.ram8(SCORE_COUNTDOWN_RECORD, 0x84);
        for (uint32_t i = 0; i < 52; i += 4) m.ram32(SCORE_COUNTDOWN_LINE + i, 0x22222222);
        ASSERT_EQ(m.call(Zq_0458AE, 0x0458AE), c.result);
        if (c.result < 0) {
            // An unknown target is refused before the line, the record or the stack is touched.
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        for (uint32_t i = 0; i < 48; i += 4) EXPECT_TRUE(m.ram32_is(SCORE_COUNTDOWN_LINE + i, 0));
        EXPECT_TRUE(m.ram32_is(SCORE_COUNTDOWN_LINE + 48, 0x22222222));
        EXPECT_TRUE(m.ram8_is(SCORE_COUNTDOWN_RECORD, 0x04));
        EXPECT_TRUE(m.reg(D0, 6));
        EXPECT_TRUE(m.reg(A0, 0x610940));
        EXPECT_TRUE(m.reg(A6, SCORE_COUNTDOWN_RECORD));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only({{SCORE_COUNTDOWN_LINE, 48}, {SCORE_COUNTDOWN_RECORD, 1}}));
    }
}

TEST(Countdown, ClearedLineAndRecord) {
    struct Case {
        const char* name;
        uint32_t record, flags, flags_after;
    };
    // The routine works on whichever record A6 names, so the second case passes another one. 0x84
    // becomes 0x04 because bit 7 alone is cleared; 0x06 has it clear already and must come out
    // unchanged.
    const Case cases[] = {{"the countdown's record", SCORE_COUNTDOWN_RECORD, 0x84, 0x04},
                          {"any record in A6, already not live", gm_display_record(70), 0x06, 0x06}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        for (uint32_t i = 0; i < 52; i += 4) m.ram32(SCORE_COUNTDOWN_LINE + i, 0x22222222);
        m.ram32(SCORE_COUNTDOWN_LINE - 4, 0x33333333);
        m.ram8(c.record, c.flags);
        // Each data register gets a different value, so a register that is overwritten or swapped
        // with another shows up in the check of kept registers below. A0 is left out there because
        // it is the clear's pointer.
        for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0D00000u + static_cast<uint32_t>(i);
        m.regs.a[6] = c.record;
        ASSERT_EQ(m.call(Zq_045904, 0x045904), 0);
        EXPECT_TRUE(m.returned());
        for (uint32_t i = 0; i < 48; i += 4) EXPECT_TRUE(m.ram32_is(SCORE_COUNTDOWN_LINE + i, 0));
        EXPECT_TRUE(m.ram32_is(SCORE_COUNTDOWN_LINE + 48, 0x22222222));
        EXPECT_TRUE(m.ram32_is(SCORE_COUNTDOWN_LINE - 4, 0x33333333));
        EXPECT_TRUE(m.ram8_is(c.record, c.flags_after));
        EXPECT_TRUE(m.reg(A0, 0x610940));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A1, A2, A3, A4, A6}));
        EXPECT_TRUE(m.changed_only({{SCORE_COUNTDOWN_LINE, 48}, {c.record, 1}}));
    }
}

TEST(Countdown, SecondsAndTheTick) {
    struct Case {
        const char* name;
        uint32_t panel[2], timer[2], d0;
        bool live, muted;
        uint32_t seconds, frames;
        bool tick;
    };
    // Timers count frames at 60 to the second: 60 x 7 + 59 = 479 gives 7 seconds and 59 frames,
    // and 125 gives 2 and 5. The tick belongs to remainder 59, so it comes once a second. 0x8000
    // is negative as a word and is taken as 0.
    const Case cases[] = {
        {"player 1 counting, the tick frame", {0x501, 0}, {60 * 7 + 59, 0}, 0, false, false, 7, 59, true},
        {"player 2 counting", {0, 0x501}, {0, 60 * 3 + 10}, 0, true, false, 3, 10, false},
        {"nobody counting: D0's word", {0, 0}, {0, 0}, 125, true, false, 2, 5, false},
        {"a negative timer counts as 0", {0x501, 0}, {0x8000, 0}, 0, true, false, 0, 0, false},
        {"the tick muted in attract mode", {0x501, 0}, {59, 0}, 0, true, true, 0, 59, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        score_roms(m);
        tick_sound(m);
        for (uint32_t d = 0; d < 10; d++) m.rom32(GM_DIGITS_PANEL + 4 * d, IMAGE + 0x10 * d);
        m.ram16(GM_PANEL_STATE, c.panel[0]), m.ram16(GM_PANEL_STATE + 2, c.panel[1]);
        m.ram16(SCORE_SPECIAL_TIMER_P1, c.timer[0]), m.ram16(SCORE_SPECIAL_TIMER_P2, c.timer[1]);
        // A record with bit 7 set is taken as already running and keeps its 0x80. One without it
        // is set up in the same call, which is when the sprite and depth are checked.
        m.ram8(SCORE_COUNTDOWN_RECORD, c.live ? 0x80 : 0x04);
        // The demo sound switch is the same in all five cases, so the mode alone makes the
        // difference: the switch silences the tick in mode 1 and has no effect in mode 2.
        m.ram8(GM_GAME_MODE, c.muted ? 1 : 2), m.ram8(GM_DEMO_SOUND_OFF, 0xFF);
        m.regs.d[0] = c.d0;
        m.regs.a[6] = SCORE_COUNTDOWN_RECORD;
        ASSERT_EQ(m.call(Zq_045958, 0x045958), 0);
        EXPECT_TRUE(drawn(m, SCORE_COUNTDOWN_LINE, TILE_COUNTDOWN, 284));
        EXPECT_TRUE(m.ram8_is(SCORE_COUNTDOWN_RECORD, c.live ? 0x80 : 0x84));
        if (!c.live) {
            EXPECT_TRUE(m.ram16_is(field_addr(SCORE_COUNTDOWN_RECORD, SPR_SPRITE), 0x1140));
            EXPECT_TRUE(m.ram16_is(field_addr(SCORE_COUNTDOWN_RECORD, SPR_DEPTH), 0xF800));
        }
        // Two digits of the seconds in the HUD case 10 cells.
        EXPECT_TRUE(m.ram32_is(0x405A38 + 10, IMAGE + 0x10 * (c.seconds % 10)));
        // The quotient is in the upper half and the remainder in the lower: 479 frames leave
        // 0x0007003B, which is 7 and 59.
        EXPECT_TRUE(m.reg(D0, c.frames | (c.seconds << 16)));
        EXPECT_EQ(m.peek16(GM_LAST_SOUND), c.tick ? 135u : 0u);
        // The sound number and the port writes must agree. A tick has to reach the ring, and a
        // frame without one must not write to any port.
        EXPECT_EQ(m.port_writes().empty(), !c.tick);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only({{SCORE_COUNTDOWN_LINE, 4},
                                    {SCORE_COUNTDOWN_RECORD, 20},
                                    {0x405A38, 20},
                                    {GM_LAST_SOUND, 2},
                                    {GM_SOUND_PENDING + 5, 1},
                                    {GM_SOUND_CMD, 8},
                                    {m.entry.a[7] - 0x60, 0x60}}));
    }
}

} // namespace
