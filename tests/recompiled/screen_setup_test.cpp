// Screen and scene set-up and the stage map load: line-RAM fills and resets, the countdown screen,
// its colour cycling and seconds, the screen reset, the palette transfers, the playfield clears,
// the scene set-up and the stage map with its palettes.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/sound_serial/gm_music.h"
#include "recompiled/rounds_screens/gm_rounds.h"
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// The address service with a base word of 0: section s, row p.
uint32_t section(uint32_t s, uint32_t p, bool flipped = false) {
    // Bits 8 to 10 of the section give a step of 0x1000 and its low two bits one of 0x200, so
    // section 0x201 starts at 0x2200 and 0x202 at 0x2400. A row takes two bytes, and 224 rows fill
    // 448 of the 512. When flipped, rows count downwards; the unsigned subtraction wraps and the
    // mask brings it back to 16 bits.
    const uint32_t offset = (((s >> 8) & 7) << 12 | (s & 3) << 9) + (flipped ? 0u - 2 * p : 2 * p);
    return GM_LINE_ADDRESS_AREA + (offset & 0xFFFF);
}

uint32_t record(uint32_t n) {
    return gm_display_record(n);
}

TEST(LineRamSection200, FilledFromTheRowOfTheOrientation) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped);
        Machine m;
        m.ram16(GM_SCREEN_FLIP, flipped ? 0xFFFF : 0);
        m.regs.d[0] = 0xD0;
        m.regs.d[1] = 0xD1;
        m.regs.a[0] = 0xA0;
        ASSERT_EQ(m.call(Zq_00A7A0, 0x00A7A0), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, A0}));
        EXPECT_TRUE(m.saved_below({D0, D1, A0}));
        // The flipped fill starts from row 223, which lies 446 bytes below row 0, at offset 0x1E42
        // instead of 0x2000. In both orientations this is therefore the lowest address of the
        // fill, and the same checks upwards from it serve both.
        const uint32_t at = section(0x200, flipped ? 223 : 0, flipped);
        EXPECT_TRUE(m.ram16_is(at, 0x02FF));
        EXPECT_TRUE(m.ram16_is(at + 446, 0x02FF));
        // The words just after and just before the 224 filled ones must still be 0, so a fill of
        // the wrong length or direction is noticed at either end.
        EXPECT_TRUE(m.ram16_is(at + 448, 0));
        EXPECT_TRUE(m.ram16_is(at - 2, 0));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 12 - 4 - 6, 0x00A7C4)); // the frame's return PC
    }
}

constexpr uint32_t COUNTDOWN_CELL = 0x614000;

// The countdown descriptor's tile-map entries after its program list: word w (0 on the last),
// source map, attribute word, destination. Entry i draws a one-cell map of tile 0x55 + i with the
// attribute 0x20 + i at countdown_cell(i).
uint32_t countdown_cell(uint32_t i) {
    // The cells are 0x104 bytes apart while a drawn cell takes four, so two entries never share
    // memory and a draw at the wrong entry's place is visible.
    return COUNTDOWN_CELL + 0x104 * i;
}
constexpr uint32_t COUNTDOWN_MAPS = 0x00F300;
void countdown_maps(Machine& m, const std::vector<uint32_t>& ws) {
    // An entry is 12 bytes long: a word, a long, a word and a long. Entry 1 is at 0x00CC4C, its
    // map at 0x00F304, with tile 0x56 and attribute 0x21. Calling this again replaces the entries
    // from the first one on.
    for (uint32_t i = 0; i < ws.size(); i++) {
        const uint32_t at = 0x00CC40 + 12 * i, map = COUNTDOWN_MAPS + 4 * i;
        m.rom16(at, ws[i]);
        m.rom32(at + 2, map);
        m.rom16(at + 6, 0x20 + i);
        m.rom32(at + 8, countdown_cell(i));
        m.rom_bytes(map, {0, 0});
        m.rom16(map + 2, 0x55 + i);
    }
}

// Countdown screen ROM: fixed rows, player rows, three record lists and the descriptor.
void countdown_rom(Machine& m) {
    // The four rows of 12 bytes end exactly where the player rows begin, at 0x00C9B2. Each row
    // holds x and y, then a sprite and colour pair for the normal screen and a second pair for the
    // alternate one.
    for (uint32_t i = 0; i < 4; i++)
        m.rom_words(0x00C982 + 12 * i, {10 + i, 20 + i, 0x100 + i, 0x0030 + i, 0x200 + i, 0x0040 + i});
    // Player rows are 32 bytes apart, so the fourth ends at 0x00CA32, where the first record list
    // starts. Position, sprite word and colour byte get values that depend on the player number,
    // so a mix-up of rows is visible.
    for (uint32_t p = 0; p < 4; p++) {
        m.rom_words(0x00C9B2 + 32 * p, {50 + p, 60 + p});
        m.rom16(0x00C9B2 + 32 * p + 16, 0x300 + p);
        m.rom8(0x00C9B2 + 32 * p + 19, 0x50 + p);
    }
    // A list entry is five words, x, y, sprite, colour and depth, and the word 0xFFFF in the place
    // of an x ends the list.
    m.rom_words(0x00CA32, {1, 2, 3, 0x0007, 9, 0xFFFF});
    m.rom16(GM_ROM_REGION_WORD, 5);
    // Region 5 reads entry 1 on the normal screen and entry 5 on the alternate one. The first list
    // has one entry and the second is empty, so the two screens end with different numbers of
    // records.
    m.rom32(0x00C926 + 4 * 1, 0x00F000); // region 5 - 4
    m.rom32(0x00C926 + 4 * 5, 0x00F100);
    m.rom_words(0x00F000, {4, 5, 6, 0x0008, 10, 0xFFFF});
    m.rom_words(0x00F100, {0xFFFF});
    m.rom_words(0x00CC12, {0xFFFF});
    m.rom32(0x00CC3C, 0x00F200);
    m.rom16(0x00F200, 0xFFFF); // an empty line-RAM program
    countdown_maps(m, {0});
}

