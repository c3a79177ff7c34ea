// The name entry: the letter steps, one player's input step, the per-frame step with its delay and
// cursor move, the short countdown, the screen's objects and set-up, and the end of the entry.
#include "recompiled/hiscores/gm_name_entry.h"
#include "recompiled/sound_serial/gm_sound.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

constexpr uint32_t REC = 0x405000; // display record of entry n at REC + 0x200 n
constexpr uint32_t SOUND_TABLE = 0x0E8000;
constexpr uint32_t SOUND_ENTRY = 0x0E9000;
constexpr uint32_t BAILING_SOUND_ENTRY = 0x0E9010;
constexpr uint32_t BAILING_SOUND = 99;
// This address goes into the direction table as a routine the input step does not know, so picking
// it must end the step with -1.
constexpr uint32_t UNKNOWN_ROUTINE = 0x0B6300;
// Direction bits as the test's direction table has them.
constexpr uint32_t UP = 0x01, DOWN = 0x02, STILL = 0x04, ODD = 0x08;

uint32_t record(uint32_t n) {
    return REC + 0x200 * n;
}

// The sounds of the entry as one-channel entries (a request shows as ring writes), except the one
// whose entry type the sound request refuses.
void sounds(Machine& m) {
    m.rom16(GM_ROM_SOUND_LIMIT, 200);
    m.ram32(GM_SOUND_TABLE_PTR, SOUND_TABLE);
    // The sound table holds one long per sound code, so code 27 is looked up at 0x0E8000 + 108 =
    // 0x0E806C. The accepted codes share a single entry; tests tell them apart by the last-sound
    // word, not by the entry reached.
    for (uint32_t c : {27u, 59u, 40u, 41u, 42u, 43u, 120u}) m.rom32(SOUND_TABLE + 4 * c, SOUND_ENTRY);
    m.rom_bytes(SOUND_ENTRY, {0, 5, 9});
    m.rom32(SOUND_TABLE + 4 * BAILING_SOUND, BAILING_SOUND_ENTRY);
    m.rom_bytes(BAILING_SOUND_ENTRY, {5, 0, 0});
    // Playing mode opens the sound gate. A test that wants the gate closed has to change the mode
    // after this helper has run, or this line would open it again.
    m.ram8(GM_GAME_MODE, GM_GAME_MODE_PLAYING);
}
// The RAM an accepted sound request may touch. It is kept apart from the stack scratch and the
// entry's own fields, so a test can join it to its own list of allowed writes.
const std::vector<ram_range_t> SOUND_RAM = {{GM_LAST_SOUND, 2}, {GM_SOUND_PENDING + 5, 1}, {GM_SOUND_CMD, 8}};

// Fills the ROM tables with values that carry their own index, so an expected value tells which
// table row was read. Letter 34 gives sprite 0x1E000022 and colour index 3 gives 0x0A13. Tests
// that need a different word must write it after this call.
void entry_roms(Machine& m) {
    for (uint32_t x = 0; x < 64; x++) m.rom32(GM_HISCORE_LETTER_SPRITES + 4 * x, 0x1E000000 + x);
    for (uint32_t c = 0; c < 16; c++) m.rom16(GM_HISCORE_NAME_COLOURS + 2 * c, 0x0A10 + c);
    for (uint32_t n = 0; n < 6; n++) m.rom32(GM_HISCORE_RECORDS + 4 * n, record(n));
    m.rom32(GM_NAME_ENTRY_DIRECTION_TABLE + 4 * UP, GM_NAME_ENTRY_PREVIOUS);
    m.rom32(GM_NAME_ENTRY_DIRECTION_TABLE + 4 * DOWN, GM_NAME_ENTRY_NEXT);
    m.rom32(GM_NAME_ENTRY_DIRECTION_TABLE + 4 * STILL, GM_NAME_ENTRY_NO_CHANGE);
    m.rom32(GM_NAME_ENTRY_DIRECTION_TABLE + 4 * ODD, UNKNOWN_ROUTINE);
    // The place of the end-mark effect comes from two tables: x by cursor position and y by
    // player. Cursor 3 and player 1 therefore give 103 and 201.
    m.rom_words(GM_NAME_ENTRY_END_X, {100, 101, 102, 103, 104, 105, 106, 107});
    m.rom_words(GM_NAME_ENTRY_END_Y, {200, 201});
    // Both sound tables are indexed by player: a confirmed letter requests 40 or 41, the end of
    // the entry 42 or 43.
    m.rom_words(GM_NAME_ENTRY_LETTER_SOUND, {40, 41});
    m.rom_words(GM_NAME_ENTRY_END_SOUND, {42, 43});
    sounds(m);
}

