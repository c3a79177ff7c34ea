// Item collection: the score step and its award, the collection with its type routines and
// sound, the statistics routines, the pick-up routines that collect, and the rewards of ability,
// value and bonus items.
#include "items_fixture.h"
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"

#include <string>
#include <vector>

using namespace items_fix;

namespace {

// Item code shared by most tests here. The collection leaves it in D0's low word (0xD0D00030), so
// a test can tell that the code was read from the item record.
constexpr uint32_t CODE = 0x30;
// Index of the one score record that the tests fill in. At four bytes a record, index 2 lies 8
// bytes into the table at 0x0AA348, so a routine that scaled the index wrongly would miss both the
// sprite and the 500 points.
constexpr uint32_t SCORE_INDEX = 2;
// The two player records lie one after the other, ACTOR_SIZE apart. Tests address a player's score
// as GM_PLAYER_SCORE + 4 * player and a player's ability level as the row's base plus the player
// number.
constexpr uint32_t P1 = GM_PLAYER_TABLE, P2 = GM_PLAYER_TABLE + ACTOR_SIZE;
constexpr uint32_t POPUP = GM_EFFECT_POOL; // the first free record
constexpr uint32_t SOUND_MODE = 0x400CBD;  // 2: the sound request sends nothing
constexpr uint32_t STATS_RANGE = 0x40EA78; // the play_stats bytes the item routines raise
constexpr uint32_t STATS_BYTES = 0x14;

// The score tables: pop-up code by type, score sprite and points by index, colour by character.
void score_tables(Machine& m) {
    // Each type gets a code of its own, 0x100 plus the type, so the code found in the pop-up shows
    // which table entry was read. Type 11, for example, must give 0x10B.
    for (uint32_t t = 0; t < 16; t++) m.rom16(0x0A9EB4 + 2 * t, 0x100 + t);
    // A record is two words, the sprite first and then the points. The pop-up takes 0x5C02 as its
    // sprite and the score step adds 500.
    m.rom_words(0x0AA348 + 4 * SCORE_INDEX, {0x5C02, 500});
    for (uint32_t c = 0; c < 8; c++) m.rom8(0x0A9EA4 + c, 0x60 + c);
    // The words at +102 and +110 together give the character number that indexes the colour table.
    // Player 1 has 1 + 2 = 3 and so colour 0x63, player 2 has 4 + 1 = 5 and colour 0x65. The two
    // sums differ, so a mix-up of the players shows in the pop-up's colour.
    m.ram16(P1 + 102, 1);
    m.ram16(P1 + 110, 2); // player 1's character 3
    m.ram16(P2 + 102, 4);
    m.ram16(P2 + 110, 1); // player 2's character 5
    // The stage words differ between the players (7 and 9), so the word stored beside the top
    // score tells whose score set it. The tie cases are built around these two numbers.
    m.ram16(GM_PLAYER_STAGE, 7);
    m.ram16(GM_PLAYER_STAGE + 2, 9);
}

// ---- Score step -------------------------------------------------------------------------------------

TEST(ItemScore, PopUpAndPoints) {
    // Calls the whole score step at 0x0A9E82: the pop-up, the points, the cap and the top score
    // with its stage word. The pop-up and the points are independent of each other. Outside a game
    // there is a pop-up without points, while type 4 or a full pool gives points without a pop-up.
    struct Case {
        const char* name;
        uint32_t mode, type, player, score, top, top_stage;
        bool pool_full;
        // Expected afterwards.
        uint32_t score_after, top_after, top_stage_after;
        bool popup;
    };
    // In a game 500 points are added, so 1000 becomes 1500, and 99,999,800 + 500 is cut to
    // 99,999,999. A score above the top replaces both the top and its stage word. On a tie at 1500
    // the stage word moves only upwards: player 1's 7 leaves an 8 in place, while player 2's 9
    // replaces it.
    const Case cases[] = {
        {"in a game", 2, 1, 0, 1000, 5000, 3, false, 1500, 5000, 3, true},
        {"outside a game: pop-up only", 0, 1, 0, 1000, 1200, 3, false, 1000, 1200, 3, true},
        {"type 4: points only", 2, 4, 1, 1000, 900, 3, false, 1500, 1500, 9, false},
        {"a new top score", 2, 1, 1, 1000, 1200, 3, false, 1500, 1500, 9, true},
        {"capped at 99,999,999", 2, 1, 0, 99999800, 0, 3, false, 99999999, 99999999, 7, true},
        {"tie with a lower stage word", 2, 1, 0, 1000, 1500, 8, false, 1500, 1500, 8, true},
        {"tie with an equal stage word", 2, 1, 0, 1000, 1500, 7, false, 1500, 1500, 7, true},
        {"tie with a higher stage word", 2, 1, 1, 1000, 1500, 8, false, 1500, 1500, 9, true},
        {"full pool: no pop-up, points all the same", 2, 1, 0, 1000, 5000, 3, true, 1500, 5000, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        score_tables(m);
        // The empty list leaves no record of the pool free, so the allocator finds nothing for the
        // pop-up. The points must be added all the same.
        if (c.pool_full) pool_full_but(m, {});
        item(m, CODE).w(SPR_X_INT, 120).w(SPR_Y_INT, 80);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram32(GM_PLAYER_SCORE + 4 * c.player, c.score);
        m.ram32(GM_TOP_SCORE, c.top);
        m.ram16(GM_TOP_SCORE_STAGE, c.top_stage);
        // The upper halves of the arguments are filled with ones because the routine has to index
        // by the low words alone. Using the full register would lead far outside the tables.
        m.regs.d[1] = 0xFFFF0000u | c.player;
        m.regs.d[2] = 0xFFFF0000u | SCORE_INDEX;
        m.regs.d[3] = 0xFFFF0000u | c.type;
        // A call returns 0 when the routine ran to its end and -1 when it refused the case. The
        // assertion stops the test here, since the state after a refusal says nothing about the
        // checks below.
        ASSERT_EQ(m.call(Zq_0A9E82, 0x0A9E82), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(GM_PLAYER_SCORE + 4 * c.player, c.score_after));
        EXPECT_TRUE(m.ram32_is(GM_TOP_SCORE, c.top_after));
        EXPECT_TRUE(m.ram16_is(GM_TOP_SCORE_STAGE, c.top_stage_after));
        EXPECT_TRUE(m.reg(A2, 0x0AA348));
        // The points are left in D5 as a full long: the upper half, marked 0xD0D0 beforehand, is
        // cleared. They are there even when nothing was added to the score, as outside a game.
        EXPECT_TRUE(m.reg(D5, 500));
        // These are the ranges that may change, not ranges that must. The top score is listed even
        // for the cases that leave it alone, because its value is checked separately above.
        std::vector<ram_range_t> changed = {
            stack(m), {GM_PLAYER_SCORE + 4 * c.player, 4}, {GM_TOP_SCORE, 4}, {GM_TOP_SCORE_STAGE, 2}};
        if (c.popup) {
            EXPECT_TRUE(m.ram16_is(field_addr(POPUP, OBJ_EFFECT_CODE), 0x100 + c.type));
            EXPECT_TRUE(m.ram16_is(field_addr(POPUP, SPR_X_INT), 120));
            EXPECT_TRUE(m.ram16_is(field_addr(POPUP, SPR_Y_INT), 80));
            EXPECT_TRUE(m.ram16_is(field_addr(POPUP, SPR_SPRITE), 0x5C02));
            // Colour 0x63 or 0x65 comes from the character number of the collecting player, so
            // this also checks that the player number in D1 chose the right player record.
            EXPECT_TRUE(m.ram8_is(field_addr(POPUP, SPR_COLOUR), c.player ? 0x65 : 0x63));
            EXPECT_TRUE(m.reg(A3, POPUP));
            EXPECT_TRUE(m.reg(A1, c.player ? P2 : P1));
            changed.push_back({POPUP, OBJECT_SIZE});
            changed.push_back({GM_EFFECT_COUNTER, 2});
            EXPECT_TRUE(kept_except(m, {A1, A2, A3, D5}));
        } else {
            // The allocator counts the request before it finds the pool full, so the counter may
            // change without a pop-up. For type 4 the counter is left out of the list, which shows
            // that no record was asked for.
            if (c.pool_full) changed.push_back({GM_EFFECT_COUNTER, 2});
            // With a full pool the first record holds whatever the filling put there, so its code
            // proves nothing and the check is waived. For type 4 the record must not carry the
            // type's pop-up code.
            EXPECT_TRUE(m.peek16(field_addr(POPUP, OBJ_EFFECT_CODE)) != 0x100 + c.type || c.pool_full);
            // A1 is missing from this list on purpose. The player record is loaded into it for the
            // pop-up's colour, so without a pop-up the caller's A1 has to survive.
            EXPECT_TRUE(kept_except(m, {A2, A3, D5}));
        }
        EXPECT_TRUE(m.changed_only(changed));
    }
}

// The pop-up part on its own: the caller's D1 (player), D2 (score index), D3 (type) and A2 (the
// score table) as the score step leaves them.
TEST(ItemScore, PopUpPart) {
    struct Case {
        const char* name;
        uint32_t player, popup_code;
        bool pool_full;
        // Expected afterwards.
        bool popup;
        uint32_t d5, colour;
    };
    // The last two cases fail in different ways. With a full pool the allocator clears A3 and
    // still counts the request, while code 400 is refused before either happens. In both, D5's low
    // word keeps the pop-up code, because it is overwritten with the character number only once a
    // record was obtained.
    const Case cases[] = {
        {"player 1's character colour", 0, 0x101, false, true, 3, 0x63},
        {"player 2's character colour", 1, 0x101, false, true, 5, 0x65},
        {"full pool: the code stays in D5", 0, 0x101, true, false, 0x101, 0},
        {"a code the allocator refuses", 0, 400, false, false, 400, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        score_tables(m);
        // Replaces the table entry of type 1, the type passed in D3's low word. It has to follow
        // score_tables, which fills the same entry with 0x101.
        m.rom16(0x0A9EB4 + 2 * 1, c.popup_code);
        if (c.pool_full) pool_full_but(m, {});
        item(m, CODE).w(SPR_X_INT, 120).w(SPR_Y_INT, 80);
        // Called on its own, this part does not load the score table's address. The caller must
        // have it in A2, as the score step does.
        m.regs.a[2] = 0x0AA348;
        m.regs.d[1] = 0xFFFF0000u | c.player;
        m.regs.d[2] = 0xFFFF0000u | SCORE_INDEX;
        m.regs.d[3] = 0xFFFF0001u;
        ASSERT_EQ(m.call(Zq_0A9E44, 0x0A9E44), 0);
        EXPECT_TRUE(m.returned());
        // Only the low word of D5 is written here, so the mark 0xD0D0 stays in the upper half.
        // After a pop-up for player 1 the register reads 0xD0D00003.
        EXPECT_TRUE(m.reg(D5, 0xD0D00000u | c.d5));
        std::vector<ram_range_t> changed = {stack(m)};
        // Codes from 333 up are taken to be refused before the count. 0x101 is 257 and counts, 400
        // does not.
        if (c.popup_code < 333) changed.push_back({GM_EFFECT_COUNTER, 2}); // counted even when full
        if (c.popup) {
            EXPECT_TRUE(m.ram16_is(field_addr(POPUP, OBJ_EFFECT_CODE), c.popup_code));
            EXPECT_TRUE(m.ram16_is(field_addr(POPUP, SPR_X_INT), 120));
            EXPECT_TRUE(m.ram16_is(field_addr(POPUP, SPR_Y_INT), 80));
            EXPECT_TRUE(m.ram16_is(field_addr(POPUP, SPR_SPRITE), 0x5C02));
            EXPECT_TRUE(m.ram8_is(field_addr(POPUP, SPR_COLOUR), c.colour));
            EXPECT_TRUE(m.reg(A3, POPUP));
            EXPECT_TRUE(m.reg(A1, c.player ? P2 : P1));
            EXPECT_TRUE(kept_except(m, {A1, A3, D5}));
            changed.push_back({POPUP, OBJECT_SIZE});
        } else {
            // A full pool gives A3 = 0, while a refused code leaves A3 as the caller had it. Code
            // that follows can therefore tell a full pool by a zero pointer, but cannot tell a
            // refused code that way.
            EXPECT_TRUE(m.reg(A3, c.pool_full ? 0 : m.entry.a[3]));
            EXPECT_TRUE(kept_except(m, {A3, D5}));
        }
        EXPECT_TRUE(m.changed_only(changed));
    }
}

// ---- Collection -------------------------------------------------------------------------------------

constexpr uint32_t TYPE_FREE = 0x0AE516, TYPE_COUNT_DOWN = 0x0AE508, TYPE_TALLY = 0x0AE75C;

// An item collected by player p, with its entry, sound bytes and the type routine table.
void collected_item(Machine& m, uint32_t code, uint32_t type, uint32_t p, uint32_t routine) {
    // Sets up the item and the tables for one collection. Tests that need another kind, flag byte
    // or position call item again afterwards, and tests that change a table entry write it after
    // this call, since the values set here would otherwise overwrite theirs.
    score_tables(m);
    entry(m, code, 0, SCORE_INDEX, 0, type);
    // Two sound bytes for each type, player 1's first. Type 2 gives 0x42 for player 1 and 0x62 for
    // player 2, so the last sound shows both the type and the player that were used.
    m.rom_bytes(0x0AE69A + 2 * type, {0x40 + type, 0x60 + type});
    m.rom32(0x0AE51A + 4 * type, routine);
    // Bit 1 of the flag byte holds the collecting player: 0x08 for player 1, 0x0A for player 2.
    // Bit 0, the collected mark, stays clear because these tests call the collection itself. The
    // routines that look for the mark get it from a second item call.
    item(m, code, 5, 0x08 | (p << 1)).w(SPR_X_INT, 120).w(SPR_Y_INT, 80);
    // Mode 2 means a game is running. Without it neither the points nor the statistics counters
    // would be raised.
    m.ram8(GM_GAME_MODE, 2);
    m.ram8(SOUND_MODE, 2);
}

// Animation n of the item table: one frame (sprite 0x0456 for 9 frames), then the end.
constexpr uint32_t ANIM_SCRIPT = 0x0A7000;
// The script is a sprite word, a delay word and a zero that ends it. Entry n of the pointer table
// leads to it, so a routine that picks another animation number does not find this script and
// fails first_frame.
void item_animation(Machine& m, uint32_t n) {
    m.rom32(ITEMS_ROM_ANIM_SCRIPTS + 4 * n, ANIM_SCRIPT);
    m.rom_words(ANIM_SCRIPT, {0x0456, 9, 0});
}

// The item after one animation step from the script's start.
::testing::AssertionResult first_frame(const Machine& m) {
    // Returns the first check that fails rather than a plain false, so the test output still names
    // the address and the values.
    for (auto r :
         {m.ram16_is(field_addr(ITEM, SPR_SPRITE), 0x0456), m.ram16_is(field_addr(ITEM, OBJ_FRAME_INDEX), 0),
          m.ram16_is(field_addr(ITEM, OBJ_FRAME_DELAY), 9)})
        if (!r) return r;
    return ::testing::AssertionSuccess();
}

// Player 2 collects an item of type 2 through the two simplest type routines. The one that counts
// down also lowers the item counter, and when it takes the last one (1 to 0) it sets the whole
// word of taken flags to 0xFFFF. At 3 it leaves 2 and the flags stay 0.
TEST(ItemCollection, FreeingTypes) {
    struct Case {
        const char* name;
        uint32_t routine, counter;
        // Expected afterwards.
        uint32_t counter_after, taken_after;
    };
    const Case cases[] = {{"frees", TYPE_FREE, 5, 5, 0},
                          {"counts down", TYPE_COUNT_DOWN, 3, 2, 0},
                          {"the last one counted", TYPE_COUNT_DOWN, 1, 0, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        collected_item(m, CODE, 2, 1, c.routine);
        m.ram8(GM_ITEM_COUNTER, c.counter);
        ASSERT_EQ(m.call(Zq_0AE492, 0x0AE492), 0);
        EXPECT_TRUE(m.returned());
        // Freeing clears the first four bytes of the record and leaves the rest, which is why the
        // player byte can still be read from the freed item in the next check.
        EXPECT_TRUE(m.ram32_is(ITEM, 0));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, ITEMS_PLAYER_BYTE), 1));
        EXPECT_TRUE(m.ram8_is(GM_ITEM_COUNTER, c.counter_after));
        EXPECT_TRUE(m.ram16_is(GM_ITEM_TAKEN_FLAGS, c.taken_after));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 0x62)); // player 2's sound of type 2
        EXPECT_TRUE(m.ram32_is(GM_PLAYER_SCORE + 4, 500));
        EXPECT_TRUE(m.reg(D0, 0xD0D00000 | CODE));
        // The marked D1 has 0xD0D0 in its upper half. Taking in the flag byte 0x0A and shifting
        // the long right by one turns that into 0x6868, and the low byte into 5, whose lowest bit
        // is player number 1.
        EXPECT_TRUE(m.reg(D1, 0x68680001)); // D1 with the flags byte, shifted, its low word masked
        EXPECT_TRUE(m.reg(D2, 0xD0D00000 | SCORE_INDEX));
        EXPECT_TRUE(m.reg(D3, 0xD0D00002)); // taken back from the stack
        // D5 held the points during the score step. The sound request comes later and leaves its
        // own number there, player 2's 0x62.
        EXPECT_TRUE(m.reg(D5, 0x62));
        EXPECT_TRUE(m.reg(A3, POPUP));
        EXPECT_TRUE(kept_except(m, {D0, D1, D2, D3, D5, A1, A2, A3}));
        // One list serves all three cases, so it also allows the item counter and the taken flags,
        // which the plain freeing routine leaves alone. The exact values are checked above.
        EXPECT_TRUE(m.changed_only({stack(m),
                                    {ITEM, OBJECT_SIZE},
                                    {POPUP, OBJECT_SIZE},
                                    {GM_EFFECT_COUNTER, 2},
                                    {GM_PLAYER_SCORE + 4, 4},
                                    {GM_TOP_SCORE, 4},
                                    {GM_TOP_SCORE_STAGE, 2},
                                    {GM_LAST_SOUND, 2},
                                    {GM_ITEM_COUNTER, 1},
                                    {GM_ITEM_TAKEN_FLAGS, 2}}));
        // Sound mode 2 keeps the request from reaching the hardware, so the sound can be seen only
        // in GM_LAST_SOUND.
        EXPECT_TRUE(m.port_writes().empty());
    }
}