TEST(CountdownScreen, RecordsListsAndTheDescriptor) {
    for (uint32_t alt : {0u, 1u}) {
        SCOPED_TRACE(alt);
        Machine m;
        countdown_rom(m);
        m.ram8(GM_ROUNDS_SCREEN_ALT, alt);
        // The first and fourth players are in state 1, so of the records 52 to 55 only 52 and 55
        // are filled. The marker in record 53 must survive for the player in state 2.
        m.ram_bytes(GM_PLAYER_STATE, {1, 2, 0, 1});
        m.ram32(record(53), 0x11111111);
        m.ram32(0x408190, 0x12345678);
        m.regs.d[0] = 0xD0D00000;
        m.regs.d[6] = 0xD6D60000;
        ASSERT_EQ(m.call(Zq_00C7A4, 0x00C7A4), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, 0xD0D0FFFF));
        EXPECT_TRUE(m.reg(D6, alt ? 0xD6D60000 : 0xD6D6FFFF));
        EXPECT_TRUE(m.reg(D7, 0x0000FFFF));
        // The lists fill records upwards from 56, and A0 ends at the next free one. The first list
        // takes one; the region's list takes another on the normal screen, giving 58, and none on
        // the alternate one, giving 57.
        EXPECT_TRUE(m.reg(A0, record(alt ? 57 : 58)));
        EXPECT_TRUE(m.reg(A1, 0x00CC14));
        EXPECT_TRUE(m.reg(A2, 0x404D84));
        EXPECT_TRUE(m.ram32_is(0x408190, 0));
        // 1259 frames are 20 seconds and 59 frames, so the display starts at 20 and keeps it for a
        // full second. The second counter starts at 119, one second and 59 frames.
        EXPECT_TRUE(m.ram16_is(GM_ROUNDS_COUNTDOWN_FRAMES, 1259));
        EXPECT_TRUE(m.ram16_is(GM_ROUNDS_COUNTDOWN_AUX, 119));
        EXPECT_TRUE(m.ram8_is(record(48), 0x84));
        // Record 49 comes from the second fixed row: x 11, y 21, and sprite 0x101 with colour
        // 0x31. The alternate screen takes the row's other pair, 0x201 and 0x41, at the same
        // position.
        EXPECT_TRUE(m.ram16_is(field_addr(record(49), SPR_X_INT), 11));
        EXPECT_TRUE(m.ram16_is(field_addr(record(49), SPR_Y_INT), 21));
        EXPECT_TRUE(m.ram16_is(field_addr(record(49), SPR_SPRITE), alt ? 0x201 : 0x101));
        EXPECT_TRUE(m.ram8_is(field_addr(record(49), SPR_COLOUR), alt ? 0x41 : 0x31));
        EXPECT_TRUE(m.ram16_is(field_addr(record(49), SPR_DEPTH), 512));
        // Players in state 1 only.
        EXPECT_TRUE(m.ram16_is(field_addr(record(52), SPR_SPRITE), 0x300));
        EXPECT_TRUE(m.ram8_is(field_addr(record(52), SPR_COLOUR), 0x50));
        EXPECT_TRUE(m.ram32_is(record(53), 0x11111111));
        EXPECT_TRUE(m.ram8_is(record(54), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(record(55), SPR_X_INT), 53));
        // Lists from record 56: the first list, then the one of the region word.
        EXPECT_TRUE(m.ram16_is(field_addr(record(56), SPR_SPRITE), 3));
        EXPECT_TRUE(m.ram16_is(field_addr(record(56), SPR_DEPTH), 9));
        EXPECT_TRUE(m.ram8_is(field_addr(record(56), SPR_COLOUR), 7));
        EXPECT_TRUE(m.ram16_is(field_addr(record(57), SPR_X_INT), alt ? 0 : 4));
        // The descriptor loader ran its line-RAM program (the mark word is there) and drew its tile
        // map: the attribute with the copy's bias, then the tile.
        EXPECT_TRUE(m.ram16_is(0x626000, 0x0800));
        EXPECT_TRUE(m.ram16_is(COUNTDOWN_CELL, 0x0420));
        EXPECT_TRUE(m.ram16_is(COUNTDOWN_CELL + 2, 0x0055));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x00CC3C));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x00C910));
        EXPECT_TRUE(m.changed_only({{0x408190, 16},
                                    {0x408201, 1},
                                    {record(48), 11 * 32},
                                    {0x626000, 2},
                                    {COUNTDOWN_CELL, 4},
                                    {m.entry.a[7] - 128, 128}}));
    }
}

TEST(CountdownScreen, ListWithoutEndBails) {
    Machine m;
    countdown_rom(m);
    // More entries than the display table has records, short of the descriptor at 0x00CC3C.
    for (uint32_t i = 0; i < 40; i++) m.rom_words(0x00CA32 + 10 * i, {1, 2, 3, 4, 5});
    // Lists start at record 56, so 32 entries reach record 87 and the 33rd would be outside the
    // display table. The walk must stop there with -1, after filling the last record but before
    // writing past it.
    EXPECT_EQ(m.call(Zq_00C7A4, 0x00C7A4), -1);
    EXPECT_TRUE(m.ram16_is(field_addr(record(87), SPR_X_INT), 1));
    EXPECT_TRUE(m.ram16_is(record(87) + 32, 0)); // nothing written past the display table
}

