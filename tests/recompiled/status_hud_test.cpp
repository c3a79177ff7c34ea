// Status HUD: the play HUD's icons, lives numbers, frame sprite and cells, the hides, the status
// marker, the round counter, the HUD frame map and the panel records built, shown and hidden.
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/text_hud/gm_status_hud.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// ---- Play HUD --------------------------------------------------------------------------------------

constexpr uint32_t UNLIT = 0x0B0000, LIT = 0x0B1000;

// The tables hold a different value at each index, so the value that ends up in RAM tells which
// index was used.
void hud_roms(Machine& m) {
    m.rom_words(HUD_ROM_ICON_SPRITES, {0x1111, 0x2222});
    for (uint32_t i = 0; i < 4; i++) m.rom8(HUD_ROM_ICON_COLOURS + i, 0x40 + i);
    for (uint32_t v = 0; v < 10; v++) m.rom8(HUD_ROM_ITEM_ATTRIBUTES + v, 0x50 + v);
    for (uint32_t i = 0; i < 4; i++) m.rom8(HUD_ROM_FLAG_ATTRIBUTES + i, 0x60 + i);
    m.rom32(HUD_ROM_UNLIT, UNLIT), m.rom32(HUD_ROM_LIT, LIT);
    // Two images per flag, the clear one first: flag i with its bit set uses image 2 * i + 1.
    for (uint32_t i = 0; i < 6; i++) m.rom32(HUD_ROM_FLAG_IMAGES + 4 * i, 0x0C0000 + 0x100 * i);
}