TEST(ItemCollection, TheDemoSoundGate) {
    struct Case {
        const char* name;
        uint32_t mode, demo_off, inhibit, sound;
        bool played;
    };
    // Outside a game the sound is dropped when the demo sounds are off, unless coins are inhibited
    // or the sound is number 139. The first case is the only silent one, and each of the others
    // differs from it in one input.
    const Case cases[] = {{"demo sounds off outside a game", 0, 0xFF, 0, 0x42, false},
                          {"demo sounds on", 0, 0, 0, 0x42, true},
                          {"coins inhibited", 0, 0xFF, 1, 0x42, true},
                          {"sound 139 always", 0, 0xFF, 0, 139, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        collected_item(m, CODE, 2, 0, TYPE_FREE);
        // Type 2's pair starts 4 bytes into the table, and player 1 uses its first byte. This puts
        // the case's sound in place of the 0x42 written by collected_item.
        m.rom8(0x0AE69A + 4, c.sound);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram8(GM_DEMO_SOUND_OFF, c.demo_off);
        m.ram8(GM_COIN_INHIBIT, c.inhibit);
        // A value that no case uses as a sound, so a dropped request is seen as 0x1234 left in
        // place and cannot be confused with a sound 0.
        m.ram16(GM_LAST_SOUND, 0x1234);
        m.regs.a[4] = ITEM;
        ASSERT_EQ(m.call(Zq_0AE492, 0x0AE492), 0);
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.played ? c.sound : 0x1234));
        EXPECT_TRUE(m.ram32_is(GM_PLAYER_SCORE, 0)); // no points outside a game
        EXPECT_TRUE(m.ram16_is(field_addr(POPUP, OBJ_EFFECT_CODE), 0x102));
    }
}