// The fixed records 48-51, the two list records 56 and 57 of countdown_rom, the cleared
// variables, the line-RAM mark word and the stack below the initialisation's entry A7 (down to the
// copy's call of its row writer).
std::vector<ram_range_t> countdown_changes(uint32_t entry_a7) {
    // The player records 52 to 55 are missing from these ranges on purpose: callers must leave the
    // player states at 0. The stack depth is counted from the initialisation's own entry, which is
    // not the test's entry when an outer routine calls it.
    return {{0x408190, 16},       {0x408201, 1}, {record(48), 4 * 32},
            {record(56), 2 * 32}, {0x626000, 2}, {entry_a7 - 66, 66}};
}

TEST(CountdownScreen, DescriptorEntriesUpToTheLastOne) {
    struct Case {
        const char* name;
        std::vector<uint32_t> ws;
        uint32_t drawn;
    };
    // The entries have room for 24, from 0x00CC40 up to 0x00CD60. This list uses all of it, with
    // its closing 0 in the last place, and is the longest one that must still be accepted.
    std::vector<uint32_t> room(24, 1);
    room.back() = 0;
    // Only a 0 ends the list; 1 and 2 both mean that another entry follows. The entry that carries
    // the 0 is itself drawn, so the words 1 and 0 give two maps.
    const Case cases[] = {{"w 1 then 0", {1, 0}, 2},
                          {"w 2, 2, 0, and an entry after the last is not read", {2, 2, 0, 5}, 3},
                          {"the last entry in the last place the descriptor has", room, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        countdown_rom(m);
        countdown_maps(m, c.ws);
        m.regs.d[0] = 0xD0D00000;
        ASSERT_EQ(m.call(Zq_00C7A4, 0x00C7A4), 0);
        const uint32_t e = m.entry.a[7];
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, 0xD0D0FFFF));
        EXPECT_TRUE(m.reg(D6, 0x0000FFFF));
        EXPECT_TRUE(m.reg(D7, 0x0000FFFF));
        EXPECT_TRUE(m.reg(A0, record(58)));
        EXPECT_TRUE(m.reg(A1, 0x00CC14));
        EXPECT_TRUE(m.reg(A2, 0x404D84));
        EXPECT_TRUE(m.kept({D1, D2, D3, D4, D5, A3, A4, A5, A6}));
        std::vector<ram_range_t> changed = countdown_changes(e);
        for (uint32_t i = 0; i < c.drawn; i++) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(m.ram16_is(countdown_cell(i), 0x0420 + i));
            EXPECT_TRUE(m.ram16_is(countdown_cell(i) + 2, 0x55 + i));
            changed.push_back({countdown_cell(i), 4});
        }
        // The loader's argument and return, its D0/A0 saves, and the last copy's arguments (the
        // destination on top) with its return address.
        const uint32_t last = c.drawn - 1;
        // Each copy finds the stack at the same depth, so only the last entry's arguments remain
        // below it. For a list of two they are map 0x00F304, attribute 0x21 and cell 0x614104.
        EXPECT_TRUE(m.ram32_is(e - 4, 0x00CC3C));
        EXPECT_TRUE(m.ram32_is(e - 8, 0x00C910));
        EXPECT_TRUE(m.ram32_is(e - 12, record(58)));
        EXPECT_TRUE(m.ram32_is(e - 16, 0xD0D0FFFF));
        EXPECT_TRUE(m.ram32_is(e - 20, COUNTDOWN_MAPS + 4 * last));
        EXPECT_TRUE(m.ram16_is(e - 22, 0x20 + last));
        EXPECT_TRUE(m.ram32_is(e - 26, countdown_cell(last)));
        EXPECT_TRUE(m.ram32_is(e - 30, 0x01B4E2));
        EXPECT_TRUE(m.changed_only(changed));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

TEST(CountdownScreen, DescriptorWithoutItsLastEntryBailsBeforeAnyWrite) {
    Machine m;
    countdown_rom(m);
    // With 25 entries the closing 0 lies one place too far. The descriptor's list is measured
    // before the set-up begins, which is why no RAM at all may have changed when the call returns
    // -1.
    std::vector<uint32_t> past(25, 1); // the last entry one place past the room the entries have
    past.back() = 0;
    countdown_maps(m, past);
    EXPECT_EQ(m.call(Zq_00C7A4, 0x00C7A4), -1);
    EXPECT_TRUE(m.changed_only({}));
    EXPECT_TRUE(m.port_writes().empty());
}

TEST(CountdownScreen, LineRamProgramWithoutItsEndBails) {
    Machine m;
    countdown_rom(m);
    countdown_maps(m, {1, 0});
    constexpr uint32_t PROGRAM = 0x010000;
    m.rom32(0x00CC3C, PROGRAM);
    // 1100 commands of six bytes follow each other without the closing 0xFFFF. The tile-map list
    // is valid here, so the early check passes and the failure comes later, inside the program
    // walk, when the stack already holds the calls.
    for (uint32_t i = 0; i < 1100; i++) m.rom_words(PROGRAM + 6 * i, {0, 0, 1});
    EXPECT_EQ(m.call(Zq_00C7A4, 0x00C7A4), -1);
    const uint32_t e = m.entry.a[7];
    // The program subroutine was called with the list, and A0 at the first tile-map entry.
    EXPECT_TRUE(m.ram32_is(e - 20, PROGRAM));
    EXPECT_TRUE(m.ram32_is(e - 24, 0x01B4D2));
    EXPECT_TRUE(m.ram32_is(e - 28, 0x00CC40));
    EXPECT_TRUE(m.ram32_is(countdown_cell(0), 0)); // no tile map before the program's end
    EXPECT_TRUE(m.port_writes().empty());
}