// Byte 4 of the player's input channel, from which the input step takes its direction bits and the
// button bit 0x10. Tests write it directly instead of running the input reading.
uint32_t repeat_byte(uint32_t p) {
    return GM_INPUT_PLAYER_1 + 4 + GM_INPUT_CHANNEL_SIZE * p;
}

// The first list is taken by value, so extending it leaves shared lists such as SOUND_RAM
// unchanged for later rows.
std::vector<ram_range_t> with(std::vector<ram_range_t> a, const std::vector<ram_range_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The step raises the letter code in D2 by one, wraps 63 to 33, and requests a sound chosen by
// player: 27 for player 0, 59 for player 1. The sound code also stays in the low word of D5,
// whether or not the gate lets the request through.
TEST(NameEntryLetterSteps, NextLetterEntry) {
    struct Case {
        const char* name;
        uint32_t p, letter, want;
        bool gate_open;
        uint32_t sound_code;
        int32_t result;
    };
    const Case cases[] = {
        {"player 0: 33 to 34", 0, 33, 34, true, 27, 0},
        {"player 1: the end mark", 1, 61, 62, true, 59, 0},
        {"63 wraps to 33", 0, 63, 33, true, 27, 0},
        {"a closed gate leaves the code below A7", 1, 40, 41, false, 59, 0},
        {"the sound request bails", 0, 40, 0, true, BAILING_SOUND, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        sounds(m);
        // Mode 0 together with demo sound off closes the gate. This must follow sounds(), which
        // sets the playing mode.
        if (!c.gate_open) m.ram8(GM_GAME_MODE, 0), m.ram8(GM_DEMO_SOUND_OFF, 0xFF);
        // Here 99 is just a marker. Player 0 still requests code 27, so it is the table slot of 27
        // that is pointed at the refused entry to force the bail.
        if (c.sound_code == BAILING_SOUND) m.rom32(SOUND_TABLE + 4 * 27, BAILING_SOUND_ENTRY);
        // The high words of D2 and D5 get patterns so that the checks below show the step working
        // on the low words and keeping the upper halves.
        m.regs.d[2] = 0x77770000 | c.letter;
        m.regs.d[5] = 0x55550000;
        m.regs.d[7] = c.p;
        ASSERT_EQ(m.call(Zq_0B63D0, 0x0B63D0), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D2, 0x77770000 | c.want));
        EXPECT_TRUE(m.reg(D5, 0x55550000 | c.sound_code));
        // The long under the entry stack pointer must hold 0x0B63D4, four bytes into the routine.
        // Stack contents count as results here, even after they have been popped.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0B63D4));
        EXPECT_EQ(m.port_writes().empty(), !c.gate_open);
        if (c.gate_open) {
            EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.sound_code));
            EXPECT_TRUE(m.changed_only(with(SOUND_RAM, {{m.entry.a[7] - 0x60, 0x60}})));
        } else {
            // With the gate closed, the sound code remains as a word under the four-byte return
            // address. That makes exactly six stack bytes, and no other RAM may change.
            EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 6, c.sound_code));
            EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 6, 6}}));
        }
    }
}