// Types 8 and 9 give an ability level before the item is freed. They are recognised by the type
// number, so the routine table does not decide here: type 9 works with a zero entry.
TEST(ItemCollection, TypeRoutinesWithRewards) {
    Machine m;
    distinct_registers(m);
    collected_item(m, 200, 8, 1, 0x0AE9F0); // type 8: known by its number
    m.ram8(ITEMS_ROW_2 + 1, 0xFB);          // -5: raised to 2, below the reward's 3
    // One below the ceiling of a byte counter, so the raise has to end at exactly 255.
    m.ram8(ITEMS_STAT_ROW_2, 254);
    ASSERT_EQ(m.call(Zq_0AE492, 0x0AE492), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram8_is(ITEMS_ROW_2 + 1, 2));
    EXPECT_TRUE(m.ram8_is(ITEMS_STAT_ROW_2, 255));
    // D4's low byte is left holding the new level, 2, with the rest of the marked register
    // unchanged.
    EXPECT_TRUE(m.reg(D4, 0xD0D04402));
    EXPECT_TRUE(m.reg(A3, ITEMS_ROW_2));
    EXPECT_TRUE(m.reg(D3, 0xD0D00008));
    EXPECT_TRUE(m.ram32_is(ITEM, 0));

    Machine n;
    distinct_registers(n);
    collected_item(n, 204, 9, 0, 0); // type 9: D5 = 1, raised by 2
    n.ram8(ITEMS_ROW_3, 0);
    ASSERT_EQ(n.call(Zq_0AE492, 0x0AE492), 0);
    EXPECT_TRUE(n.ram8_is(ITEMS_ROW_3, 2));
    EXPECT_TRUE(n.reg(D4, 0xD0D04402));
    EXPECT_TRUE(n.ram32_is(ITEM, 0));
}

// Type 4 keeps a count for each player and one shared count of what is left. Player 2 collects, so
// the second word goes from 6 to 7, player 1's 3 stays, and the shared count drops from 10 to 9.
TEST(ItemCollection, TallyOfTypeFour) {
    Machine m;
    distinct_registers(m);
    collected_item(m, CODE, 4, 1, TYPE_TALLY);
    m.ram_words(ITEMS_TALLY, {3, 6});
    m.ram16(ITEMS_TALLY_LEFT, 10);
    m.rom_bytes(0x0AE7B6, {0, 1, 2, 0x33, 4, 0x55});
    ASSERT_EQ(m.call(Zq_0AE492, 0x0AE492), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram16_is(ITEMS_TALLY, 3));
    EXPECT_TRUE(m.ram16_is(ITEMS_TALLY + 2, 7));
    EXPECT_TRUE(m.ram16_is(ITEMS_TALLY_LEFT, 9));
    EXPECT_TRUE(m.reg(A1, P2));
    EXPECT_TRUE(m.ram32_is(ITEM, 0));
    EXPECT_TRUE(m.ram16_is(field_addr(POPUP, OBJ_EFFECT_CODE), 0)); // no pop-up for type 4
    EXPECT_TRUE(m.ram32_is(GM_PLAYER_SCORE + 4, 500));
}

