// Drawing high-score entries into their display records: name letters with the cursor letter,
// area and stage sprites, the whole entry with its score digits, all six, and the name redraw.
#include "recompiled/hiscores/gm_hiscore.h"
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// The record's sprite cells are 10 bytes each and start at offset 2: the sprite is the long at the
// start of a cell and the colour is its last byte. A fully drawn entry ends at offset 272, and the
// tests place further records 0x200 apart.
constexpr uint32_t REC = 0x405000;

// Sprite tables whose entries name their index, so a wrong index shows in the cell.
void load_tables(Machine& m) {
    for (uint32_t x = 0; x < 64; x++) m.rom32(GM_HISCORE_LETTER_SPRITES + 4 * x, 0x1E000000 + x);
    // The low bytes of the three colour tables start at 0x00, 0x10 and 0x20, so a colour byte in a
    // cell tells both the table and the index it came from: 0x2B is index 11 of the sprite
    // colours.
    for (uint32_t c = 0; c < 16; c++) {
        m.rom32(GM_HISCORE_COLOUR_SPRITES + 4 * c, 0xC0000000 + c);
        m.rom16(GM_HISCORE_DIGIT_COLOURS + 2 * c, 0x0D00 + c);
        m.rom16(GM_HISCORE_NAME_COLOURS + 2 * c, 0x0A00 + 0x10 + c);
        m.rom16(GM_HISCORE_SPRITE_COLOURS + 2 * c, 0x0B00 + 0x20 + c);
    }
    // The tables lie end to end: 23 area rows, then 17 stage rows up to the name colours.
    for (uint32_t a = 0; a < 23; a++) {
        m.rom32(GM_HISCORE_AREA_SPRITES + 8 * a, 0xA1000000 + a);
        m.rom32(GM_HISCORE_AREA_SPRITES + 8 * a + 4, 0xA2000000 + a);
    }
    for (uint32_t a = 0; a < 17; a++) {
        m.rom32(GM_HISCORE_STAGE_SPRITES + 8 * a, 0x51000000 + a);
        m.rom32(GM_HISCORE_STAGE_SPRITES + 8 * a + 4, 0x52000000 + a);
    }
    for (uint32_t s = 0; s < 10; s++) m.rom32(GM_HISCORE_STAGE_WORD_SPRITES + 4 * s, 0x5E000000 + s);
    m.rom_bytes(GM_HISCORE_AREA_COLOURS, {0x61, 0x62, 0x63, 0x64});
    for (uint32_t d = 0; d < 10; d++) m.rom32(GM_HISCORE_DIGIT_SPRITES + 4 * d, 0xD1000000 + d);
    uint32_t p = 1;
    // The powers run backwards from the one: 10^9 lies 36 bytes below it and the zero that ends
    // the list lies just after it. The last multiplication of p wraps, but p is not used after
    // that.
    for (uint32_t i = 0; i < 10; i++, p *= 10) m.rom32(GM_ROM_POWERS_ONE - 4 * i, p);
    m.rom32(GM_ROM_POWERS_ONE + 4, 0);
}