// One call refreshes the whole play HUD: a player's icon and lives number, the frame sprite, three
// history cells, three flag cells and four mark cells. The list of changed ranges grows along with
// the checks.
TEST(PlayHud, IconsLivesFrameAndCells) {
    struct Case {
        const char* name;
        // A player's icon needs state 2 and at least one life. The number shown is the lives less
        // one, capped at 9: 3 shows 2, 1 shows 0 and 12 shows 9.
        uint32_t state[2], lives[2];
        int32_t base[2];
        uint32_t frame, flag_bits, mark3;
        bool icon[2];
        // Not looked at for a player whose icon is hidden.
        uint32_t shown_lives[2];
    };
    const Case cases[] = {
        {"both in play", {2, 2}, {3, 12}, {1, 2}, 0, 0x05, 0, {true, true}, {2, 9}},
        {"one life shows 0; player 2 out", {2, 1}, {1, 4}, {3, 0}, 1, 0x02, 1, {true, false}, {0, 0}},
        {"in play with no lives left: hidden", {2, 2}, {0, 10}, {0, 2}, 1, 0x07, 0, {false, true}, {0, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        hud_roms(m);
        m.ram8(GM_GAME_MODE, 2);
        for (uint32_t p = 0; p < 2; p++) {
            m.ram8(GM_PLAYER_STATE + p, c.state[p]);
            m.ram8(GM_PLAYER_LIVES + p, c.lives[p]);
            m.ram16(field_addr(gm_actor(GM_PLAYER_FIRST + p), ACT_CHARACTER_BASE),
                    static_cast<uint32_t>(c.base[p]));
            // Starts with the visible bit 0x04 and the two lowest bits set: a shown icon is
            // rewritten as 0x84, a hidden one keeps the rest and becomes 0x83.
            m.ram8(HUD_ICON_RECORDS + 32 * p, 0x87);
        }
        m.ram_bytes(GM_ITEM_VALUE_HISTORY, {0, 4, 9});
        m.ram8(GM_GAME_TICK_LOW, c.frame);
        m.ram8(HUD_FLAG_BITS, c.flag_bits);
        m.ram_bytes(HUD_MARKS, {1, 0, 2, c.mark3});
        // The last round writes A0 a second time instead of A7, because A7 is the stack pointer
        // and has to stay usable.
        for (int i = 0; i < 8; i++) m.regs.d[i] = 0x1000 * i, m.regs.a[i < 7 ? i : 0] = 0xA000 + i;
        // The upper half of D2 must come through the call, unlike its low word.
        m.regs.d[2] = 0x12340000;
        ASSERT_EQ(m.call(Zq_00D29C, 0x00D29C), 0);
        std::vector<ram_range_t> changed;
        for (uint32_t p = 0; p < 2; p++) {
            SCOPED_TRACE(p ? "player 2" : "player 1");
            const uint32_t rec = HUD_ICON_RECORDS + 32 * p;
            if (c.icon[p]) {
                EXPECT_TRUE(m.ram8_is(rec, 0x84));
                EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_SPRITE), p ? 0x2222 : 0x1111));
                EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_COLOUR), 0x40 + c.base[p]));
                EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_DEPTH), 0xF800));
                // The two numbers lie 102 bytes apart.
                EXPECT_TRUE(m.ram16_is(HUD_LIVES_SHOWN + 102 * p, c.shown_lives[p]));
                changed.push_back({rec, 20});
                changed.push_back({HUD_LIVES_SHOWN + 102 * p, 2});
            } else {
                EXPECT_TRUE(m.ram8_is(rec, 0x83)); // only the visible bit goes
                changed.push_back({rec, 1});
            }
        }
        EXPECT_TRUE(m.ram8_is(HUD_FRAME_RECORD, 0x84));
        EXPECT_TRUE(m.ram16_is(field_addr(HUD_FRAME_RECORD, SPR_SPRITE), 0x11D1));
        EXPECT_TRUE(m.ram16_is(field_addr(HUD_FRAME_RECORD, SPR_DEPTH), 30000));
        const uint32_t history[] = {0, 4, 9};
        for (uint32_t i = 0; i < 3; i++) {
            // A cell is 10 bytes with its image pointer first and its attribute in the last byte.
            // A history value of 0 is unlit, others are lit, and the value itself picks the
            // attribute.
            EXPECT_TRUE(m.ram32_is(HUD_CELLS + 10 * i, history[i] ? LIT : UNLIT));
            EXPECT_TRUE(m.ram8_is(HUD_CELLS + 10 * i + 9, 0x50 + history[i]));
        }
        for (uint32_t i = 0; i < 3; i++) {
            // Flag bits 0x05 give 1, 0, 1 for the three cells, and so the images 1, 2 and 5.
            const uint32_t bit = (c.flag_bits >> i) & 1;
            EXPECT_TRUE(m.ram32_is(HUD_CELLS + 10 * (3 + i), 0x0C0000 + 0x100 * (2 * i + bit)));
            // The attribute index joins the flag with the frame: a set flag in frame 1 uses entry
            // 1 + 2 = 3.
            EXPECT_TRUE(m.ram8_is(HUD_CELLS + 10 * (3 + i) + 9, 0x60 + bit + 2 * c.frame));
        }
        const uint32_t marks[] = {1, 0, 2, c.mark3};
        // Any nonzero mark lights its cell, so 2 counts as well as 1.
        for (uint32_t i = 0; i < 4; i++)
            EXPECT_TRUE(m.ram32_is(HUD_CELLS + 10 * (6 + i), marks[i] ? LIT : UNLIT));
        EXPECT_TRUE(m.reg(D0, c.mark3 ? 0 : 0xFFFF));
        EXPECT_TRUE(m.reg(D1, 2 * c.frame));
        // The index of the last flag cell is still in D2 when the routine returns.
        EXPECT_TRUE(m.reg(D2, 0x12340000 | (((c.flag_bits >> 2) & 1) + 2 * c.frame)));
        EXPECT_TRUE(m.reg(D4, 2));
        EXPECT_TRUE(m.reg(D7, 0xFFFF));
        EXPECT_TRUE(m.reg(A3, 0x404A48));
        EXPECT_TRUE(m.reg(A4, 0x405960));
        EXPECT_TRUE(m.reg(A6, 0x401428));
        EXPECT_TRUE(m.kept({D3, D5, D6, A0, A1, A2, A5}));
        EXPECT_TRUE(m.returned());
        changed.push_back({HUD_FRAME_RECORD, 20});
        for (uint32_t i = 0; i < 6; i++) changed.push_back({HUD_CELLS + 10 * i, 10});
        // The mark cells receive an image pointer but no attribute, hence 4 bytes in place of 10.
        for (uint32_t i = 6; i < 10; i++) changed.push_back({HUD_CELLS + 10 * i, 4});
        EXPECT_TRUE(m.changed_only(changed));
    }
    // Game mode 3 is not handled here and answers -1, where mode 2 draws.
    Machine attract;
    attract.ram8(GM_GAME_MODE, 3);
    EXPECT_EQ(attract.call(Zq_00D29C, 0x00D29C), -1);
}