// Type routines the table names but the collection does not carry are refused before the sound;
// type 11 starts its animation, stops the shots of the players in play and plays its own sound.
TEST(ItemCollection, RefusedTypesAndTheShotStop) {
    struct Case {
        const char* name;
        uint32_t code, type, routine, state1, state2;
        int32_t result;
    };
    // Refusal depends on more than the routine address: type 8 is carried with code 200 but not
    // with 201, although the table entry is the same. The two type 11 cases differ in whether
    // player 1 is in play (state 2), which decides whose shots are stopped.
    const Case cases[] = {{"a type routine it does not carry", CODE, 3, 0x0AE600, 2, 2, -1},
                          {"type 8's second code", 201, 8, 0x0AE9F0, 2, 2, -1},
                          {"type 11 with both players in play", CODE, 11, 0x0AEA00, 2, 2, 0},
                          {"type 11 with player 2 alone", CODE, 11, 0x0AEA00, 0, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        collected_item(m, c.code, c.type, 0, c.routine);
        // Type 11 has to start animation 4, so only that entry of the pointer table is filled. The
        // number is seen again in D2's low word.
        item_animation(m, 4);
        Record(m, ITEM).b(SPR_COLOUR, 33);
        m.ram_bytes(GM_PLAYER_STATE, {c.state1, c.state2});
        m.ram16(field_addr(P1, ACT_SHOT_KIND), 5);
        m.ram16(field_addr(P2, ACT_SHOT_KIND), 6);
        ASSERT_EQ(m.call(Zq_0AE492, 0x0AE492), c.result);
        // A refusal must come before the sound request. Otherwise whoever handles the refused item
        // next would find its sound already played.
        if (c.result < 0) {
            EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 0));
            EXPECT_TRUE(m.port_writes().empty());
            continue;
        }
        EXPECT_TRUE(m.returned());
        // The second byte of the record is the misc byte, now 0x80. The first byte still marks the
        // record as in use, because the item lives on to play its animation.
        EXPECT_TRUE(m.ram32_is(ITEM, 0x88800000)); // not freed; misc marked
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_COLOUR), 0));
        EXPECT_TRUE(m.ram32_is(field_addr(ITEM, OBJ_SCRIPT), ANIM_SCRIPT));
        EXPECT_TRUE(first_frame(m));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_FLAGS), 0x08 | ITEMS_FLAG_ANIMATE));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_EFFECT_TIMER), 32));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_KIND), 28));
        // 0xFFFF in the shot kind stops a player's shots. Player 1's 5 must survive when that
        // player is not in play.
        EXPECT_TRUE(m.ram16_is(field_addr(P2, ACT_SHOT_KIND), 0xFFFF));
        EXPECT_TRUE(m.ram16_is(field_addr(P1, ACT_SHOT_KIND), c.state1 == 2 ? 0xFFFF : 5));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 117)); // after the type's own sound
        EXPECT_TRUE(m.ram32_is(GM_PLAYER_SCORE, 500));
        EXPECT_TRUE(m.ram16_is(field_addr(POPUP, OBJ_EFFECT_CODE), 0x100 + 11));
        // D1 takes each stopped player's number in its low word, shifted by the record size: player
        // 2 first, then player 1.
        const uint32_t d1_player2 = (0x68680000u | 1) << 7;
        // In numbers: 0x68680001 shifted left by 7 is 0x34000080, which is what remains with
        // player 2 alone. With both players the low word is replaced by 0 and the second shift
        // pushes the remaining bits out, so D1 ends as 0.
        EXPECT_TRUE(m.reg(D1, c.state1 == 2 ? (d1_player2 & 0xFFFF0000u) << 7 : d1_player2));
        EXPECT_TRUE(m.reg(A1, c.state1 == 2 ? P1 : P2));
        // The low word is the loop counter after it ran from 1 through 0 to -1, so both players
        // were looked at even when one of them is not in play.
        EXPECT_TRUE(m.reg(D0, 0xD0D0FFFF));
        EXPECT_TRUE(m.reg(D2, 0xD0D00004));
        EXPECT_TRUE(m.reg(D3, 0xD0D00000 | 11)); // taken back from the stack
        EXPECT_TRUE(m.changed_only({stack(m),
                                    {ITEM, OBJECT_SIZE},
                                    {POPUP, OBJECT_SIZE},
                                    {GM_EFFECT_COUNTER, 2},
                                    {GM_PLAYER_SCORE, 4},
                                    {GM_TOP_SCORE, 4},
                                    {GM_TOP_SCORE_STAGE, 2},
                                    {GM_LAST_SOUND, 2},
                                    {field_addr(P1, ACT_SHOT_KIND), 2},
                                    {field_addr(P2, ACT_SHOT_KIND), 2}}));
    }
}

// ---- Statistics -------------------------------------------------------------------------------------

TEST(ItemStatistics, CountersRaisedInAGame) {
    struct Case {
        native_routine_fn fn;
        uint32_t entry_addr, counter, return_pc;
    };
    const Case cases[] = {{Zq_0AC83C, 0x0AC83C, 0x40EA88, 0x0AC846},
                          {Zq_0AC848, 0x0AC848, 0x40EA8B, 0x0AC852},
                          {Zq_0AC860, 0x0AC860, 0x40EA86, 0x0AC86A},
                          {Zq_0AC86C, 0x0AC86C, 0x40EA85, 0x0AC876},
                          {Zq_0AC884, 0x0AC884, 0x40EA84, 0x0AC88E}};
    for (const Case& c : cases) {
        for (uint32_t mode : {2u, 0u}) {
            // 7 shows a normal raise, and 255 shows that the ceiling holds. Together with the two
            // modes this gives four runs for each routine, of which only mode 2 with 7 changes the
            // byte.
            for (uint32_t v : {7u, 255u}) {
                SCOPED_TRACE(hex(c.entry_addr) + " mode " + std::to_string(mode) + " value " +
                             std::to_string(v));
                Machine m;
                distinct_registers(m);
                m.ram8(GM_GAME_MODE, mode);
                m.ram8(c.counter, v);
                ASSERT_EQ(m.call(c.fn, c.entry_addr), 0);
                EXPECT_TRUE(m.returned());
                EXPECT_TRUE(m.reg(A0, c.counter));
                EXPECT_TRUE(m.ram8_is(c.counter, mode == 2 && v < 255 ? v + 1 : v));
                // The return address of the inner call stays in memory just below the caller's
                // stack pointer. It is checked because the routine must leave the same bytes in
                // RAM as the ROM code, even in unused stack space.
                EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, c.return_pc));
                EXPECT_TRUE(kept_except(m, {A0}));
                EXPECT_TRUE(m.changed_only({stack(m, 4), {c.counter, 1}}));
            }
        }
    }
    // This routine returns without doing anything. The empty lists say that no register and no
    // memory changes, stack included.
    Machine m;
    distinct_registers(m);
    ASSERT_EQ(m.call(Zq_0AC876, 0x0AC876), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(kept_except(m, {}));
    EXPECT_TRUE(m.changed_only({}));
}

// This step only picks the target for an ability reward: the row's address in A3, the highest
// level 1 in D5, and a raise of the row's counter. The row itself is not written here, so the only
// changes allowed are the stack and the counter byte.
TEST(ItemRewards, RowZeroTarget) {
    for (uint32_t mode : {2u, 0u}) {
        for (uint32_t v : {7u, 255u}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " value " + std::to_string(v));
            Machine m;
            distinct_registers(m);
            m.ram8(GM_GAME_MODE, mode);
            m.ram8(ITEMS_STAT_ROW_0, v);
            ASSERT_EQ(m.call(Zq_0AE818, 0x0AE818), 0);
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(m.ram8_is(ITEMS_STAT_ROW_0, mode == 2 && v < 255 ? v + 1 : v));
            EXPECT_TRUE(m.reg(A0, ITEMS_STAT_ROW_0));
            EXPECT_TRUE(m.reg(A3, GM_PLAYER_ITEM_BITS));
            EXPECT_TRUE(m.reg(D5, 0xD0D00001));
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0AE822)); // the counter step's return
            EXPECT_TRUE(kept_except(m, {A0, A3, D5}));
            EXPECT_TRUE(m.changed_only({stack(m, 4), {ITEMS_STAT_ROW_0, 1}}));
        }
    }
}

// ---- Routines that collect ----------------------------------------------------------------------------

void players_at(Machine& m, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) {
    m.rom_longs(ITEMS_ROM_PLAYER_ACTORS, {P1, P2});
    Record(m, P1).w(SPR_X_INT, x1).w(SPR_Y_INT, y1);
    Record(m, P2).w(SPR_X_INT, x2).w(SPR_Y_INT, y2);
}