TEST(HiscoreDrawing, NameLetters) {
    Machine m;
    load_tables(m);
    // Empty, entered letters, the first cursor code, the marks, and a code past them.
    const uint32_t name[8] = {0, 1, 31, 32, 34, 62, 63, 0};
    for (uint32_t i = 0; i < 8; i++) m.ram8(0x406000 + i, name[i]);
    m.rom16(GM_HISCORE_NAME_COLOURS - 2, 0x0A77); // colour index -1: the word before the table
    struct Case {
        uint32_t d1, colour;
    };
    // Index 3 takes the word 0x0A13 and so the colour 0x13. Index 0xFFFF must count as -1, which
    // reaches the word in front of the table and gives 0x77.
    for (const Case& c : {Case{3, 0x13}, Case{0xFFFF, 0x77}}) {
        SCOPED_TRACE("colour index " + hex(c.d1));
        // The registers are loaded again for each case because the call moves A2 past the eight
        // letters and runs the low word of D0 down to 0xFFFF.
        m.regs.a[0] = REC;
        m.regs.a[2] = 0x406000;
        m.regs.d[0] = 0x12340000;
        m.regs.d[1] = c.d1;
        ASSERT_EQ(m.call(Zq_0B67D0_draw, 0x0B67D0), 0);
        EXPECT_TRUE(m.returned());
        for (uint32_t i = 0; i < 8; i++) {
            const uint32_t cell = REC + 52 + 10 * i;
            // Codes from 32 up get the marker word 0xFFFF and the fixed colour 44, whatever the
            // colour index. Code 31 is still drawn as a plain letter.
            const bool cursor = name[i] > 31;
            EXPECT_TRUE(m.ram32_is(cell, 0x1E000000 + name[i]));
            EXPECT_TRUE(m.ram16_is(cell + 6, cursor ? 0xFFFF : 6));
            EXPECT_TRUE(m.ram8_is(cell + 9, cursor ? 44 : c.colour));
        }
        // Three more cells, beyond the score digits, take the name colour without a new sprite.
        // The last of these bytes is at offset 271, which is why A1 ends at 272.
        for (uint32_t off : {251u, 261u, 271u}) EXPECT_TRUE(m.ram8_is(REC + off, c.colour));
        EXPECT_TRUE(m.reg(D0, 0x1234FFFF));
        EXPECT_TRUE(m.reg(D2, 0x0A00 | c.colour));
        EXPECT_TRUE(m.reg(D5, 0x1E000000));
        EXPECT_TRUE(m.reg(A1, REC + 272));
        EXPECT_TRUE(m.reg(A2, 0x406008));
        EXPECT_TRUE(m.reg(A3, GM_HISCORE_LETTER_SPRITES));
        // Within a letter cell the bytes at offsets 4, 5 and 8 must stay as they were, so sprite,
        // marker word and colour are allowed as separate ranges.
        std::vector<ram_range_t> allowed;
        for (uint32_t i = 0; i < 8; i++) allowed.push_back({REC + 52 + 10 * i, 4});
        for (uint32_t i = 0; i < 8; i++) allowed.push_back({REC + 58 + 10 * i, 2});
        for (uint32_t i = 0; i < 8; i++) allowed.push_back({REC + 61 + 10 * i, 1});
        for (uint32_t off : {251u, 261u, 271u}) allowed.push_back({REC + off, 1});
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

TEST(HiscoreDrawing, AreaAndStage) {
    struct Case {
        const char* name;
        uint32_t area, stage, variant;
        uint32_t area_row, stage_row, colour;
    };
    // A set bit 15 in the area word means no area: both rows become 0 and the colour index is
    // variant + 2, kept to two bits. Variant 1 gives index 3 and 0x64; variant 3 gives 5, wrapped
    // to 1, and 0x62.
    const Case cases[] = {
        {"plain", 5, 3, 1, 5, 3, 0x62},
        {"area 17 keeps its stage", 17, 3, 0, 17, 3, 0x61},
        {"area 18 shows the next stage", 18, 3, 0, 18, 4, 0x61},
        {"no area: area 0, stage 0, colour two on", 0xFFFF, 7, 1, 0, 0, 0x64},
        {"no area with variant 3 wraps", 0x8000, 7, 3, 0, 0, 0x62},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        load_tables(m);
        // The variant is a byte per entry, picked by D6, which is 2 here.
        m.ram8(GM_HISCORE_VARIANT + 2, c.variant);
        m.regs.a[0] = REC;
        // The filled upper words show that area and stage are handled as words: only the low
        // halves of D3 and D4 may come back changed, holding the rows that were used.
        m.regs.d[3] = 0xAAAA0000 | c.area;
        m.regs.d[4] = 0xBBBB0000 | c.stage;
        m.regs.d[6] = 2;
        ASSERT_EQ(m.call(Zq_0B6830, 0x0B6830), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(REC + 2, 0xA1000000 + c.area_row));
        EXPECT_TRUE(m.ram32_is(REC + 12, 0xA2000000 + c.area_row));
        EXPECT_TRUE(m.ram32_is(REC + 22, 0x51000000 + c.stage_row));
        EXPECT_TRUE(m.ram32_is(REC + 32, 0x52000000 + c.stage_row));
        for (uint32_t off : {11u, 21u, 31u, 41u}) EXPECT_TRUE(m.ram8_is(REC + off, c.colour));
        EXPECT_TRUE(m.reg(D0, 0x52000000 + c.stage_row));
        EXPECT_TRUE(m.reg(D3, 0xAAAA0000 | c.area_row));
        EXPECT_TRUE(m.reg(D4, 0xBBBB0000 | c.stage_row));
        EXPECT_TRUE(m.reg(D5, c.colour));
        EXPECT_TRUE(m.reg(A1, REC + 32));
        // A cell's colour byte touches the sprite long of the next cell, so each middle range is 1
        // + 4 bytes.
        EXPECT_TRUE(
            m.changed_only({{REC + 2, 4}, {REC + 11, 5}, {REC + 21, 5}, {REC + 31, 5}, {REC + 41, 1}}));
    }
}

// Entry 1: score 40213, colour 0x1B (index 11), area 18 stage 2, stage word 12, a cursor letter.
void set_entry(Machine& m, uint32_t k) {
    m.ram32(GM_HISCORE_SCORE + 4 * k, 40213);
    m.ram8(GM_HISCORE_COLOUR + k, 0x1B);
    m.ram16(GM_HISCORE_AREA + 2 * k, 18);
    m.ram16(GM_HISCORE_AREA_STAGE + 2 * k, 2);
    m.ram16(GM_HISCORE_STAGE + 2 * k, 12);
    // The code 0x22 is 34, above the last plain letter, so the first cell gets the cursor colour
    // while the 3 after it gets the entry's own name colour.
    m.ram_bytes(GM_HISCORE_NAME + 8 * k, {0x22, 3, 0, 0, 0, 0, 0, 0});
    m.ram8(GM_HISCORE_VARIANT + k, 1);
}

void expect_entry_drawn(const Machine& m, uint32_t rec) {
    // Digits: ten cells, leading zeros blank, in the digit colour of index 11.
    const uint32_t digits[10] = {0, 0, 0, 0, 0, 4, 0, 2, 1, 3};
    // 40213 fills the last five of ten cells. The zero between 4 and 2 needs a real digit sprite;
    // only the zeros in front of the first digit are blank.
    for (uint32_t i = 0; i < 10; i++) {
        const uint32_t cell = rec + 132 + 10 * i;
        EXPECT_TRUE(m.ram32_is(cell, i < 5 ? GM_BLANK_DIGIT_IMAGE : 0xD1000000 + digits[i]));
        EXPECT_TRUE(m.ram8_is(cell + 9, 0x0B));
    }
    EXPECT_TRUE(m.ram32_is(rec + 232, 0x5E000009)); // stage words from 10 on show 9
    EXPECT_TRUE(m.ram8_is(rec + 241, 0x0B));
    EXPECT_TRUE(m.ram32_is(rec + 42, 0xC000000B));
    EXPECT_TRUE(m.ram8_is(rec + 51, 0x2B));
    // Row 0x12 is area 18, and the colour 0x62 checked below follows from variant 1.
    EXPECT_TRUE(m.ram32_is(rec + 2, 0xA1000012));
    EXPECT_TRUE(m.ram32_is(rec + 22, 0x51000003)); // area 18: stage + 1
    EXPECT_TRUE(m.ram8_is(rec + 11, 0x62));
    EXPECT_TRUE(m.ram32_is(rec + 52, 0x1E000022));
    EXPECT_TRUE(m.ram8_is(rec + 61, 44));
    EXPECT_TRUE(m.ram32_is(rec + 62, 0x1E000003));
    EXPECT_TRUE(m.ram8_is(rec + 71, 0x1B));
}

TEST(HiscoreDrawing, OneEntry) {
    Machine m;
    load_tables(m);
    set_entry(m, 1);
    m.regs.a[0] = REC;
    m.regs.d[6] = 0x00000001;
    ASSERT_EQ(m.call(Zq_0B66D8, 0x0B66D8), 0);
    EXPECT_TRUE(m.returned());
    expect_entry_drawn(m, REC);
    EXPECT_TRUE(m.reg(D1, 11));
    EXPECT_TRUE(m.reg(D5, 0x1E000000)); // the last name letter's sprite
    // The name of entry 1 starts 8 bytes into the table and the letter loop steps over its 8
    // letters.
    EXPECT_TRUE(m.reg(A2, GM_HISCORE_NAME + 16));
    EXPECT_TRUE(m.reg(A0, REC));
    EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0B670A)); // the last use of the subroutine slot
    EXPECT_TRUE(m.changed_only({{REC, 272}, {m.entry.a[7] - 64, 64}}));
}