// Runs one player's input step on a single name. Directions change the letter through the
// direction table, while the button sets a state and a delay: state 1 for a letter, 3 for the
// hand-back mark 63, 2 for the end mark 62 past the first position. Rows that complete with some
// input also expect the whole name to be redrawn.
TEST(NameEntryInputStep, DirectionsAndButton) {
    struct Case {
        const char* name;
        uint32_t p, input, letter, cursor;
        int32_t result;
        // In the rows that expect -1 the zeros here are fillers: the loop moves on before these
        // fields are compared.
        uint32_t letter_after, state, delay, sound; // sound 0: none
        bool emptied;                               // the letter before the cursor and the mark
    };
    // The delay word is preset to this value, so a row that expects KEEP proves the step left the
    // delay alone, which a preset of zero could not show.
    constexpr uint32_t KEEP = 0x7777;
    // The 0x1F row sets the four direction bits along with the button and still expects letter 63
    // unchanged and state 3, so the button has to be decided ahead of the directions.
    const Case cases[] = {
        {"no input ends at once", 0, 0, 40, 2, 0, 40, 0, KEEP, 0, false},
        {"previous on 33 wraps to 63", 0, UP, 33, 2, 0, 63, 0, KEEP, 27, false},
        {"next on 63 wraps to 33", 1, DOWN, 63, 2, 0, 33, 0, KEEP, 59, false},
        {"next on 61 reaches the end mark", 0, DOWN, 61, 2, 0, 62, 0, KEEP, 27, false},
        {"no change", 1, STILL, 40, 2, 0, 40, 0, KEEP, 0, false},
        {"an unknown direction routine bails", 0, ODD, 40, 2, -1, 0, 0, 0, 0, false},
        {"the button on a letter", 0, 0x10, 40, 2, 0, 40, 1, 6, 40, false},
        {"the button on the hand-back mark", 1, 0x1F, 63, 2, 0, 63, 3, 6, 41, false},
        {"the end mark on the first letter only waits", 0, 0x10, 62, 0, 0, 62, 0, 34, 0, false},
        {"the end mark elsewhere ends the entry", 1, 0x10, 62, 3, 0, 0, 2, 34, 43, true},
        {"the sound request bails", 0, 0x10, 40, 2, -1, 0, 0, 0, BAILING_SOUND, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        entry_roms(m);
        // Replaces player 0's word in the letter sound table, so the button step itself requests
        // code 99 and has to pass the refusal on.
        if (c.sound == BAILING_SOUND) m.rom16(GM_NAME_ENTRY_LETTER_SOUND, BAILING_SOUND);
        constexpr uint32_t k = 2;
        const uint32_t name = GM_HISCORE_NAME + 8 * k;
        // Position i holds i + 1, so the byte before the cursor equals the cursor: with cursor 3,
        // position 2 holds 3. The check after the call relies on this to see whether that byte was
        // kept or emptied. The letter under test then replaces the byte at the cursor.
        m.ram_bytes(name, {1, 2, 3, 4, 5, 6, 7, 8});
        m.ram8(name + c.cursor, c.letter);
        m.ram8(GM_NAME_ENTRY_CURSOR + c.p, c.cursor);
        m.ram8(GM_HISCORE_COLOUR + k, 0x0B);
        m.ram16(GM_NAME_ENTRY_DELAY + 2 * c.p, KEEP);
        m.ram8(repeat_byte(c.p), c.input);
        // A leftover value in the first effect slot. Creating the end-mark effect must clear this
        // word, which the last block of the loop checks.
        m.ram16(GM_EFFECT_POOL + 44, 0x5555);
        // D3 carries the letter's offset in the name table, eight bytes per entry plus the cursor:
        // entry 2 with cursor 2 gives 18. D6 holds the entry and D7 the player, so the caller has
        // to set up the three together.
        m.regs.d[3] = 0x33330000 | (8 * k + c.cursor);
        m.regs.d[6] = k;
        m.regs.d[7] = c.p;
        m.regs.d[5] = 0x55550000;
        ASSERT_EQ(m.call(Zq_0B6284, 0x0B6284), c.result);
        if (c.result < 0) {
            // An unknown direction must be refused before anything is written. The sound bail is
            // checked by its result alone.
            if (c.input == ODD) {
                EXPECT_TRUE(m.changed_only({}));
            }
            continue;
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(name + c.cursor, c.letter_after));
        // With cursor 0 this reads the last byte of the entry before, which must still be 0, so
        // the row also shows that the step does not write in front of the name.
        EXPECT_TRUE(m.ram8_is(name + c.cursor - 1, c.emptied ? 0 : c.cursor));
        EXPECT_TRUE(m.ram16_is(GM_NAME_ENTRY_STATE + 2 * c.p, c.state));
        EXPECT_TRUE(m.ram16_is(GM_NAME_ENTRY_DELAY + 2 * c.p, c.delay));
        EXPECT_EQ(m.port_writes().empty(), c.sound == 0);
        if (c.sound != 0) {
            EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.sound));
        }
        // Without input the step returns before the redraw, with D1 at 0 and not even a stack byte
        // changed.
        if (c.input == 0) {
            EXPECT_TRUE(m.reg(D1, 0));
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        // The name is redrawn in the colour of index 11 AND 7 (the redraw leaves D2 and D5 its own).
        const uint32_t cell = record(k) + 52 + 10 * c.cursor;
        EXPECT_TRUE(m.ram32_is(cell, 0x1E000000 + c.letter_after));
        // Offset 70 is the cell of position 7, the last of the eight letters. Its colour shows
        // that the redraw ran to the end of the name, not just to the cursor.
        EXPECT_TRUE(m.ram8_is(record(k) + 52 + 70 + 9, 0x13));
        EXPECT_TRUE(m.reg(D2, 0x0A13));
        EXPECT_TRUE(m.reg(D1, 3));
        EXPECT_TRUE(m.reg(A0, record(k)));
        std::vector<ram_range_t> allowed = {{name, 8},
                                            {GM_NAME_ENTRY_STATE + 2 * c.p, 2},
                                            {GM_NAME_ENTRY_DELAY + 2 * c.p, 2},
                                            {record(k), 272},
                                            {m.entry.a[7] - 0x60, 0x60}};
        if (c.sound != 0) allowed = with(allowed, SOUND_RAM);
        if (c.emptied) {
            // Effect 308 at the end-mark place of the cursor column and the player.
            EXPECT_TRUE(m.ram16_is(field_addr(GM_EFFECT_POOL, OBJ_EFFECT_CODE), 308));
            EXPECT_TRUE(m.ram16_is(field_addr(GM_EFFECT_POOL, SPR_X_INT), 103));
            EXPECT_TRUE(m.ram16_is(field_addr(GM_EFFECT_POOL, SPR_Y_INT), 201));
            EXPECT_TRUE(m.ram16_is(GM_EFFECT_POOL + 44, 0));
            EXPECT_TRUE(m.reg(D4, 103));
            allowed = with(allowed, {{GM_EFFECT_POOL, 64}, {GM_EFFECT_COUNTER, 2}});
        }
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

// One player (index 0, entry 1) after confirming the letter at position 2.
void confirmed_letter(Machine& m, uint32_t limit) {
    entry_roms(m);
    m.ram16(GM_HISCORE_NAME_LIMIT, limit);
    // Slots count from 1 and 0 means the player is not naming. Slot 2 therefore means entry 1,
    // whose name starts 8 bytes into the table.
    m.ram8(GM_HISCORE_ENTRY_SLOT, 2);
    m.ram8(GM_NAME_ENTRY_CURSOR, 2);
    m.ram16(GM_NAME_ENTRY_STATE, 1);
    m.ram16(GM_NAME_ENTRY_DELAY, 6);
    m.ram_bytes(GM_HISCORE_NAME + 8, {1, 2, 0x23, 0, 0, 0, 0, 0});
}

// The delay counts 6, 5, 4, 3, 2, 1, 0 and the letter is taken when it passes below zero, so a
// delay of n costs n + 1 calls. On that last call the state returns to 0, the cursor moves on and
// the name is redrawn.
TEST(NameEntryFrameStep, ALetterIsTakenOnTheSeventhStep) {
    Machine m;
    confirmed_letter(m, 8);
    for (uint32_t step = 1; step <= 6; step++) {
        SCOPED_TRACE(step);
        ASSERT_EQ(m.call(Zq_0B6244, 0x0B6244), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_NAME_ENTRY_DELAY, 6 - step));
        EXPECT_TRUE(m.ram16_is(GM_NAME_ENTRY_STATE, 1));
        // While the delay runs, the step may write nothing but the delay word and eight stack
        // bytes, so there is no redraw during the wait.
        EXPECT_TRUE(m.changed_only({{GM_NAME_ENTRY_DELAY, 2}, {m.entry.a[7] - 8, 8}}));
    }
    m.regs.d[7] = 0x12340000;
    ASSERT_EQ(m.call(Zq_0B6244, 0x0B6244), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram16_is(GM_NAME_ENTRY_DELAY, 0xFFFF));
    EXPECT_TRUE(m.ram16_is(GM_NAME_ENTRY_STATE, 0));
    EXPECT_TRUE(m.ram8_is(GM_NAME_ENTRY_CURSOR, 3));
    EXPECT_TRUE(m.ram32_is(GM_HISCORE_NAME + 8, 0x01020323)); // taken, and copied under the cursor
    EXPECT_TRUE(m.ram32_is(record(1) + 52 + 30, 0x1E000023));
    EXPECT_TRUE(m.ram32_is(record(1) + 52 + 20, 0x1E000003));
    // The offset of the new cursor position: 8 * 1 for entry 1 plus cursor 3.
    EXPECT_TRUE(m.reg(D3, 11));
    EXPECT_TRUE(m.reg(D5, 0x1E000000)); // the redraw's last letter sprite
    EXPECT_TRUE(m.reg(D6, 1));
    // The player index in the low word of D7 counts down through 0 to 0xFFFF, and the high word
    // set before the call is kept.
    EXPECT_TRUE(m.reg(D7, 0x1234FFFF));
    EXPECT_TRUE(m.port_writes().empty());
    EXPECT_TRUE(m.changed_only({{GM_NAME_ENTRY_DELAY, 2},
                                {GM_NAME_ENTRY_STATE, 2},
                                {GM_NAME_ENTRY_CURSOR, 1},
                                {GM_HISCORE_NAME + 8, 8},
                                {record(1), 272},
                                {m.entry.a[7] - 12, 12}}));
}

// Covers who is skipped and which situations the frame step hands back with -1. Player 1 is
// handled before player 0, so a bail due to player 0 must be foreseen before player 1's button is
// acted on.
TEST(NameEntryFrameStep, SkipsAndBails) {
    struct Case {
        const char* name;
        uint32_t slot1, state1, slot0, state0, delay0, limit, input0;
        int32_t result;
    };
    // Player 1 presses the button on a letter (a sound) in every row that has him.
    const Case cases[] = {
        {"nobody naming", 0, 0, 0, 0, 0, 8, 0, 0},
        {"player 1 choosing, player 0 ended", 3, 0, 2, 2, 0, 8, 0, -1},
        {"player 1 handed back", 3, 3, 0, 0, 0, 8, 0, -1},
        {"player 0's letter on the last position allowed", 3, 0, 2, 1, 0, 3, 0, -1},
        {"player 0's input picks an unknown routine", 3, 0, 2, 0, 0, 8, ODD, -1},
        {"player 1 choosing, player 0 waiting", 3, 0, 2, 1, 4, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        entry_roms(m);
        m.ram16(GM_HISCORE_NAME_LIMIT, c.limit);
        m.ram8(GM_HISCORE_ENTRY_SLOT + 1, c.slot1), m.ram8(GM_HISCORE_ENTRY_SLOT, c.slot0);
        m.ram16(GM_NAME_ENTRY_STATE + 2, c.state1), m.ram16(GM_NAME_ENTRY_STATE, c.state0);
        m.ram16(GM_NAME_ENTRY_DELAY, c.delay0);
        m.ram8(GM_NAME_ENTRY_CURSOR, 2);
        m.ram8(repeat_byte(1), 0x10);
        m.ram8(repeat_byte(0), c.input0);
        // Player 1's slot 3 means entry 2, so the letter his button confirms is at offset 16, the
        // first position of that name.
        m.ram8(GM_HISCORE_NAME + 16, 40);
        m.regs.d[6] = 0x66666666;
        ASSERT_EQ(m.call(Zq_0B6244, 0x0B6244), c.result);
        if (c.result < 0) {
            // Decided before anything is written, so the button's sound does not go out twice.
            EXPECT_TRUE(m.port_writes().empty());
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D7, 0xFFFF));
        if (c.slot1 == 0) {
            EXPECT_TRUE(m.reg(D6, 0));
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        EXPECT_TRUE(m.ram16_is(GM_NAME_ENTRY_STATE + 2, 1));
        EXPECT_TRUE(m.ram16_is(GM_NAME_ENTRY_DELAY, c.delay0 - 1));
        // D6 is left with the entry of the player handled last: player 0's slot 2 less one.
        EXPECT_TRUE(m.reg(D6, 1));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 41));
    }
}