// Here reach decides, not the collected mark: the item has bit 0 set from the start, and it is
// still not collected when no player in play is near enough. The reach is 2 pixels in x and 1 in
// y, and player 2 is tested before player 1.
TEST(ItemPickUp, ThePlayerOnTheItemCollectsIt) {
    struct Case {
        const char* name;
        uint32_t state1, state2, x1, y1, x2, y2;
        int32_t collector; // -1 none
    };
    // The item stands at (100, 50).
    const Case cases[] = {
        {"player 1 on it", 2, 0, 100, 50, 100, 50, 0},
        {"both in reach: player 2 first", 2, 2, 100, 50, 101, 51, 1},
        {"x 2 off reaches", 2, 0, 98, 50, 0, 0, 0},
        {"x 3 off does not", 2, 0, 103, 50, 0, 0, -1},
        {"y 1 off reaches", 2, 0, 100, 49, 0, 0, 0},
        {"y 2 off does not", 2, 0, 100, 52, 0, 0, -1},
        {"not in play", 1, 1, 100, 50, 100, 50, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        collected_item(m, CODE, 0, 0, TYPE_FREE);
        // Replaces the kind, flags and position set by collected_item. The script-end status says
        // that the item has settled. Without it the routine would take an animation step instead
        // of testing the players.
        item(m, CODE, 13, 0x01).b(SPR_STATUS, SPR_STATUS_SCRIPT_END).w(SPR_X_INT, 100).w(SPR_Y_INT, 50);
        players_at(m, c.x1, c.y1, c.x2, c.y2);
        m.ram_bytes(GM_PLAYER_STATE, {c.state1, c.state2});
        ASSERT_EQ(m.call(Zq_0AC752, 0x0AC752), 0);
        EXPECT_TRUE(m.returned());
        if (c.collector < 0) {
            // The player loop ran out at -1. The test-player byte below is left at 0, the last
            // player tried.
            EXPECT_TRUE(m.reg(D0, 0xD0D0FFFF));
            EXPECT_TRUE(m.ram8_is(ITEMS_PICKUP_TEST_PLAYER, 0));
            EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_FLAGS), 0x01));
            EXPECT_TRUE(kept_except(m, {D0, D1, A1}));
            EXPECT_TRUE(m.changed_only({{ITEMS_PICKUP_TEST_PLAYER, 1}}));
            continue;
        }
        const uint32_t p = static_cast<uint32_t>(c.collector);
        EXPECT_TRUE(m.reg(D0, 0xD0D00000 | CODE));
        EXPECT_TRUE(m.ram8_is(ITEMS_PICKUP_TEST_PLAYER, p));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, ITEMS_PLAYER_BYTE), p));
        EXPECT_TRUE(m.ram32_is(ITEM, 0));
        EXPECT_TRUE(m.ram32_is(GM_PLAYER_SCORE + 4 * p, 500));
        // The ROM table of statistics routines is not filled in this test, so the right counter
        // for type 0 must come from the port's own table.
        EXPECT_TRUE(m.ram8_is(0x40EA85, 1)); // type 0's counter
        EXPECT_TRUE(m.reg(A0, 0x40EA85));
    }
}

// Items off: nothing; an item whose animation still runs takes its step and loses a collected mark
// (a touch before it settles does not count).
TEST(ItemPickUp, BeforeTheItemSettles) {
    {
        Machine m;
        collected_item(m, CODE, 0, 0, TYPE_FREE);
        // With the items-off flag set the routine returns at once, and even the stack stays
        // untouched.
        m.ram8(GM_ITEMS_OFF_FLAG, 1);
        m.regs.a[4] = ITEM;
        ASSERT_EQ(m.call(Zq_0AC752, 0x0AC752), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only({}));
    }
    {
        Machine m;
        distinct_registers(m);
        collected_item(m, CODE, 0, 0, TYPE_FREE);
        item_animation(m, 0);
        // Frame index 0xFFFF stands just before the first frame, so one step must bring it to 0.
        // Flags 0x09 become 0x08: the collected mark in bit 0 is dropped and bit 3 is kept.
        Record(m, ITEM).b(OBJ_EFFECT_FLAGS, 0x09).l(OBJ_SCRIPT, ANIM_SCRIPT).w(OBJ_FRAME_INDEX, 0xFFFF);
        ASSERT_EQ(m.call(Zq_0AC752, 0x0AC752), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(first_frame(m));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_FLAGS), 0x08));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, ITEM)); // the step's argument and return address
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x0AC76A));
        EXPECT_TRUE(kept_except(m, {}));
        // The step is a nested call with an argument, so it uses more stack than the counter
        // routines. 0x40 bytes below the entry stack pointer are allowed for it.
        EXPECT_TRUE(m.changed_only({stack(m, 0x40), {ITEM, OBJECT_SIZE}}));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 0));
    }
}

// A collected item of type 0 through each routine that collects; the statistics counter of the
// type by the game's table or by ROM.
TEST(ItemPickUp, CollectedItemsEachFrame) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry_addr, type, kind;
        int32_t result;
    };
    const Case cases[] = {
        {"collectable", Zq_0AC814, 0x0AC814, 0, 5, 0},
        {"collectable of type 9", Zq_0AC814, 0x0AC814, 9, 5, 0},
        {"collectable of a type it does not carry", Zq_0AC814, 0x0AC814, 7, 5, -1},
        {"sinking", Zq_0ACB68, 0x0ACB68, 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        const uint32_t code = c.type == 9 ? 204 : CODE;
        collected_item(m, code, c.type, 0, TYPE_FREE);
        // Sets the collected mark without bit 1, so player 1 collects. The call also restores the
        // position, and changes the kind and flags that collected_item wrote.
        item(m, code, c.kind, 0x01).w(SPR_X_INT, 120).w(SPR_Y_INT, 80);
        // Points the type's statistics entry at the routine that raises 0x40EA84. For type 0 this
        // differs from the port's own table, which uses 0x40EA85, so the counter that moves shows
        // which source was used.
        m.rom32(0x0AC892 + 4 * c.type, 0x0AC884);
        ASSERT_EQ(m.call(c.fn, c.entry_addr), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(ITEM, 0));
        // The collectable routine goes by its own table and raises 0x40EA85 for type 0, while the
        // sinking routine follows the ROM entry to 0x40EA84. Type 9 raises 0x40EA84 as well.
        const uint32_t counter = c.type == 0 && c.fn == Zq_0AC814 ? 0x40EA85 : 0x40EA84;
        EXPECT_TRUE(m.ram8_is(counter, 1));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0AC83A)); // the statistics step's return
        EXPECT_TRUE(m.changed_only({stack(m),
                                    {ITEM, OBJECT_SIZE},
                                    {POPUP, OBJECT_SIZE},
                                    {GM_EFFECT_COUNTER, 2},
                                    {GM_PLAYER_SCORE, 4},
                                    {GM_TOP_SCORE, 4},
                                    {GM_TOP_SCORE_STAGE, 2},
                                    {GM_LAST_SOUND, 2},
                                    {counter, 1},
                                    {ITEMS_ROW_3, 1}}));
    }
}

// Without the collected mark the routine either does nothing or, with the animate flag, takes one
// animation step. In both cases the item stays, and no register changes.
TEST(ItemPickUp, CollectableNotYetTaken) {
    {
        Machine m;
        distinct_registers(m);
        item(m, CODE, 5, 0);
        ASSERT_EQ(m.call(Zq_0AC814, 0x0AC814), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.changed_only({}));
    }
    {
        Machine m;
        distinct_registers(m);
        item(m, CODE, 5, ITEMS_FLAG_ANIMATE).l(OBJ_SCRIPT, ANIM_SCRIPT).w(OBJ_FRAME_INDEX, 0xFFFF);
        item_animation(m, 0);
        ASSERT_EQ(m.call(Zq_0AC814, 0x0AC814), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(first_frame(m));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, ITEM));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x0AC824));
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.changed_only({stack(m, 0x40), {ITEM, OBJECT_SIZE}}));
    }
}

TEST(ItemPickUp, SinkingItem) {
    struct Case {
        const char* name;
        uint32_t status, eflags;
        uint32_t status_after, kind_after, y_after;
    };
    // Positions are 16.16 fixed point, so 0x00500000 to 0x00520000 is a move from y 80 to y 82,
    // two pixels a frame. On landing (status 0x02) the item does not move: it becomes kind 5, the
    // collectable one, and its status becomes 0x40.
    const Case cases[] = {{"sinks", 0x00, 0x00, 0x00, 9, 0x00520000},
                          {"lands", 0x02, 0x00, 0x40, 5, 0x00500000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        item(m, CODE, 9, c.eflags).b(SPR_STATUS, c.status).l(SPR_Y, 0x00500000);
        ASSERT_EQ(m.call(Zq_0ACB68, 0x0ACB68), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_STATUS), c.status_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_KIND), c.kind_after));
        EXPECT_TRUE(m.ram32_is(field_addr(ITEM, SPR_Y), c.y_after));
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.changed_only({{ITEM, OBJECT_SIZE}}));
    }
    Machine m;
    collected_item(m, CODE, 0, 0, TYPE_FREE);
    item(m, CODE, 9, 0x01);
    // The address is one the port has no routine for. It must be looked up before the collection
    // starts, or the item would be collected and heard without being counted.
    m.rom32(0x0AC892, 0x0AC700); // a statistics routine it does not know
    m.regs.a[4] = ITEM;
    EXPECT_EQ(m.call(Zq_0ACB68, 0x0ACB68), -1);
    EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 0)); // refused before the collection's sound
}