TEST(CountdownScreen, SetUpResetsTheSections) {
    Machine m;
    countdown_rom(m);
    // The two rows start with different values to show a mask at work: 0xFFFF must become 0xFE00
    // and 0x1234 must become 0x1200. The upper seven bits stay and the lower nine are cleared.
    m.ram16(section(0x202, 0), 0xFFFF);
    m.ram16(section(0x202, 223), 0x1234);
    m.ram8(GM_SCREEN_RESET_FLAG, 1);
    countdown_maps(m, {2, 2, 0});
    // The body is called by its own name because it ends with the stack pointer two bytes below
    // its entry value. The routine registered for the same address returns -1, as the last line of
    // this test checks.
    ASSERT_EQ(m.call(Zq_00C3FC_body, 0x00C3FC), 0);
    // The word the hook could not hand back lies over the routine's own return address.
    EXPECT_EQ(m.regs.a[7], m.entry.a[7] - 2);
    EXPECT_TRUE(m.ram16_is(m.regs.a[7], 2));
    EXPECT_EQ(m.regs.pc, 0x00C3FCu);
    EXPECT_TRUE(m.reg(D7, 0x0000FFFF));
    EXPECT_TRUE(m.reg(D0, (section(0x202, 0) & 0xFFFF0000) | 0xFFFF)); // over the reset's address
    EXPECT_TRUE(m.reg(D1, 0xFFFF));
    EXPECT_TRUE(m.reg(D6, 0xFFFF));
    EXPECT_TRUE(m.reg(A0, record(58))); // the initialisation's results over the reset's
    EXPECT_TRUE(m.reg(A1, 0x00CC14));
    EXPECT_TRUE(m.reg(A2, 0x404D84));
    // The initialisation ran in the slot of the reset's return address.
    std::vector<ram_range_t> changed = countdown_changes(m.entry.a[7] - 4);
    changed.push_back({m.entry.a[7] - 4, 4});
    for (uint32_t i = 0; i < 3; i++) { // the initialisation drew every tile map of the descriptor
        SCOPED_TRACE(i);
        EXPECT_TRUE(m.ram16_is(countdown_cell(i), 0x0420 + i));
        EXPECT_TRUE(m.ram16_is(countdown_cell(i) + 2, 0x55 + i));
        changed.push_back({countdown_cell(i), 4});
    }
    // Section 0x201 is overwritten with 0xFFFF over its 224 rows, and the word after them stays 0.
    // Section 0x202 is treated differently, since only bits of its old contents are cleared.
    EXPECT_TRUE(m.ram16_is(section(0x201, 0), 0xFFFF));
    EXPECT_TRUE(m.ram16_is(section(0x201, 223), 0xFFFF));
    EXPECT_TRUE(m.ram16_is(section(0x201, 224), 0));
    EXPECT_TRUE(m.ram16_is(section(0x202, 0), 0xFE00));
    EXPECT_TRUE(m.ram16_is(section(0x202, 223), 0x1200));
    EXPECT_TRUE(m.ram8_is(GM_SCREEN_RESET_FLAG, 0));
    changed.insert(changed.end(),
                   {{section(0x201, 0), 448}, {section(0x202, 0), 448}, {GM_SCREEN_RESET_FLAG, 1}});
    EXPECT_TRUE(m.changed_only(changed));
    EXPECT_TRUE(m.port_writes().empty());
    EXPECT_EQ(m.call(Zq_00C3FC, 0x00C3FC), -1);
}

TEST(ColourCycling, Cases) {
    struct Case {
        uint32_t tick, step, k;
    };
    // The colour step is tick / 16 modulo 6 and the sprite index is tick / 4 modulo 8. For tick
    // 116 that is 7 modulo 6 = 1 and 29 modulo 8 = 5. The largest tick, 0xFFFF, gives 4095 modulo
    // 6 = 3 and index 7.
    const Case cases[] = {{0, 0, 0}, {16 * 7 + 4, 1, 5}, {0xFFFF, (0xFFFF / 16) % 6, 7}, {0x1C, 1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        Machine m;
        // Eight records read consecutive colour bytes from the step onwards. With steps up to 5
        // the highest index is 5 + 7 = 12, so these sixteen bytes cover the lookups.
        for (uint32_t i = 0; i < 16; i++) m.rom8(0x00BCEA + i, 0x80 + i);
        for (uint32_t i = 0; i < 8; i++) m.rom16(0x00BD78 + 2 * i, 0x700 + i);
        m.ram16(GM_GAME_TICK, c.tick);
        ASSERT_EQ(m.call(Zq_00BC8E, 0x00BC8E), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(record(48), SPR_COLOUR), 0x80 + c.step));
        EXPECT_TRUE(m.ram8_is(field_addr(record(55), SPR_COLOUR), 0x80 + c.step + 7));
        EXPECT_TRUE(m.ram16_is(field_addr(record(56), SPR_SPRITE), 0x700 + c.k));
        // The second sprite runs half a cycle of eight away from the first: index 5 pairs with 1,
        // and 0 pairs with 4.
        EXPECT_TRUE(m.ram16_is(field_addr(record(57), SPR_SPRITE), 0x700 + (c.k ^ 4)));
        EXPECT_TRUE(m.reg(D0, c.k));
        EXPECT_TRUE(m.reg(D1, c.k ^ 4));
        EXPECT_TRUE(m.reg(A0, 0x00BCEA));
        EXPECT_TRUE(m.reg(A6, 0x401548));
    }
}