// With the short flag set, the countdown drops from 0x1E00 to 240, the flag is cleared and a word
// of 60 is left on the stack for the code that follows.
TEST(NameEntryCountdown, ShortCountdownPushesAWord) {
    Machine m;
    m.ram8(GM_NAME_ENTRY_SHORT_FLAG, 5);
    m.ram16(GM_NAME_ENTRY_COUNTDOWN, 0x1E00);
    // The plain call answers -1 and writes nothing. The body form does the work, because this code
    // ends with A7 two bytes lower and does not return to a caller.
    EXPECT_EQ(m.call(Zq_0B5C82, 0x0B5C82), -1);
    EXPECT_TRUE(m.changed_only({}));
    ASSERT_EQ(m.call(Zq_0B5C82_body, 0x0B5C82), 0);
    EXPECT_EQ(m.regs.pc, 0x0B5C82u);
    EXPECT_EQ(m.regs.a[7], m.entry.a[7] - 2);
    EXPECT_TRUE(m.ram16_is(m.regs.a[7], 60));
    EXPECT_TRUE(m.ram8_is(GM_NAME_ENTRY_SHORT_FLAG, 0));
    EXPECT_TRUE(m.ram16_is(GM_NAME_ENTRY_COUNTDOWN, 240));
    EXPECT_TRUE(
        m.changed_only({{GM_NAME_ENTRY_SHORT_FLAG, 1}, {GM_NAME_ENTRY_COUNTDOWN, 2}, {m.regs.a[7], 2}}));
}