// One frame of the falling routine. The item moves by its present speed, then 0x4000 is added to
// the vertical speed, up to 0x70000. Landing skips the move, the speed change and the write to D0.
TEST(ItemPickUp, FallingItem) {
    struct Case {
        const char* name;
        uint32_t type, eflags, status, x, hspeed, vspeed;
        // Expected afterwards.
        uint32_t eflags_after, status_after, kind_after, depth_after, x_after, vspeed_after;
        bool moved;
    };
    // In the first case the speed becomes 0x14000 and the collected mark is dropped; in the second
    // it becomes 0x24000, bit 4 is set and the depth changes to 1464. With bit 4 already set the
    // depth is left at 3000. At the walls x stops at 24 and 296: 25 - 2 = 23 is held at 24, and
    // 295 + 2 = 297 at 296. At top speed 0x6E000 + 0x4000 = 0x72000 is cut to 0x70000.
    const Case cases[] = {
        {"rising: no pick-up", 0, 0x01, 0x40, 100, 0x10000, 0x00010000, 0x00, 0x40, 9, 3000, 101, 0x14000,
         true},
        {"starts falling", 0, 0x00, 0x40, 100, 0, 0x00020000, 0x10, 0x00, 9, 1464, 100, 0x24000, true},
        {"falling on", 0, 0x10, 0x40, 100, 0, 0x00020000, 0x10, 0x00, 9, 3000, 100, 0x24000, true},
        {"lands", 0, 0x10, 0x42, 100, 0, 0x00020000, 0x10, 0x02, 5, 3000, 100, 0x20000, false},
        {"type 34 lands slowly", 34, 0x10, 0x42, 100, 0, 0x00020000, 0x10, 0x02, 7, 3000, 100, 0x20000,
         false},
        {"held at the left wall", 0, 0x00, 0x00, 25, 0xFFFE0000, 0, 0x00, 0x00, 9, 3000, 24, 0x4000, true},
        {"held at the right wall", 0, 0x00, 0x00, 295, 0x20000, 0, 0x00, 0x00, 9, 3000, 296, 0x4000, true},
        {"at top speed", 0, 0x10, 0x00, 100, 0, 0x0006E000, 0x10, 0x00, 9, 3000, 100, 0x70000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        entry(m, CODE, 0, 0, 0, c.type);
        item(m, CODE, 9, c.eflags)
            .b(SPR_STATUS, c.status)
            .w(SPR_X_INT, c.x)
            .w(SPR_DEPTH, 3000)
            .l(SPR_Y, 0x00500000);
        Record(m, ITEM).l(ITEMS_HSPEED, c.hspeed).l(ITEMS_VSPEED, c.vspeed);
        ASSERT_EQ(m.call(Zq_0ACE70, 0x0ACE70), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_FLAGS), c.eflags_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_STATUS), c.status_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_KIND), c.kind_after));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_DEPTH), c.depth_after));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_X_INT), c.x_after));
        EXPECT_TRUE(m.ram32_is(field_addr(ITEM, ITEMS_VSPEED), c.vspeed_after));
        // The move uses the speed from before the raise: with 0x20000 the item goes from y 80 to
        // 82, although the stored speed is then 0x24000.
        EXPECT_TRUE(m.ram32_is(field_addr(ITEM, SPR_Y), c.moved ? 0x00500000 + c.vspeed : 0x00500000));
        EXPECT_TRUE(kept_except(m, c.moved ? std::initializer_list<int>{D0} : std::initializer_list<int>{}));
        // D0 carries the new vertical speed out of the routine. An item that lands leaves the
        // caller's D0 alone.
        if (c.moved) {
            EXPECT_TRUE(m.reg(D0, c.vspeed_after));
        }
        EXPECT_TRUE(m.changed_only({{ITEM, OBJECT_SIZE}}));
    }
}

// A marked item in its fall is collected on the spot. Two lookups can refuse it, the statistics
// routine and the type routine. The tally is refused here even though the collection at 0x0AE492
// carries it.
TEST(ItemPickUp, FallingItemCollected) {
    struct Case {
        const char* name;
        uint32_t routine, stat;
        int32_t result;
    };
    const Case cases[] = {{"freed and counted", TYPE_FREE, 0x0AC83C, 0},
                          {"a return-only statistics routine is refused", TYPE_FREE, 0x0AC890, -1},
                          {"the tally is not carried here", TYPE_TALLY, 0x0AC83C, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        collected_item(m, CODE, 1, 0, c.routine);
        // Flags 0x11 are the collected mark and the falling bit together. The speed is 0x20000,
        // because a slower item would have its mark dropped instead of being collected.
        item(m, CODE, 9, 0x11).l(ITEMS_VSPEED, 0x20000);
        m.rom32(0x0AC892 + 4, c.stat);
        m.regs.a[4] = ITEM;
        ASSERT_EQ(m.call(Zq_0ACE70, 0x0ACE70), c.result);
        // Both refusals come before the collection's sound.
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.result < 0 ? 0 : 0x41));
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(ITEM, 0));
        EXPECT_TRUE(m.ram8_is(0x40EA88, 1));
    }
}

TEST(ItemPickUp, TimedItem) {
    struct Case {
        const char* name;
        uint32_t timer, round_timer, round_bits, type, eflags;
        int32_t result;
        // Expected afterwards.
        uint32_t colour, timer_after, kind_after;
        bool freed;
    };
    // The item ends when its own timer is 0, when the round timer is low (59) or when a round-end
    // bit is set. It then becomes kind 14. Its timer steps from 0 to 0xFFFF in the first of these,
    // but stays at 125 when the round ends it.
    const Case cases[] = {
        {"counts down", 125, 600, 0, 1, 0, 0, 0, 124, 9, false},
        {"blinks at the end of a second", 121, 600, 0, 1, 0, 0, 120, 120, 9, false},
        {"its own timer runs out (type 4 ends without animation)", 0, 600, 0, 4, 0, 0, 0, 0xFFFF, 14, false},
        {"the round timer runs low", 125, 59, 0, 4, 0, 0, 0, 125, 14, false},
        {"the round is cleared", 125, 600, 1, 4, 0, 0, 0, 125, 14, false},
        {"ends with its end animation", 125, 59, 0, 1, 0, 0, 0, 125, 14, false},
        {"animating", 125, 600, 0, 1, ITEMS_FLAG_ANIMATE, 0, 0, 124, 9, false},
        {"collected, type 8", 125, 600, 0, 8, 0x01, 0, 0, 124, 9, true},
        {"collected, another type", 125, 600, 0, 1, 0x01, -1, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        // Type 8 goes with code 200, the code that the collection accepts for it.
        const uint32_t code = c.type == 8 ? 200 : CODE;
        collected_item(m, code, c.type, 0, TYPE_FREE);
        item(m, code, 9, c.eflags, c.timer)
            .b(SPR_COLOUR, 33)
            .l(OBJ_SCRIPT, ANIM_SCRIPT)
            .w(OBJ_FRAME_INDEX, 0xFFFF);
        item_animation(m, 0);
        m.ram16(GM_ROUND_TIMER, c.round_timer);
        m.ram8(GM_ROUND_END_BITS, c.round_bits);
        ASSERT_EQ(m.call(Zq_0AC7DA, 0x0AC7DA), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        if (c.freed) {
            // The division by 60 was done before the collection, so its quotient is still in the
            // upper half. Timer 125 gives 2 there, and the low word is then overwritten with code
            // 200: 0x000200C8.
            EXPECT_TRUE(m.reg(D0, ((c.timer / 60) << 16) | 200)); // the collection's code in the low word
            EXPECT_TRUE(m.ram32_is(ITEM, 0));
            EXPECT_TRUE(m.ram8_is(ITEMS_STAT_ROW_2, 1));
            EXPECT_TRUE(m.ram8_is(0x40EA84, 1)); // type 8's counter
            continue;
        }
        // The quotient sits in the upper half and the remainder in the lower. 125 = 2 * 60 + 5
        // gives 0x00020005, and 121 gives 0x00020001, the remainder at which the colour changes to
        // 120.
        EXPECT_TRUE(m.reg(D0, ((c.timer / 60) << 16) | (c.timer % 60)));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_COLOUR), c.colour));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, OBJ_EFFECT_TIMER), c.timer_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_KIND), c.kind_after));
        // The end animation (not for type 4) and the per-frame animation take one step.
        const bool stepped = (c.kind_after == 14 && c.type != 4) || (c.eflags & ITEMS_FLAG_ANIMATE);
        // The script starts at frame index 0xFFFF in every case, so the sprite tells the two
        // outcomes apart: 0x0456 after a step, 0 without one.
        if (stepped) {
            EXPECT_TRUE(first_frame(m));
        } else {
            EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_SPRITE), 0));
        }
        // Ending the item reads its entry from the item table, so the table address and the code
        // are left in A2 and D3. The misc byte is marked as it is when type 11 starts its
        // animation.
        if (c.kind_after == 14) {
            EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_MISC), 0x80));
            EXPECT_TRUE(m.reg(A2, GM_ROM_ITEM_TABLE));
            EXPECT_TRUE(m.reg(D3, 0xD0D00000 | code));
            EXPECT_TRUE(m.reg(D2, c.type == 4 ? 0xD0D00004 : 0xD0D00000));
            EXPECT_TRUE(kept_except(m, {D0, D2, D3, A2}));
        } else {
            EXPECT_TRUE(kept_except(m, {D0}));
        }
        if (stepped) {
            EXPECT_TRUE(m.changed_only({stack(m, 0x40), {ITEM, OBJECT_SIZE}}));
        } else {
            EXPECT_TRUE(m.changed_only({{ITEM, OBJECT_SIZE}}));
        }
    }
}