TEST(CountdownSeconds, Cases) {
    struct Case {
        uint32_t frames, units, tens_sprite, d0;
    };
    // Dividing by 600 gives the tens and leaves the frames for the units: 1259 is 2 with 59 left,
    // and 59 / 60 is 0, so the display reads 20. D0 keeps that first division, remainder above
    // quotient. At 599 the tens are 0 and the sprite is 0 instead of the digit 0.
    const Case cases[] = {{1259, 0x900, 0x902, (59u << 16) | 2},
                          {599, 0x909, 0, (599u << 16) | 0},
                          {600, 0x900, 0x901, 1},
                          {0, 0x900, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        Machine m;
        for (uint32_t d = 0; d < 10; d++) m.rom16(0x00C96E + 2 * d, 0x900 + d);
        m.ram16(GM_ROUNDS_COUNTDOWN_FRAMES, c.frames);
        // The marker proves that a tens digit of 0 is actively removed; leaving the old sprite in
        // place would keep a stale digit when the time drops from 10 to 9 seconds.
        m.ram16(field_addr(record(58), SPR_SPRITE), 0xEEEE);
        ASSERT_EQ(m.call(Zq_00C936, 0x00C936), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(field_addr(record(57), SPR_SPRITE), c.units));
        EXPECT_TRUE(m.ram16_is(field_addr(record(58), SPR_SPRITE), c.tens_sprite));
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(m.reg(A0, 0x401588));
        EXPECT_TRUE(m.changed_only(
            {{field_addr(record(57), SPR_SPRITE), 2}, {field_addr(record(58), SPR_SPRITE), 2}}));
    }
}

// The screen's record list: one table of two records, or a list without an end.
void reset_records(Machine& m, bool endless) {
    constexpr uint32_t LIST = 0x00BD88;
    // An entry takes eight bytes: the address, the record size of 32 and the count of 2. Filling
    // ZQ_WALK_LIMIT entries leaves no end within the number of steps a walk may take, while a
    // single entry is followed by untouched ROM.
    const uint32_t entries = endless ? ZQ_WALK_LIMIT : 1;
    for (uint32_t k = 0; k < entries; k++) {
        m.rom32(LIST + 8 * k, record(60));
        m.rom_words(LIST + 8 * k + 4, {32, 2});
    }
}

TEST(ScreenReset, TearsTheScreenDown) {
    struct Case {
        const char* name;
        uint32_t demo_off, mode;
        bool endless;
        int32_t rc;
        bool music_stopped;
    };
    // The demo sound switch is on in all three cases. It keeps the music request from being made
    // in mode 0 but not in mode 2. The third case fails in the record clear, and the checks before
    // the branch show that the earlier steps had been completed by then.
    const Case cases[] = {
        {"demo sounds off outside a game: no music stop", 0xFF, 0, false, 0, false},
        {"in a game: the music stops (a change left pending)", 0xFF, 2, false, 0, true},
        {"the record list has no end: the record clear bails", 0xFF, 0, true, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_DEMO_SOUND_OFF, c.demo_off);
        m.ram8(GM_GAME_MODE, c.mode);
        // While the hold is nonzero the stop is only noted: the request word becomes 0xFFFF and
        // the pending byte 1, and no port is written.
        m.ram16(MUSIC_HOLD, 5); // the music is settling: the change waits
        reset_records(m, c.endless);
        // Tasks 5 and 6 are removed by number, and task 8 because its owner is 6. Task 9 is in use
        // too but has no such owner, so it must survive; clearing the whole table would fail here.
        m.ram8(GM_TASK_TABLE + 5 * TASK_SIZE, TASK_FLAG_USED);
        m.ram8(GM_TASK_TABLE + 6 * TASK_SIZE, TASK_FLAG_USED);
        m.ram8(GM_TASK_TABLE + 8 * TASK_SIZE, TASK_FLAG_USED);
        m.ram8(GM_TASK_TABLE + field_addr(8 * TASK_SIZE, TASK_OWNER), 6);
        m.ram8(GM_TASK_TABLE + 9 * TASK_SIZE, TASK_FLAG_USED); // another owner's: left alone
        m.ram8(GM_HUD_ENABLED, 1);
        m.ram8(gm_panel_record(3), 0x84);
        m.ram32(record(60), 0x84000000);
        // Only some bytes of a record are cleared. Of this long the byte 0x78 at offset 15 must
        // go, while its neighbour 0x56 at offset 14 stays. Using the second record also shows that
        // the step of 32 is applied.
        m.ram32(record(61) + 12, 0x12345678); // byte 15 of the second record
        m.ram32(GM_PIVOT_RAM + 0xFFFC, 0x11111111);
        m.ram32(GM_PLAYFIELD_RAM, 0x22222222);
        m.ram32(GM_PLAYFIELD_RAM + 0x7FFC, 0x33333333);
        m.ram32(GM_SCROLL_Y + 16, 0x44444444);
        m.regs.sr = 0x2304;
        ASSERT_EQ(m.call(Zq_00CD86, 0x00CD86), c.rc);
        EXPECT_TRUE(m.ram16_is(GM_MUSIC_REQUEST, c.music_stopped ? 0xFFFF : 0));
        EXPECT_TRUE(m.ram8_is(MUSIC_CHANGE_PENDING, c.music_stopped ? 1 : 0));
        EXPECT_TRUE(m.ram16_is(section(0x201, 0), 0xFFFF));
        EXPECT_TRUE(m.ram8_is(GM_TASK_TABLE + 5 * TASK_SIZE, 0));
        EXPECT_TRUE(m.ram8_is(GM_TASK_TABLE + 6 * TASK_SIZE, 0));
        EXPECT_TRUE(m.ram8_is(GM_TASK_TABLE + 8 * TASK_SIZE, 0));
        EXPECT_TRUE(m.ram8_is(GM_TASK_TABLE + 9 * TASK_SIZE, TASK_FLAG_USED));
        EXPECT_TRUE(m.ram8_is(gm_panel_record(3), 0x80)); // hidden
        // Text cells are not cleared to 0 but set to 13 << 9, which is 0x1A00. The first and the
        // last word of the 0x2000 bytes are both checked to cover the length of the fill.
        EXPECT_TRUE(m.ram16_is(GM_TEXT_RAM, 13 << 9));
        EXPECT_TRUE(m.ram16_is(GM_TEXT_RAM + 0x1FFE, 13 << 9));
        EXPECT_TRUE(m.ram32_is(GM_PIVOT_RAM + 0xFFFC, 0));
        EXPECT_TRUE(m.ram32_is(GM_PLAYFIELD_RAM, 0));
        EXPECT_TRUE(m.ram32_is(GM_PLAYFIELD_RAM + 0x7FFC, 0));
        EXPECT_TRUE(m.ram32_is(GM_SCROLL_Y + 16, 0));
        EXPECT_TRUE(m.port_writes().empty());
        // The HUD flag goes to 0 during the teardown and is put back at the end. When the record
        // clear fails, that last step is not reached and the flag stays 0.
        if (c.rc < 0) {
            EXPECT_TRUE(m.ram8_is(GM_HUD_ENABLED, 0)); // still down
            continue;
        }
        EXPECT_TRUE(m.returned()); // pc back at the entry, not at the task service's epilogue
        EXPECT_TRUE(m.ram8_is(GM_HUD_ENABLED, 1));
        EXPECT_TRUE(m.ram32_is(record(60), 0));
        EXPECT_TRUE(m.ram8_is(record(61) + 15, 0));
        EXPECT_TRUE(m.ram8_is(record(61) + 14, 0x56));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x00BD88)); // the record list and the last return
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x00CE00));
        EXPECT_TRUE(m.changed_only({{section(0x201, 0), 448},
                                    {section(0x202, 0), 448},
                                    {GM_SCREEN_RESET_FLAG, 1},
                                    {GM_HUD_ENABLED, 1},
                                    {GM_TASK_TABLE + 5 * TASK_SIZE, 2 * TASK_SIZE},
                                    {GM_TASK_TABLE + 8 * TASK_SIZE, TASK_SIZE},
                                    {gm_panel_record(3), 1},
                                    {GM_TEXT_RAM, 0x2000},
                                    {GM_PIVOT_RAM, 0x10000},
                                    {GM_PLAYFIELD_RAM, 0x8000},
                                    {GM_SCROLL_Y + 16, 4},
                                    {record(60), 4},
                                    {record(61) + 15, 1},
                                    {GM_MUSIC_REQUEST, 2},
                                    {MUSIC_CHANGE_PENDING, 1},
                                    {m.entry.a[7] - 128, 128}}));
    }
}