void object_roms(Machine& m) {
    m.rom_words(GM_NAME_ENTRY_TITLE_Y, {30, 40, 50});
    m.rom_words(GM_NAME_ENTRY_TITLE_SPRITE, {0x700, 0x701, 0x702});
    m.rom_words(GM_NAME_ENTRY_PLAYER_Y, {100, 150});
    // The tables lie end to end: slot sprites 0-7, the player sprites, then the slot records.
    for (uint32_t s = 0; s < 8; s++) {
        m.rom16(GM_NAME_ENTRY_SLOT_SPRITE + 2 * s, 0x720 + s);
        // This table is indexed by slot, not by entry, and its records are 0x100 apart here: slot
        // 3 leads to 0x405300.
        m.rom32(GM_NAME_ENTRY_SLOT_RECORD + 4 * s, record(0) + 0x100 * s);
    }
    m.rom_words(GM_NAME_ENTRY_PLAYER_SPRITE, {0x710, 0x711});
}

uint32_t effect(uint32_t n) {
    return GM_EFFECT_POOL + 64 * n;
}

// The title takes three effects and a ranked player two more, one for the player and one for the
// slot. A player with a slot also gets the cursor reset and the entry drawn.
TEST(NameEntryScreen, ObjectsOfTheTitleAndThePlayers) {
    struct Case {
        const char* name;
        // A bit mask: bit 0 is player 0 and bit 1 player 1. The slots are set separately, so a
        // player can be ranked without having one.
        uint32_t players, slot0, slot1;
        uint32_t objects;
    };
    const Case cases[] = {
        {"nobody ranked: the title only", 0, 3, 3, 3},
        {"player 0 with entry 3", 1, 3, 0, 5},
        {"player 1 ranked without a slot", 2, 0, 0, 5},
        {"both", 3, 1, 2, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        entry_roms(m);
        object_roms(m);
        m.ram8(GM_HISCORE_RANKING_PLAYERS, c.players);
        m.ram8(GM_HISCORE_ENTRY_SLOT, c.slot0), m.ram8(GM_HISCORE_ENTRY_SLOT + 1, c.slot1);
        m.ram8(GM_NAME_ENTRY_CURSOR, 5), m.ram8(GM_NAME_ENTRY_CURSOR + 1, 5);
        m.ram16(GM_NAME_ENTRY_STATE, 3), m.ram16(GM_NAME_ENTRY_STATE + 2, 3);
        for (uint32_t n = 0; n < 6; n++) m.ram8(GM_HISCORE_NAME + 8 * n, 0x22);
        m.regs.d[0] = 0xAAAA0000;
        m.regs.d[6] = 0x66660000;
        m.push16(30), m.push16(8); // the HUD number's words
        ASSERT_EQ(m.run(Zq_0B5D2C, 0x0B5D2C), 0);
        EXPECT_EQ(m.regs.pc, 0x0B5D2Cu);
        // The code takes the two words pushed above, four bytes, and leaves one word of its own,
        // so A7 ends two bytes higher than it began.
        EXPECT_EQ(m.regs.a[7], m.entry.a[7] + 2);
        EXPECT_TRUE(m.ram16_is(m.regs.a[7], 2));
        for (uint32_t i = 0; i < 3; i++) {
            const uint32_t e = effect(2 - i); // title objects 2, 1, 0 in that order
            EXPECT_TRUE(m.ram16_is(field_addr(e, OBJ_EFFECT_CODE), 307));
            EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_X_INT), 160));
            EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_Y_INT), 30 + 10 * i));
            EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_SPRITE), 0x700 + i));
        }
        uint32_t next = 3;
        std::vector<ram_range_t> allowed = {
            {GM_EFFECT_POOL, 64 * c.objects}, {GM_EFFECT_COUNTER, 2}, {m.entry.a[7] - 0x100, 0x104}};
        // Player 1 is placed first. With both ranked he takes effects 3 and 4 and player 0 takes 5
        // and 6, so the order decides which pool slots are checked.
        for (uint32_t p = 2; p-- > 0;) {
            if (!(c.players & (1u << p))) {
                EXPECT_TRUE(m.ram16_is(GM_NAME_ENTRY_STATE + 2 * p, 3));
                continue;
            }
            const uint32_t slot = p ? c.slot1 : c.slot0;
            EXPECT_TRUE(m.ram16_is(GM_NAME_ENTRY_STATE + 2 * p, 0));
            EXPECT_TRUE(m.ram16_is(field_addr(effect(next), SPR_Y_INT), 100 + 50 * p));
            EXPECT_TRUE(m.ram16_is(field_addr(effect(next), SPR_SPRITE), 0x710 + p));
            EXPECT_TRUE(m.ram16_is(field_addr(effect(next + 1), SPR_Y_INT), 148 + 50 * p));
            EXPECT_TRUE(m.ram16_is(field_addr(effect(next + 1), SPR_SPRITE), 0x720 + slot));
            allowed.push_back({GM_NAME_ENTRY_STATE + 2 * p, 2});
            next += 2;
            // A ranked player without a slot still gets the state reset and both objects, but the
            // cursor keeps its old value and no record is drawn.
            if (slot == 0) {
                EXPECT_TRUE(m.ram8_is(GM_NAME_ENTRY_CURSOR + p, 5));
                continue;
            }
            // The entry is drawn into the slot's record: its first name letter shows.
            const uint32_t rec = record(0) + 0x100 * slot;
            EXPECT_TRUE(m.ram8_is(GM_NAME_ENTRY_CURSOR + p, 0));
            EXPECT_TRUE(m.ram32_is(GM_NAME_ENTRY_RECORD_PTR + 4 * p, rec));
            EXPECT_TRUE(m.ram32_is(rec + 52, 0x1E000022));
            allowed = with(
                allowed, {{GM_NAME_ENTRY_CURSOR + p, 1}, {GM_NAME_ENTRY_RECORD_PTR + 4 * p, 4}, {rec, 272}});
        }
        EXPECT_TRUE(m.reg(D0, 0xAAAA0000));
        if (c.players & 1) {
            // Player 0 is handled last, so when he is ranked the registers show his slot, the last
            // effect made and, if he has a slot, his entry number.
            EXPECT_TRUE(m.reg(D1, c.slot0));
            EXPECT_TRUE(m.reg(A3, effect(next - 1)));
            if (c.slot0) {
                EXPECT_TRUE(m.reg(D6, 0x66660000 | (c.slot0 - 1)));
            }
        }
        EXPECT_TRUE(m.port_writes().empty());
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