TEST(HiscoreDrawing, DigitRoutineBailIsPassedOn) {
    Machine m;
    load_tables(m);
    set_entry(m, 0);
    m.rom32(GM_ROM_POWERS_ONE - 36, 0x80000000); // a power the digit routine refuses
    m.regs.a[0] = REC;
    m.regs.d[6] = 0;
    EXPECT_EQ(m.call(Zq_0B66D8, 0x0B66D8), -1);
    m.regs.d[6] = 0;
    // The routine for all entries finds each display record through this pointer table, so it must
    // be filled before the call. The -1 then has to come through one more level of calls.
    for (uint32_t n = 0; n < 6; n++) m.rom32(GM_HISCORE_RECORDS + 4 * n, REC + 0x200 * n);
    EXPECT_EQ(m.call(Zq_0B66C0, 0x0B66C0), -1);
}

TEST(HiscoreDrawing, AllSixAndTheNameRedraw) {
    Machine m;
    load_tables(m);
    for (uint32_t n = 0; n < 6; n++) {
        set_entry(m, n);
        m.ram8(GM_HISCORE_COLOUR + n, 0x1B);
        m.rom32(GM_HISCORE_RECORDS + 4 * n, REC + 0x200 * n);
    }
    // The upper words must survive, since the entry number in D6 and the countdown in D7 are
    // words: D6 ends at 6 and D7 at 0xFFFF.
    m.regs.d[6] = 0xABCD0000;
    m.regs.d[7] = 0xABCD0000;
    ASSERT_EQ(m.call(Zq_0B66C0, 0x0B66C0), 0);
    EXPECT_TRUE(m.returned());
    for (uint32_t n = 0; n < 6; n++) {
        SCOPED_TRACE("entry " + std::to_string(n));
        expect_entry_drawn(m, REC + 0x200 * n);
    }
    EXPECT_TRUE(m.reg(D6, 0xABCD0006));
    EXPECT_TRUE(m.reg(D7, 0xABCDFFFF));
    EXPECT_TRUE(m.reg(A0, REC + 0xA00));

    // The redraw masks the colour index with 7: index 11 takes the name colour of 3.
    m.ram8(GM_HISCORE_NAME + 24 + 1, 5);
    // D6 picks entry 3, whose second letter was just changed from 3 to 5, so a redraw that did
    // nothing would show.
    m.regs.d[6] = 3;
    ASSERT_EQ(m.call(Zq_0B62B0, 0x0B62B0), 0);
    EXPECT_TRUE(m.returned());
    const uint32_t rec = REC + 0x600;
    EXPECT_TRUE(m.ram32_is(rec + 62, 0x1E000005));
    // The full drawing gave this letter 0x1B from index 11; the redraw gives 0x13 because 11 AND 7
    // is 3.
    EXPECT_TRUE(m.ram8_is(rec + 71, 0x13));
    EXPECT_TRUE(m.ram8_is(rec + 61, 44));
    EXPECT_TRUE(m.reg(D0, 0xFFFF)); // the score's upper word 0, the letter step's low word
    EXPECT_TRUE(m.reg(D1, 3));
    EXPECT_TRUE(m.reg(A0, rec));
    EXPECT_TRUE(m.reg(A2, GM_HISCORE_NAME + 32));
    std::vector<ram_range_t> allowed;
    // Area, stage, score and stage word cells are left out of the allowed ranges, so a redraw that
    // touched them would fail. The 21 bytes from offset 251 span the three extra colour bytes.
    for (uint32_t i = 0; i < 8; i++) allowed.push_back({rec + 52 + 10 * i, 10});
    allowed.push_back({rec + 251, 21});
    allowed.push_back({m.entry.a[7] - 8, 8});
    EXPECT_TRUE(m.changed_only(allowed));
}

} // namespace