// ---- Rewards ----------------------------------------------------------------------------------------

TEST(ItemRewards, AbilityLevels) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry_addr, d3, d5, before;
        int32_t result;
        // Expected afterwards.
        uint32_t row, stat, after, d5_after;
    };
    // The results of rows 1 and 2 fit a raise of 7 cut at the reward's limit: -5 + 7 = 2, -8 + 7 =
    // -1 (0xFF), and 0 + 7 is cut to 3. Row 0 is cut to 1 even from 5. Row 3 instead rises by D5 +
    // 1: with D5 = 1 it goes from 0 to 2, and with D5 = 2 from 2 to 5, cut to 3.
    const Case cases[] = {
        {"row 2 from 0", Zq_0AE7D8, 0x0AE7D8, 0, 0, 0x00, 0, ITEMS_ROW_2, ITEMS_STAT_ROW_2, 3, 3},
        {"row 2 from -5", Zq_0AE7D8, 0x0AE7D8, 0, 0, 0xFB, 0, ITEMS_ROW_2, ITEMS_STAT_ROW_2, 2, 3},
        {"row 1", Zq_0AE7D8, 0x0AE7D8, 1, 0, 0xF8, 0, ITEMS_ROW_1, ITEMS_STAT_ROW_1, 0xFF, 3},
        {"row 0 at level 1", Zq_0AE7D8, 0x0AE7D8, 2, 0, 0x05, 0, GM_PLAYER_ITEM_BITS, ITEMS_STAT_ROW_0, 1, 1},
        {"the bonus item's reward 2", Zq_0AEFBC, 0x0AEFBC, 0, 0, 0x00, 0, GM_PLAYER_ITEM_BITS,
         ITEMS_STAT_ROW_0, 1, 1},
        {"a reward it does not know", Zq_0AE7D8, 0x0AE7D8, 3, 0, 0, -1, 0, 0, 0, 0},
        {"row 3 by D5 + 1", Zq_0AE84C, 0x0AE84C, 0, 1, 0x00, 0, ITEMS_ROW_3, 0, 2, 2},
        {"row 3 at most 3", Zq_0AE84C, 0x0AE84C, 0, 2, 0x02, 0, ITEMS_ROW_3, 0, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        // The reward number in D3 indexes this table: 0 leads to row 2, 1 to row 1 and 2 to row 0.
        // The fourth address is one the routine does not know, for the refused case. The bonus
        // item's entry picks reward 2 itself, whatever D3 holds.
        m.rom_longs(0x0AE82C, {0x0AE7F0, 0x0AE804, 0x0AE818, 0x0AE700});
        m.ram8(GM_GAME_MODE, 2);
        m.regs.d[1] = 0xFFFF0001; // player 2
        m.regs.d[3] = 0xFFFF0000u | c.d3;
        m.regs.d[5] = 0xFFFF0000u | c.d5;
        // The refused case has no row, and writing to address 1 must be avoided. The offset 1 is
        // player 2's byte.
        if (c.row) m.ram8(c.row + 1, c.before);
        ASSERT_EQ(m.call(c.fn, c.entry_addr), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(c.row + 1, c.after));
        EXPECT_TRUE(m.reg(D4, 0xD0D04400 | c.after));
        EXPECT_TRUE(m.reg(D5, 0xFFFF0000 | c.d5_after));
        // Row 3 has no statistics counter. It also needs no inner call, so not even the stack may
        // change there.
        if (c.stat) {
            EXPECT_TRUE(m.ram8_is(c.stat, 1));
            EXPECT_TRUE(m.reg(A3, c.row));
            EXPECT_TRUE(m.reg(A0, c.stat));
            EXPECT_TRUE(kept_except(m, {A0, A3, D3, D4, D5}));
            EXPECT_TRUE(m.changed_only({stack(m), {c.row + 1, 1}, {c.stat, 1}}));
        } else {
            EXPECT_TRUE(kept_except(m, {D4, D5}));
            EXPECT_TRUE(m.changed_only({{c.row + 1, 1}}));
        }
    }
}