// A scene with no line program, no colours and one null tile map, so its set-up writes little.
void scene(Machine& m) {
    m.rom_longs(GM_RANKING_SCENE, {0, 0x04A600, 0x04A610, 0});
    m.rom_words(GM_RANKING_SCENE + 16, {0, 0, 0, 0});
    m.rom32(GM_RANKING_SCENE + 24, 0x610000);
    m.rom16(0x04A600, 0x8000);
}

// Runs the whole set-up with and without music. The rest of the screen must come out the same in
// both, and as with the countdown the plain call refuses while the body form leaves a word on the
// stack.
TEST(NameEntryScreen, SetUpPushesAWord) {
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "demo sounds off: no music" : "music");
        Machine m;
        entry_roms(m);
        object_roms(m);
        scene(m);
        if (quiet) m.ram8(GM_GAME_MODE, 0), m.ram8(GM_DEMO_SOUND_OFF, 0xFF);
        m.ram16(0x40A0CC, 1); // a tune is playing: the change waits for the music update
        m.ram8(GM_HISCORE_PLAYER_SLOT, 1);
        m.ram8(GM_HISCORE_RANKING_PLAYERS, 1);
        m.ram8(GM_HISCORE_ENTRY_SLOT, 2);
        m.regs.d[0] = 0xAAAA0001;
        m.regs.d[1] = 0xBBBB0009;
        EXPECT_EQ(m.call(Zq_0B5CE8, 0x0B5CE8), -1);
        EXPECT_TRUE(m.changed_only({}));
        ASSERT_EQ(m.call(Zq_0B5CE8_body, 0x0B5CE8), 0);
        EXPECT_EQ(m.regs.pc, 0x0B5CE8u);
        EXPECT_EQ(m.regs.a[7], m.entry.a[7] - 2);
        EXPECT_TRUE(m.ram16_is(m.regs.a[7], 2));
        EXPECT_TRUE(m.ram16_is(GM_MUSIC_REQUEST, quiet ? 0 : 157));
        EXPECT_TRUE(m.ram16_is(GM_NAME_ENTRY_COUNTDOWN, 0x1E00));
        EXPECT_TRUE(m.ram8_is(GM_HISCORE_PLAYER_SLOT, 0));
        EXPECT_TRUE(m.ram32_is(GM_NAME_ENTRY_RECORD_PTR, record(0) + 0x200));
        // Player 0 is the only one ranked, so his objects are effects 3 and 4, and effect 4 shows
        // the sprite of slot 2.
        EXPECT_TRUE(m.ram16_is(field_addr(effect(4), SPR_SPRITE), 0x722));
        EXPECT_TRUE(m.reg(D1, 0xBBBB0002)); // the slot, in the word of D1 from before the HUD number
        EXPECT_TRUE(m.ram32_is(m.regs.a[7] - 40, 0xAAAA0000));
        EXPECT_TRUE(m.ram32_is(m.regs.a[7] - 36, 100 + 48));
    }
}