void distinct(Machine& m) {
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0D00000u + 0x1111u * static_cast<uint32_t>(i);
    // A7 is left to the machine because it is the stack pointer, and A5 is skipped so that it
    // keeps the machine's own value. The tests still require both to be right afterwards.
    for (int i = 0; i < 7; i++)
        if (i != 5) m.regs.a[i] = 0xA0A00000u + 0x1111u * static_cast<uint32_t>(i);
}

// Playfields filled and a scene with two layers, as a new scene finds them.
void scene_state(Machine& m) {
    m.ram32(GM_PLAYFIELD_RAM, 0x11111111);
    // These are the first and last longs of the 0x6000 bytes that the clears cover, while the long
    // above belongs to the first playfield. Together they show both ends of the range and what
    // lies outside it.
    m.ram32(0x612000, 0x22222222);
    m.ram32(0x617FFC, 0x33333333);
    m.ram32(GM_SCENE_LAYER_PTR, 0x04AB12);
    m.ram32(GM_SCENE_LAYER_TABLE, 0x0A0000);
    // Layer rows are 10 bytes long, so this is the pointer of the second layer. It tells a routine
    // that clears one layer from one that clears them all.
    m.ram32(GM_SCENE_LAYER_TABLE + 10, 0x0A0000);
}

uint32_t copy_slot(uint32_t n) {
    return GM_DEFERRED_COPY_TABLE + DEFERRED_COPY_SIZE * n;
}

TEST(PaletteTransfers, BothRoutines) {
    {
        SCOPED_TRACE("512 colours, word pushed");
        Machine m;
        m.regs.sr = 0x3715;
        ASSERT_EQ(m.call(Zq_00CE12_body, 0x00CE12), 0);
        EXPECT_EQ(m.regs.a[7], m.entry.a[7] - 2);
        // The transfer count leaves a word of 1 on the stack, two bytes below the entry value,
        // which is why the body is called here and the registered routine for the address must
        // return -1.
        EXPECT_TRUE(m.ram16_is(m.regs.a[7], 1));
        EXPECT_TRUE(m.reg(D0, 0));
        EXPECT_TRUE(m.ram8_is(field_addr(copy_slot(0), DCOPY_ACTIVE), 0xFF));
        EXPECT_TRUE(m.ram16_is(field_addr(copy_slot(0), DCOPY_COUNT), 0x200));
        EXPECT_TRUE(m.ram32_is(field_addr(copy_slot(0), DCOPY_SOURCE), 0x0FB88C));
        EXPECT_TRUE(m.ram32_is(field_addr(copy_slot(0), DCOPY_DEST), 0x444000));
        EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 24, 0x3700)); // the frame's SR word
        EXPECT_EQ(m.call(Zq_00CE12, 0x00CE12), -1);
    }
    // A full table is not an error of the call: it still returns 0 and reports the failure through
    // D0 as -1. Colours take four bytes, so the 3840 of them from 0x440400 end at 0x444000, where
    // the transfer above begins.
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "3840 colours, no slot free" : "3840 colours");
        Machine m;
        if (full)
            for (uint32_t n = 0; n < DEFERRED_COPY_COUNT; n++) m.ram8(copy_slot(n), 0xFF);
        ASSERT_EQ(m.call(Zq_00CF86, 0x00CF86), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, full ? 0xFFFFFFFF : 0));
        if (!full) {
            EXPECT_TRUE(m.ram16_is(field_addr(copy_slot(0), DCOPY_COUNT), 0xF00));
            EXPECT_TRUE(m.ram32_is(field_addr(copy_slot(0), DCOPY_DEST), 0x440400));
        }
    }
}