// ---- Hides and the status marker -------------------------------------------------------------------

TEST(HudHides, OnlyTheVisibleBit) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry;
        std::vector<uint32_t> records;
    };
    const std::vector<Case> cases = {
        {"icons and frame", Zq_00D486, 0x00D486, {0x400EE8, 0x400F08, 0x401428}},
        {"records 41 and 42", Zq_01005E, 0x01005E, {0x401368, 0x401388}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // With every bit set beforehand, 0xFF must become 0xFB: bit 0x04 goes and the other seven
        // stay.
        for (uint32_t rec : c.records) m.ram8(rec, 0xFF);
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        std::vector<ram_range_t> changed;
        for (uint32_t rec : c.records) {
            EXPECT_TRUE(m.ram8_is(rec, 0xFB));
            changed.push_back({rec, 1});
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only(changed));
    }
}

// The setup fills the marker record. The hide clears its visible bit and reports through Z whether
// there was anything to hide.
TEST(StatusMarker, SetUpAndHide) {
    Machine m;
    ASSERT_EQ(m.call(Zq_00D244, 0x00D244), 0);
    EXPECT_TRUE(m.ram8_is(HUD_MARKER_RECORD, 0x84));
    EXPECT_TRUE(m.ram16_is(field_addr(HUD_MARKER_RECORD, SPR_X), 0));
    EXPECT_TRUE(m.ram16_is(field_addr(HUD_MARKER_RECORD, SPR_Y), 20));
    EXPECT_TRUE(m.ram16_is(field_addr(HUD_MARKER_RECORD, SPR_SPRITE), 0x10CB));
    EXPECT_TRUE(m.reg(A6, HUD_MARKER_RECORD));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.changed_only({{HUD_MARKER_RECORD, 20}}));

    struct Case {
        uint32_t flags;
        uint16_t sr;
        const char* cc;
    };
    // The starting flags are chosen against the answer. The first case enters with Z set and must
    // leave with it clear, and C, N, X and V must pass through as the 68000's BCLR leaves them.
    const Case cases[] = {
        {0x84, 0x2000 | CC_Z | CC_C, "zC"}, {0x84, 0x2000 | CC_N | CC_X, "XNz"}, {0x80, 0x2000 | CC_V, "ZV"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.flags) + " " + hex(c.sr));
        Machine h;
        h.ram8(HUD_MARKER_RECORD, c.flags);
        h.regs.sr = c.sr;
        ASSERT_EQ(h.call(Zq_00D294, 0x00D294), 0);
        EXPECT_TRUE(h.ram8_is(HUD_MARKER_RECORD, 0x80));
        EXPECT_TRUE(h.cc(c.cc)); // Z clear when it was visible; the other flags kept
        EXPECT_TRUE(h.returned());
        EXPECT_TRUE(h.changed_only({{HUD_MARKER_RECORD, 1}}));
    }
}

// ---- Round counter and the HUD frame map -----------------------------------------------------------