// The end may run only when both slots are 0. A player still naming gives -1 with RAM untouched,
// and a refusal by the effect driver is passed on as well.
TEST(NameEntryEnd, CompletesOnlyWhenNobodyNames) {
    struct Case {
        const char* name;
        uint32_t slot0, slot1, kind;
        int32_t result;
    };
    const Case cases[] = {
        {"neither player naming", 0, 0, 0, 0},
        {"player 1 still naming", 0, 4, 0, -1},
        {"player 0 still naming", 1, 0, 0, -1},
        {"the effect driver bails on an unknown kind", 0, 0, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_HISCORE_ENTRY_SLOT, c.slot0), m.ram8(GM_HISCORE_ENTRY_SLOT + 1, c.slot1);
        if (c.kind)
            m.ram8(field_addr(effect(0), SPR_FLAGS), 0x80),
                m.ram8(field_addr(effect(0), OBJ_EFFECT_KIND), c.kind);
        // Gives the data registers distinct values, such as 0x33331003 for D3, so a register
        // stored in the wrong stack place is noticed.
        for (int i = 0; i < 8; i++) m.regs.d[i] = 0x11110000u * static_cast<uint32_t>(i) + 0x1000 + i;
        ASSERT_EQ(m.call(Zq_0B5FC8, 0x0B5FC8), c.result);
        if (c.result < 0) {
            if (!c.kind) {
                EXPECT_TRUE(m.changed_only({}));
            }
            continue;
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_HISCORE_PLAYER_SLOT, 1));
        EXPECT_EQ(m.regs.d[5] & 0xFFFF, 0u);
        EXPECT_TRUE(m.reg(D6, 0));
        EXPECT_EQ(m.regs.d[7] & 0xFFFF, 0xFFFFu);
        // The last player's pass stored D0-D7 below its slot, D6 and D7 as they were then.
        const uint32_t base = m.entry.a[7] - 36;
        for (int i = 0; i < 6; i++) {
            EXPECT_TRUE(m.ram32_is(base + 4 * static_cast<uint32_t>(i), m.regs.d[i]));
        }
        EXPECT_TRUE(m.ram32_is(base + 4 * 6, 0));
        // D7 was stored while its low word was still 0 for player 0, before the final count down
        // to the 0xFFFF seen in the register.
        EXPECT_TRUE(m.ram32_is(base + 4 * 7, m.regs.d[7] & 0xFFFF0000u));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x000B6000));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

} // namespace