TEST(PlayfieldClears, Cases) {
    struct Case {
        const char* name;
        uint32_t area, setting;
        bool done;
    };
    // Area 21 is refused even with a nonzero setting, and setting 0 is refused in another area, so
    // either condition is enough. Both must be tested before the first clear, because the
    // unchanged RAM is what is checked for them.
    const Case cases[] = {{"player-timer stage: the game's", 21, 1, false},
                          {"round setting 0: the game's", 5, 0, false},
                          {"otherwise: playfields 2-4, the scene routine and the first layer", 5, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct(m);
        m.ram16(GM_STAGE_AREA, c.area);
        m.ram8(GM_ROUND_SETTING, c.setting);
        scene_state(m);
        ASSERT_EQ(m.call(Zq_00CFAC, 0x00CFAC), c.done ? 0 : -1);
        if (!c.done) {
            EXPECT_TRUE(m.changed_only({})); // decided before the clears
            continue;
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        // A5 is kept but not saved, which leaves 14 registers or 56 bytes on the stack. The return
        // address of the inner call is therefore expected 60 bytes below the entry value.
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A6}));
        EXPECT_TRUE(m.ram32_is(GM_PLAYFIELD_RAM, 0x11111111)); // the first playfield stays
        EXPECT_TRUE(m.ram32_is(0x612000, 0));
        EXPECT_TRUE(m.ram32_is(0x617FFC, 0));
        EXPECT_TRUE(m.ram32_is(GM_SCENE_LAYER_PTR, 0));
        EXPECT_TRUE(m.ram32_is(GM_SCENE_LAYER_TABLE, 0));
        EXPECT_TRUE(m.ram32_is(GM_SCENE_LAYER_TABLE + 10, 0x0A0000)); // the later layers stay
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 56 - 4, 0x00CFC2));
        EXPECT_TRUE(m.changed_only({{0x612000, 0x6000},
                                    {GM_SCENE_LAYER_PTR, 4},
                                    {GM_SCENE_LAYER_TABLE, 4},
                                    {m.entry.a[7] - 128, 128}}));
    }
}

// A scene descriptor at 0x0F0000 with `layers` layer pointers (a 0 long after fewer than four):
// an empty line-RAM program (or one without an end), a colour block of two rows, and a tile-map
// list of one cell after the pointers.
uint32_t scene_descriptor(Machine& m, uint32_t layers, bool endless_program) {
    constexpr uint32_t D = 0x0F0000;
    // The three fixed longs are the scene's layer pointer, the line-RAM program and the colour
    // block. The layer pointers follow at offset 12.
    m.rom_longs(D, {0x04AB12, 0x0F0100, 0x0F0200});
    if (endless_program) {
        for (uint32_t k = 0; k < 1100; k++) m.rom_words(0x0F0100 + 6 * k, {0x02, 0x01, 0x1234});
    } else {
        m.rom16(0x0F0100, 0xFFFF);
    }
    // The row count is stored less one: 1 stands for two rows, so 32 x 2 = 64 colours are copied
    // from the word after it.
    m.rom16(0x0F0200, 1);
    for (uint32_t k = 0; k < layers; k++) {
        m.rom32(D + 12 + 4 * k, 0x0F0300 + 0x20 * k);
        m.rom16(0x0F0300 + 0x20 * k, 10 + k);
    }
    // Where the tile maps start depends on the number of layers. Four layers end without a 0 long,
    // giving offset 12 + 16 = 28; two layers need one, giving 12 + 8 + 4 = 24. Skipping a 0 after
    // four layers would misread the first map entry.
    const uint32_t maps = D + 12 + 4 * layers + (layers < 4 ? 4 : 0);
    m.rom16(maps, 0);
    m.rom32(maps + 2, 0x0F0400);
    m.rom16(maps + 6, 0x0030);
    m.rom32(maps + 8, 0x614100);
    m.rom_bytes(0x0F0400, {0, 0});
    m.rom16(0x0F0402, 0x0077);
    return D;
}