TEST(RoundCounter, NumberPlusOneUpTo99) {
    constexpr uint32_t IMAGE = 0x070000;
    struct Case {
        uint32_t round, shown;
    };
    // The round is stored from 0 and shown from 1. A stored 150 stops at 99, while 0xFFFF wraps to
    // 0 when 1 is added and so stays below the cap.
    const Case cases[] = {{0, 1}, {41, 42}, {98, 99}, {150, 99}, {0xFFFF, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.round);
        Machine m;
        uint32_t p = 1;
        // The powers of ten lie downward in ROM: 1 at the label, 10 four bytes below it, up to
        // 10^9. The product after the last store wraps and is not used.
        for (int i = 0; i < 10; i++, p *= 10) m.rom32(GM_ROM_POWERS_ONE - 4 * i, p);
        for (uint32_t d = 0; d < 10; d++) m.rom32(GM_DIGITS_ROUND + 4 * d, IMAGE + 0x10 * d);
        m.ram16(GM_ROUND_COUNTER, c.round);
        m.regs.d[0] = 0xABCD0000;
        ASSERT_EQ(m.call(Zq_00D272, 0x00D272), 0);
        // The number fills two cells of 10 bytes, tens first. For 42 the ones cell gets the image
        // at 0x20 and the tens cell the one at 0x40.
        EXPECT_TRUE(m.ram32_is(0x4052FE + 10, IMAGE + 0x10 * (c.shown % 10)));
        // Below 10 the tens cell gets the blank image, not a zero.
        EXPECT_TRUE(
            m.ram32_is(0x4052FE, c.shown >= 10 ? IMAGE + 0x10 * (c.shown / 10) : GM_BLANK_DIGIT_IMAGE));
        EXPECT_TRUE(m.reg(D0, 0xABCD0000 | c.shown));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only({{0x4052FE, 20}, {m.entry.a[7] - 0x60, 0x60}}));
    }
}

// The map's two words become two neighbouring cells of one row. A cell takes two words in RAM, 254
// + 0x400 = 0x4FE and then the word from the map.
TEST(HudFrameMap, DrawnIntoTheSecondPlayfield) {
    Machine m;
    m.rom_bytes(HUD_ROM_FRAME_MAP, {1, 0});
    m.rom_words(HUD_ROM_FRAME_MAP + 2, {0x0101, 0x0202});
    ASSERT_EQ(m.call(Zq_00D20C, 0x00D20C), 0);
    EXPECT_TRUE(m.ram16_is(0x613000, 254 + 0x400));
    EXPECT_TRUE(m.ram16_is(0x613002, 0x0101));
    EXPECT_TRUE(m.ram16_is(0x613004, 254 + 0x400));
    EXPECT_TRUE(m.ram16_is(0x613006, 0x0202));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.changed_only({{0x613000, 8}, {m.entry.a[7] - 0x40, 0x40}}));
}

// ---- Panel records ---------------------------------------------------------------------------------

TEST(PanelRecords, BuiltFromTheList) {
    Machine m;
    // A list entry is five words: x, y, sprite, colour and depth. Just the low byte of the colour
    // word is used, so 0xEE44 gives 0x44.
    m.rom_words(HUD_ROM_PANEL_LIST, {10, 20, 0x0300, 0xEE44, 0x0900});
    m.rom_words(HUD_ROM_PANEL_LIST + 10, {11, 21, 0x0301, 0xEE45, 0x0100});
    // The end mark stands where the next entry's x would be.
    m.rom16(HUD_ROM_PANEL_LIST + 20, 0xFFFF);
    // Building sets bit 0x80 and keeps the others: 0x05 becomes 0x85 and 0x7F becomes 0xFF.
    m.ram8(GM_PANEL_TABLE, 0x05), m.ram8(GM_PANEL_TABLE + 32, 0x7F);
    m.ram16(field_addr(GM_PANEL_TABLE, SPR_ATTR), 0x1234);
    ASSERT_EQ(m.call(Zq_00E8D0, 0x00E8D0), 0);
    EXPECT_TRUE(m.ram8_is(GM_PANEL_TABLE, 0x85));
    EXPECT_TRUE(m.ram8_is(GM_PANEL_TABLE + 32, 0xFF));
    EXPECT_TRUE(m.ram16_is(field_addr(GM_PANEL_TABLE, SPR_ATTR), 0));
    EXPECT_TRUE(m.ram16_is(field_addr(GM_PANEL_TABLE, SPR_X), 10));
    EXPECT_TRUE(m.ram16_is(field_addr(GM_PANEL_TABLE, SPR_Y), 20));
    EXPECT_TRUE(m.ram16_is(field_addr(GM_PANEL_TABLE, SPR_SPRITE), 0x0300));
    EXPECT_TRUE(m.ram8_is(field_addr(GM_PANEL_TABLE, SPR_COLOUR), 0x44));
    // The depth is stored less 0x0800, so 0x0900 becomes 0x0100. The second record goes below
    // zero: 0x0100 becomes 0xF900.
    EXPECT_TRUE(m.ram16_is(field_addr(GM_PANEL_TABLE, SPR_DEPTH), 0x0100));
    EXPECT_TRUE(m.ram16_is(GM_PANEL_TABLE + field_addr(32, SPR_DEPTH), 0xF900));
    EXPECT_TRUE(m.reg(D0, 0xFFFF));
    EXPECT_TRUE(m.reg(A0, GM_PANEL_TABLE + 64));
    // Two entries of 10 bytes and the end mark of 2 have been read.
    EXPECT_TRUE(m.reg(A1, HUD_ROM_PANEL_LIST + 22));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.changed_only({{GM_PANEL_TABLE, 20}, {GM_PANEL_TABLE + 32, 20}}));

    Machine endless;
    EXPECT_EQ(endless.call(Zq_00E8D0, 0x00E8D0), -1); // a list of zeros never ends
}