// Taking a value item counts it and frees it. If its value equals the last two in the history, a
// reward item takes its place and the history is cleared; otherwise the value is shifted into the
// history.
TEST(ItemRewards, ValueItemsThreeOfAKind) {
    struct Case {
        const char* name;
        uint32_t code;
        uint32_t h1, h2, h3; // history bytes 1-3 before the shift
        uint32_t seen;
        // Expected afterwards.
        bool reward;
        uint32_t reward_code, d5;
    };
    // Code 0x23: value (0x23 + 4) AND 15 = 7; code 0x25: value 9.
    const Case cases[] = {
        {"first of its value", 0x23, 1, 2, 0, 0, false, 0, 1},
        {"two of a kind", 0x23, 3, 7, 0, 0, false, 0, 0},
        {"three of a kind, new reward", 0x23, 7, 7, 5, 0, true, 0xA7, 6},
        {"three of a kind taken before", 0x22, 6, 6, 5, 1, true, 0x96, 5},
        {"three of a high value taken before", 0x25, 9, 9, 5, 1, true, 0x80, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        // This table and the next overlap: 0x0AED12 is entry 12 of the one at 0x0AECFA. The second
        // loop must run after the first, and the values tested here (6, 7 and 9) stay below 12, so
        // both tables read as intended.
        for (uint32_t v = 0; v < 16; v++) m.rom16(0x0AECFA + 2 * v, 0xA0 + v);
        for (uint32_t v = 0; v < 7; v++)
            m.rom16(0x0AED12 + 2 * v, 0x90 + v); // the next word is the high one's
        // This is the word right after the seven entries above (0x0AED12 + 2 * 7 = 0x0AED20). A
        // value of 9 that was rewarded before must use it instead of running past the table.
        m.rom16(0x0AED20, 0x80);
        const uint32_t v = (c.code + 4) & 15;
        // Chooses between the two reward tables. The byte is read but not written by this routine:
        // it is missing from the allowed changes below, even for a new reward.
        m.ram8(ITEMS_VALUE_SEEN + v, c.seen);
        m.ram_bytes(GM_ITEM_VALUE_HISTORY, {0x99, c.h1, c.h2, c.h3});
        m.ram8(GM_BONUS_SPAWN_COUNT, 4);
        item(m, c.code).w(SPR_X_INT, 90).w(SPR_Y_INT, 70);
        ASSERT_EQ(m.call(Zq_0AEC76, 0x0AEC76), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(ITEM, 0));
        EXPECT_TRUE(m.ram8_is(GM_BONUS_SPAWN_COUNT, 5));
        EXPECT_TRUE(m.reg(D5, 0xD0D00000 | c.d5));
        if (!c.reward) {
            // The first byte, 0x99, drops out and the new value enters at the third place, while
            // the fourth byte stays as it was. In the first case 99 01 02 00 becomes 01 02 07 00.
            EXPECT_TRUE(m.ram32_is(GM_ITEM_VALUE_HISTORY, (c.h1 << 24) | (c.h2 << 16) | (v << 8) | c.h3));
            EXPECT_TRUE(m.reg(D3, 0xD0D00000 | v));
            EXPECT_TRUE(kept_except(m, {D3, D5}));
            EXPECT_TRUE(m.changed_only({{ITEM, 4}, {GM_ITEM_VALUE_HISTORY, 4}, {GM_BONUS_SPAWN_COUNT, 1}}));
            continue;
        }
        EXPECT_TRUE(m.ram32_is(GM_ITEM_VALUE_HISTORY, 0));
        // A new reward for value 7 is 0xA0 + 7 = 0xA7. For value 6 taken before it is 0x90 + 6 =
        // 0x96 from the second table.
        EXPECT_TRUE(m.reg(D3, 0xD0D00000 | c.reward_code));
        EXPECT_TRUE(m.reg(A3, POPUP));
        EXPECT_TRUE(m.ram16_is(field_addr(POPUP, OBJ_EFFECT_CODE), c.reward_code));
        EXPECT_TRUE(m.ram16_is(field_addr(POPUP, SPR_X_INT), 90));
        EXPECT_TRUE(m.ram16_is(field_addr(POPUP, SPR_Y_INT), 70));
        EXPECT_TRUE(m.ram32_is(field_addr(POPUP, ITEMS_HSPEED), 0));
        // The reward starts with a vertical speed of -6 pixels a frame and no sideways speed, so
        // it springs straight up from where the value item was.
        EXPECT_TRUE(m.ram32_is(field_addr(POPUP, ITEMS_VSPEED), 0xFFFA0000));
        EXPECT_TRUE(kept_except(m, {D3, D5, A3}));
        EXPECT_TRUE(m.changed_only({stack(m),
                                    {ITEM, 4},
                                    {GM_ITEM_VALUE_HISTORY, 4},
                                    {GM_BONUS_SPAWN_COUNT, 1},
                                    {POPUP, OBJECT_SIZE},
                                    {GM_EFFECT_COUNTER, 2}}));
    }
}

TEST(ItemRewards, BonusItemTaken) {
    struct Case {
        const char* name;
        uint32_t x, reward;
        int32_t result;
        // Expected afterwards.
        uint32_t round_bits_after, hspeed;
    };
    // Two limits lie around x = 160. Below 160 bit 4 of the round-end bits is cleared (0x30 to
    // 0x20), from 160 on bit 5 is (0x30 to 0x10). The sideways speed turns positive only from 161,
    // so the middle itself combines the right side's bit with the left side's speed.
    const Case cases[] = {
        {"left side", 100, 0x0AEFC4, 0, 0x20, 0xFFFF8001},
        {"the middle counts as the right side but flies left", 160, 0x0AEFC4, 0, 0x10, 0xFFFF8001},
        {"right side", 161, 0x0AEFC4, 0, 0x10, 0x00007FFF},
        {"an ability reward", 200, 0x0AEFCA, 0, 0x10, 0x00007FFF},
        {"a reward it does not know", 200, 0x0AEFE0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        m.ram16(GM_STAGE_AREA, 2);
        m.rom32(0x0AF084 + 8, 0x0AF300); // the row of the area on a new stage
        m.rom_bytes(0x0AF300, {0x10, 0x32, 0x54, 0x76});
        m.rom32(0x0AF1C4 + 4 * 2, c.reward); // step byte 1 -> row byte 0x32 -> step 2
        m.rom_longs(0x0AE82C, {0x0AE7F0, 0x0AE804, 0x0AE818});
        m.ram16(GM_STAGE_NUMBER, 1);
        m.ram8(GM_ROUND_END_BITS, 0x30);
        m.regs.d[1] = 0xFFFF0001;
        // Player 2 starts at level 1 in row 3. The first reward raises this by one to 2, with D5
        // left at 1.
        m.ram8(ITEMS_ROW_3 + 1, 1);
        // The colour step starts at 5 although a row has four bytes, so it has to be brought down
        // to 1 before the row is read. Used directly, it would read past the row.
        item(m, CODE).w(SPR_X_INT, c.x).b(ITEMS_TIMER_HI, 0x05);
        ASSERT_EQ(m.call(Zq_0AEF70, 0x0AEF70), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_ROUND_END_BITS, c.round_bits_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, SPR_FACING), 0x40));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, OBJ_EFFECT_KIND), 80));
        EXPECT_TRUE(m.ram32_is(field_addr(ITEM, ITEMS_HSPEED), c.hspeed));
        EXPECT_TRUE(m.ram32_is(field_addr(ITEM, ITEMS_VSPEED), 0xFFFE0002));
        // The item is not freed when taken. It becomes kind 80 with a facing of 0x40 and flies off
        // with the speeds checked above.
        EXPECT_TRUE(m.ram32_is(ITEM, 0x88000040)); // not freed
        EXPECT_TRUE(m.reg(A1, 0x0AF300));
        if (c.reward == 0x0AEFC4) {
            EXPECT_TRUE(m.ram8_is(ITEMS_ROW_3 + 1, 2));
            EXPECT_TRUE(m.reg(D5, 0xD0D00001));
            EXPECT_TRUE(m.reg(D4, 0xD0D04402));
            EXPECT_TRUE(kept_except(m, {A1, D4, D5}));
            EXPECT_TRUE(m.changed_only(
                {stack(m), {ITEM, OBJECT_SIZE}, {GM_ROUND_END_BITS, 1}, {ITEMS_ROW_3 + 1, 1}}));
        } else {
            // Row 1 starts at 0 for player 2 and is raised to the reward's limit, 3. The reward
            // number 1 stays in D3.
            EXPECT_TRUE(m.ram8_is(ITEMS_ROW_1 + 1, 3)); // reward 1: row 1, level 3
            EXPECT_TRUE(m.reg(D3, 0xD0D00001));
        }
    }
}

// One frame of the blinking bonus item: first the removal bits, then the step delay. A removal bit
// is used up whether or not the item stands at its x, and a marked item is refused here.
TEST(ItemRewards, BonusItemBlink) {
    struct Case {
        const char* name;
        uint32_t x, round_bits, delay, eflags;
        int32_t result;
        // Expected afterwards.
        uint32_t round_bits_after, delay_after, step_after, sprite_after;
        bool freed;
    };
    // The delay counts 3 to 2 and changes nothing else. At 0 it is set to 9, the step goes from 1
    // to 2, and the sprite becomes 0x7702. With bits 0xC1 both removal bits are cleared and bit 0
    // is kept, but the item at x 50 matches neither place and stays.
    const Case cases[] = {
        {"counts its step delay", 50, 0x00, 3, 0, 0, 0x00, 2, 1, 0, false},
        {"the next colour step", 50, 0x00, 0, 0, 0, 0x00, 9, 2, 0x7702, false},
        {"removal at another x: bit taken, item stays", 50, 0xC1, 3, 0, 0, 0x01, 2, 1, 0, false},
        {"removal at its x", 300, 0x40, 3, 0, 0, 0x00, 2, 1, 0, true},
        {"collected", 50, 0x00, 3, 0x01, -1, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        m.rom_words(0x0AA26C + 12, {300, 20}); // bit 6 at x 300, bit 7 at x 20
        m.ram16(GM_STAGE_AREA, 0);
        m.rom32(0x0AF104, 0x0AF300); // the same stage: second set of rows
        m.rom_bytes(0x0AF300, {0x10, 0x31, 0x22, 0x73});
        // Row byte 2 is 0x22 and leads to entry 2 of this sprite table. The entries differ only in
        // their last digit, so the sprite shows which colour was chosen.
        m.rom_words(0x0AF184, {0x7700, 0x7701, 0x7702, 0x7703});
        m.ram8(GM_ROUND_END_BITS, c.round_bits);
        item(m, CODE, 0, c.eflags).w(SPR_X_INT, c.x).b(ITEMS_TIMER_LO, c.delay).b(ITEMS_TIMER_HI, 1);
        ASSERT_EQ(m.call(Zq_0AC7C8, 0x0AC7C8), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_ROUND_END_BITS, c.round_bits_after));
        EXPECT_TRUE(m.ram32_is(ITEM, c.freed ? 0 : 0x88000000));
        EXPECT_TRUE(m.ram16_is(field_addr(ITEM, SPR_SPRITE), c.sprite_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, ITEMS_TIMER_LO), c.delay_after));
        EXPECT_TRUE(m.ram8_is(field_addr(ITEM, ITEMS_TIMER_HI), c.step_after));
        // The row is read only when the step advances, so A1 and D5 change in that case alone.
        // While the delay counts, the caller's registers are kept, even when the item is freed.
        if (c.delay == 0) {
            EXPECT_TRUE(m.reg(D5, 0xD0D00002));
            EXPECT_TRUE(m.reg(A1, 0x0AF300));
            EXPECT_TRUE(kept_except(m, {A1, D5}));
        } else {
            EXPECT_TRUE(kept_except(m, {}));
        }
        EXPECT_TRUE(m.changed_only({stack(m), {ITEM, OBJECT_SIZE}, {GM_ROUND_END_BITS, 1}}));
    }
}

} // namespace