TEST(SceneSetUp, FromTheDescriptor) {
    struct Case {
        const char* name;
        uint32_t layers;
        bool endless;
        int32_t rc;
    };
    const Case cases[] = {{"four layers: the tile maps right after them", 4, false, 0},
                          {"two layers: the rest cleared, the tile maps after the 0 long", 2, false, 0},
                          {"no layer", 0, false, 0},
                          {"a line-RAM program without an end bails", 2, true, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct(m);
        scene_state(m);
        // The descriptor's address is the routine's argument in A0, so it must be set after
        // distinct, which fills that register with a marker.
        m.regs.a[0] = scene_descriptor(m, c.layers, c.endless);
        m.ram16(GM_RASTER_PHASE, 3);
        m.ram32(GM_SCROLL_X, 0x55555555);
        m.ram32(GM_SCROLL_X + 4, 0x66666666);
        m.ram32(GM_SCROLL_Y + 12, 0x77777777);
        ASSERT_EQ(m.call(Zq_00CFE6, 0x00CFE6), c.rc);
        // The playfields are cleared and the layer pointer stored before the line-RAM program
        // runs, so both must be found even in the case that fails.
        EXPECT_TRUE(m.ram32_is(0x617FFC, 0));
        EXPECT_TRUE(m.ram32_is(GM_SCENE_LAYER_PTR, 0x04AB12));
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.reg(A7, m.entry.a[7] + 4));
        EXPECT_EQ(m.regs.pc, 0x00CFE6u);
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A6}));
        // Only layers 1 to 3 lose their scroll, which is 12 bytes from offset 4 in each of the two
        // arrays. Layer 0's value must still be there after a scene change.
        EXPECT_TRUE(m.ram32_is(GM_SCROLL_X, 0x55555555)); // layer 0 keeps its scroll
        EXPECT_TRUE(m.ram32_is(GM_SCROLL_X + 4, 0));
        EXPECT_TRUE(m.ram32_is(GM_SCROLL_Y + 12, 0));
        EXPECT_TRUE(m.ram16_is(GM_RASTER_PHASE, 0));
        EXPECT_TRUE(m.ram16_is(0x626000, 0x0800));
        for (uint32_t k = 0; k < 4; k++) {
            // A used row gets its pointer, a 0 word, the first word of the layer's data and then
            // 0xFFFF. For layer 1 those are 0x0F0320, 0, 11 and 0xFFFF. For an unused row only the
            // pointer has to be 0.
            const uint32_t row = GM_SCENE_LAYER_TABLE + 10 * k;
            if (k < c.layers) {
                EXPECT_TRUE(m.ram32_is(row, 0x0F0300 + 0x20 * k));
                EXPECT_TRUE(m.ram16_is(row + 4, 0));
                EXPECT_TRUE(m.ram16_is(row + 6, 10 + k));
                EXPECT_TRUE(m.ram16_is(row + 8, 0xFFFF));
            } else {
                EXPECT_TRUE(m.ram32_is(row, 0));
            }
        }
        // The colour block: 32 x 2 colours from after its count word into palette RAM 0x440800.
        EXPECT_TRUE(m.ram8_is(field_addr(copy_slot(0), DCOPY_ACTIVE), 0xFF));
        EXPECT_TRUE(m.ram16_is(field_addr(copy_slot(0), DCOPY_COUNT), 64));
        EXPECT_TRUE(m.ram32_is(field_addr(copy_slot(0), DCOPY_SOURCE), 0x0F0202));
        EXPECT_TRUE(m.ram32_is(field_addr(copy_slot(0), DCOPY_DEST), 0x440800));
        EXPECT_TRUE(m.ram16_is(0x614100, 0x0430));
        EXPECT_TRUE(m.ram16_is(0x614102, 0x0077));
        EXPECT_TRUE(m.changed_only({{0x612000, 0x6000},
                                    {GM_SCROLL_X + 4, 12},
                                    {GM_SCROLL_Y + 4, 12},
                                    {GM_SCENE_LAYER_PTR, 4},
                                    {GM_SCENE_LAYER_TABLE, 40},
                                    {GM_RASTER_PHASE, 2},
                                    {0x626000, 2},
                                    {copy_slot(0), DEFERRED_COPY_SIZE},
                                    {m.entry.a[7] - 256, 256}}));
    }
}

TEST(StageMapLoad, BufferPairAndPalettes) {
    // Only the lowest bit of the select word counts: 0xFFFE picks the first buffer pair like 0,
    // and 1 picks the second. A test for nonzero would go wrong on the middle value.
    for (uint32_t select : {0u, 0xFFFEu, 1u}) {
        SCOPED_TRACE(select);
        Machine m;
        m.rom_longs(0x00D1EC, {0x40F000, 0, 0x440100, 0, 0x40F800, 0, 0x440200, 0});
        constexpr uint32_t RECORD = 0x40E000, PACKED = 0x0F0000;
        // The map is reached through two pointers: the round data pointer leads to a record in
        // RAM, whose first long is the address of the packed data in ROM. A0 must end with that
        // second address.
        m.ram32(GM_ROUND_DATA_PTR, RECORD);
        m.ram32(RECORD, PACKED);
        m.ram16(GM_ROUNDS_MAP_SELECT, select);
        m.ram16(GM_MAP_DRAW_ROW, 2);
        m.ram16(GM_GAME_VARIANT, 1);
        // Draw row 2 and variant 1 together lead to offset 50 of the table. The three set numbers
        // are then read from columns eight bytes apart.
        const uint32_t row = 0x00257A + 48 + 2;
        m.rom8(row + 12, 3);
        m.rom8(row + 4, 1);
        m.rom8(row + 20, 7);
        // The low byte starts with its bits set so that the check for 0 further down proves that
        // the condition codes were cleared.
        m.regs.sr = 0x27FF;
        ASSERT_EQ(m.call(Zq_00D136_body, 0x00D136), 0);
        const bool second = select & 1;
        const uint32_t dest = second ? 0x440200 : 0x440100;
        EXPECT_EQ(m.regs.a[7], m.entry.a[7] - 2);
        EXPECT_TRUE(m.ram16_is(m.regs.a[7], 1));
        EXPECT_EQ(m.regs.sr & 0xFF, 0u);
        EXPECT_TRUE(m.reg(A1, second ? 0x40F800 : 0x40F000));
        EXPECT_TRUE(m.reg(A3, dest));
        EXPECT_TRUE(m.reg(A0, PACKED));
        EXPECT_EQ(m.regs.d[0] & 0xFFFF, second ? 16u : 0u);
        // The sets are queued in the order of offsets 12, 4 and 20, not in address order. Set 3 is
        // read from 0x0021FA + 192 = 0x0022BA; each set is 16 colours of four bytes, so the
        // destinations advance by 64.
        const uint32_t sets[] = {3, 1, 7};
        for (uint32_t k = 0; k < 3; k++) {
            EXPECT_TRUE(m.ram32_is(field_addr(copy_slot(k), DCOPY_SOURCE), 0x0021FA + 64 * sets[k]));
            EXPECT_TRUE(m.ram32_is(field_addr(copy_slot(k), DCOPY_DEST), dest + 64 * k));
            EXPECT_TRUE(m.ram16_is(field_addr(copy_slot(k), DCOPY_COUNT), 16));
        }
    }
    // The routine registered for the address must refuse the call, since the body leaves a word on
    // the stack and so cannot return in the ordinary way.
    Machine m;
    EXPECT_EQ(m.call(Zq_00D136, 0x00D136), -1);
}

} // namespace