// Twelve records are ruled by two bytes, six bits from either, lowest bit first. Bits 6 and 7 have
// no record.
TEST(PanelRecords, ShownByBitsAndHidden) {
    struct Case {
        uint32_t bits[2];
        uint32_t d0_low, d2_low;
    };
    // In the first case 0x25 shows records 0, 2 and 5, and 0x81 shows record 6 while its bit 7 has
    // no effect.
    const Case cases[] = {{{0x25, 0x81}, 0x06, 0x00}, {{0xFF, 0x20}, 0x80, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.bits[0]) + " " + hex(c.bits[1]));
        Machine m;
        m.ram_bytes(HUD_PANEL_BITS, {c.bits[0], c.bits[1]});
        // Records alternate between visible and hidden, so setting and clearing both get
        // exercised. The thirteenth is a guard behind the last one.
        for (uint32_t i = 0; i < 13; i++) m.ram8(gm_panel_record(i), i % 2 ? 0xFF : 0xA0);
        m.regs.d[0] = 0x11223344, m.regs.d[2] = 0x55667788;
        ASSERT_EQ(m.call(Zq_00E93C, 0x00E93C), 0);
        std::vector<ram_range_t> changed;
        for (uint32_t i = 0; i < 12; i++) {
            const bool on = (c.bits[i / 6] >> (i % 6)) & 1;
            const uint32_t before = i % 2 ? 0xFF : 0xA0;
            EXPECT_TRUE(m.ram8_is(gm_panel_record(i), on ? before | 4 : before & ~4u)) << i;
            changed.push_back({gm_panel_record(i), 1});
        }
        EXPECT_TRUE(m.ram8_is(gm_panel_record(12), 0xA0));
        // The second byte comes back rotated right by six places: 0x81 becomes 0x06 and 0x20
        // becomes 0x80.
        EXPECT_TRUE(m.reg(D0, 0x11223300 | c.d0_low));
        // The low byte of D2 is the last record's bit spread over a byte, 0xFF for shown and 0x00
        // for hidden.
        EXPECT_TRUE(m.reg(D2, 0x55667700 | c.d2_low));
        EXPECT_TRUE(m.reg(D1, 0xFFFF));
        EXPECT_TRUE(m.reg(D3, 0xFFFF));
        EXPECT_TRUE(m.reg(A0, 0x408280));
        EXPECT_TRUE(m.reg(A1, 0x404CC8));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only(changed));
    }

    Machine m;
    // The hide takes no bits into account: twelve records go from 0x87 to 0x83, and the guard
    // keeps its value.
    for (uint32_t i = 0; i < 13; i++) m.ram8(gm_panel_record(i), 0x87);
    ASSERT_EQ(m.call(Zq_00E9DA, 0x00E9DA), 0);
    std::vector<ram_range_t> changed;
    for (uint32_t i = 0; i < 12; i++) {
        EXPECT_TRUE(m.ram8_is(gm_panel_record(i), 0x83));
        changed.push_back({gm_panel_record(i), 1});
    }
    EXPECT_TRUE(m.ram8_is(gm_panel_record(12), 0x87));
    EXPECT_TRUE(m.reg(D0, 0xFFFF));
    EXPECT_TRUE(m.reg(A0, 0x404CC8));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.changed_only(changed));
}

} // namespace
