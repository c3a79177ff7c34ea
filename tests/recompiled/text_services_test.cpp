// Text services: the cursor, the clear of the text layer, the positioned output, the formatter in
// both output modes, svc_print and the status line.
#include "recompiled/text_hud/gm_text.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace recfix;

namespace {

// The register entry takes the column in D0 and the row in D1 and changes just their low words.
// Column 0x2345 is reduced to 5, and row 0x21 becomes the byte offset 0x21 * 0x80 = 0x1080. A
// column is two bytes wide, which gives the last 10 in the cursor address.
TEST(TextCursor, FromRegistersAndFromAServiceCall) {
    Machine m;
    m.regs.d[0] = 0x00012345, m.regs.d[1] = 0x00010021;
    ASSERT_EQ(m.call(Zq_0EE84E, 0x0EE84E), 0);
    EXPECT_TRUE(m.reg(D0, 0x00010005));
    EXPECT_TRUE(m.reg(D1, 0x00011080));
    EXPECT_TRUE(m.reg(A0, 0x61C000 + 0x1080 + 10));
    EXPECT_TRUE(m.ram32_is(GM_TEXT_CURSOR, 0x61C000 + 0x1080 + 10));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.changed_only({{GM_TEXT_CURSOR, 4}}));

    Machine s;
    s.regs.d[1] = 0x77777777;
    // The service takes the row first and the column second, the reverse of gm_text_cursor_at(70,
    // 27). D1 must survive here, although the register entry leaves the row offset in it.
    ASSERT_EQ(s.call_service(Zq_0EE83C, 0x0EE83C, {W(27), W(70)}), 0);
    EXPECT_TRUE(s.ram32_is(GM_TEXT_CURSOR, gm_text_cursor_at(70, 27)));
    EXPECT_TRUE(s.kept({D1}));
    EXPECT_TRUE(s.returned());
}

TEST(TextClear, WholeLayerAndHome) {
    Machine m;
    // The first and last longs of the layer must become 0 and the long right behind it must stay,
    // so a loop that runs one step short or long shows up here.
    m.ram32(GM_TEXT_LAYER, 0x11111111);
    m.ram32(GM_TEXT_LAYER_END - 4, 0x22222222);
    m.ram32(GM_TEXT_LAYER_END, 0x33333333); // character RAM follows and stays
    m.ram32(GM_TEXT_CURSOR, 0x61C100);
    for (int i = 1; i < 8; i++) m.regs.d[i] = 0x100 * i;
    m.regs.a[1] = 0xA1;
    ASSERT_EQ(m.call_service(Zq_0EEA46, 0x0EEA46), 0);
    EXPECT_TRUE(m.ram32_is(GM_TEXT_LAYER, 0));
    EXPECT_TRUE(m.ram32_is(GM_TEXT_LAYER_END - 4, 0));
    EXPECT_TRUE(m.ram32_is(GM_TEXT_LAYER_END, 0x33333333));
    EXPECT_TRUE(m.ram32_is(GM_TEXT_CURSOR, GM_TEXT_LAYER));
    // The low word of D0 ends at -1, as a 68000 dbra loop leaves its counter; D0 is therefore
    // missing from the kept registers below.
    EXPECT_EQ(m.regs.d[0] & 0xFFFF, 0xFFFFu);
    EXPECT_TRUE(m.reg(A0, GM_TEXT_LAYER));
    EXPECT_TRUE(m.kept({D1, D2, D3, D4, D5, D6, D7, A1}));
    // Eight kept registers of four bytes each match the 32 bytes written below the entry stack
    // pointer.
    EXPECT_TRUE(m.changed_only({{GM_TEXT_LAYER, 0x2000}, {GM_TEXT_CURSOR, 4}, {m.entry.a[7] - 32, 32}}));
}

TEST(TextPositioned, OriginLimitAndAttribute) {
    struct Case {
        const char* name;
        uint32_t max_len;
        const char* text;
        uint32_t written;
        // Includes the terminator when it is reached: 3 for "AB", but 2 for "ABCD" cut at two
        // characters, because the limit is tested before the next byte is fetched.
        uint32_t read; // bytes of the string read
    };
    const Case cases[] = {
        {"whole string", 10, "AB", 2, 3},
        {"cut at max_len - 1", 3, "ABCD", 2, 2},
        {"max_len 1 writes nothing", 1, "AB", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        constexpr uint32_t S = 0x0A0000;
        // The terminator is not stored, so the whole-string case depends on the ROM byte after 'B'
        // reading as 0.
        for (uint32_t i = 0; c.text[i]; i++) m.rom8(S + i, uint8_t(c.text[i]));
        m.ram16(GM_TEXT_ORIGIN_COL, 2);
        m.ram16(GM_TEXT_ORIGIN_ROW, 3);
        m.ram16(GM_TEXT_MAX_LEN, c.max_len);
        m.regs.d[1] = 0xD1, m.regs.a[1] = 0xA1;
        // The arguments are string, attribute, row and column. The origin is added to the
        // position: row 3 + 1 = 4, column 2 + 5 = 7. Attribute 0x81 ends up as 0x03 in the high
        // byte of each text word: moved left by one, with the top bit coming back as bit 0.
        ASSERT_EQ(m.call_service(Zq_0EE97E, 0x0EE97E, {L(S), W(0x81), W(1), W(5)}), 0);
        const uint32_t at = gm_text_cursor_at(7, 4);
        for (uint32_t i = 0; i < c.written; i++)
            EXPECT_TRUE(m.ram16_is(at + 2 * i, 0x0300 | uint8_t(c.text[i])));
        // The cursor is set to the start position even when the limit lets no character through.
        EXPECT_TRUE(m.ram32_is(GM_TEXT_CURSOR, at + 2 * c.written));
        EXPECT_TRUE(m.reg(A0, S + c.read));
        EXPECT_TRUE(m.kept({D1, A1}));
        EXPECT_TRUE(m.changed_only({{at, 2 * c.written}, {GM_TEXT_CURSOR, 4}, {m.entry.a[7] - 8, 8}}));
    }
}

// ---- The formatter ---------------------------------------------------------------------------------

constexpr uint32_t FORMAT = 0x0A1000, ARGS = 0x401000, OUT = 0x402000, FRAME = 0x41E000;

struct Printed {
    // 0 when the formatter finished, -1 when it bailed.
    int32_t rc;
    std::string text;
    uint32_t attr;
};

// Runs the formatter in byte mode over `format` with argument words and longs already at ARGS.
Printed format_bytes(Machine& m, const std::string& format) {
    m.rom_bytes(0x0EE766, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'});
    // The loop runs one past the size to store the terminator, so a second, shorter format on the
    // same machine does not run into the old one.
    for (size_t i = 0; i <= format.size(); i++)
        m.rom8(FORMAT + uint32_t(i), i < format.size() ? uint8_t(format[i]) : 0);
    m.regs.a[0] = FORMAT, m.regs.a[1] = ARGS, m.regs.a[2] = OUT, m.regs.a[6] = FRAME;
    m.ram8(FRAME + FMT_MODE, 0);
    Printed p{m.call(Zq_0EE4A4, 0x0EE4A4), "", m.peek8(GM_TEXT_ATTR)};
    // A2 ends just past the last byte written. Reading up to it, rather than to a 0, keeps zero
    // bytes that the formatter put into the text.
    for (uint32_t a = OUT; a < m.regs.a[2]; a++) p.text += char(m.peek8(a));
    p.attr = m.peek8(GM_TEXT_ATTR);
    return p;
}

TEST(Formatter, Conversions) {
    struct Case {
        const char* format;
        std::vector<uint32_t> words; // argument words at ARGS (a long is two words)
        const char* want;
        uint32_t args_used; // bytes of arguments taken
    };
    // Decimal precision includes the sign: -42 with %.5d gives "-0042", five characters. %x takes
    // a long, high word first, and its precision also cuts: 0x1234 with %4.2x keeps "34" and is
    // then padded to width 4. %c uses the low byte of its word, and an unknown letter such as %q
    // prints nothing and takes no argument.
    const Case cases[] = {
        {"%5d", {uint32_t(-42) & 0xFFFF}, "  -42", 2},
        {"%.5d", {uint32_t(-42) & 0xFFFF}, "-0042", 2},
        {"%d|%i", {0, 0x8000}, "0|-32768", 4},
        {"%u", {0xFFFF}, "65535", 2},
        {"%3u", {7}, "  7", 2},
        {"%4.2x", {0x0000, 0x1234}, "  34", 4},
        {"%x", {0, 0}, "0", 4},
        {"%.6x", {0x0000, 0x01AB}, "0001AB", 4},
        {"%x", {0xDEAD, 0xBEEF}, "DEADBEEF", 4},
        {"[%c]", {0x1241}, "[A]", 2},
        {"100%%", {}, "100%", 0},
        {"a%qb", {}, "ab", 0},
        {"%12d", {5}, "           5", 2}, // two width digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Machine m;
        for (size_t i = 0; i < c.words.size(); i++) m.ram16(ARGS + 2 * uint32_t(i), c.words[i]);
        const Printed p = format_bytes(m, c.format);
        ASSERT_EQ(p.rc, 0);
        EXPECT_EQ(p.text, c.want);
        EXPECT_TRUE(m.reg(A1, ARGS + c.args_used));
        EXPECT_TRUE(m.returned());
    }
}

TEST(Formatter, StringsAndAttributes) {
    Machine m;
    constexpr uint32_t S = 0x0A2000;
    m.rom_bytes(S, {'h', 'i', 0, 'X', 'Y'});
    m.ram32(ARGS, S), m.ram32(ARGS + 4, S), m.ram32(ARGS + 8, S);
    const Printed p = format_bytes(m, "%4s|%.4s|%s");
    ASSERT_EQ(p.rc, 0);
    // The precision counts characters even past the string's end.
    EXPECT_EQ(p.text, std::string("  hi|hi\0X|hi", 12));

    Machine attr;
    attr.ram16(ARGS, 0x85);
    // A number in the format replaces the argument: 3 is doubled to 6 and A1 does not move.
    // Without one, the word 0x85 is taken and doubled to 0x10A, of which the low byte 0x0A is
    // stored.
    Printed a = format_bytes(attr, "%3.C");
    EXPECT_EQ(a.attr, 6u);
    EXPECT_TRUE(attr.reg(A1, ARGS)); // no argument taken
    a = format_bytes(attr, "%C");
    EXPECT_EQ(a.attr, 0x0Au);
    EXPECT_TRUE(attr.reg(A1, ARGS + 2));
}

TEST(Formatter, AFormatWithoutItsEndBails) {
    Machine m;
    m.rom_bytes(0x0EE766, {'0'});
    for (uint32_t i = 0; i < 0x3000; i++) m.rom8(FORMAT + i, 'a');
    m.rom8(FORMAT + 0x2FFF, '%'); // a trailing %: the 0 after it is consumed and reading goes on
    m.regs.a[0] = FORMAT, m.regs.a[1] = ARGS, m.regs.a[2] = OUT, m.regs.a[6] = FRAME;
    EXPECT_EQ(m.call(Zq_0EE4A4, 0x0EE4A4), -1);
}

TEST(Formatter, PrintWritesTextWordsAtTheCursor) {
    Machine m;
    m.rom_bytes(0x0EE766, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    m.rom_bytes(FORMAT, {'%', 'C', 'S', '%', 'u', 0});
    m.ram32(GM_TEXT_CURSOR, 0x61C100);
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0 + i;
    for (int i = 0; i < 5; i++) m.regs.a[i] = 0xA0 + i;
    // The arguments follow the format pointer on the stack: 0x20 for %C, which prints nothing
    // itself, and 42 for %u. Three characters therefore move the cursor by 6 bytes.
    ASSERT_EQ(m.call_service(Zq_0EE478, 0x0EE478, {L(FORMAT), W(0x20), W(42)}), 0);
    EXPECT_TRUE(m.ram16_is(0x61C100, 0x4053)); // attribute 0x20 * 2, 'S'
    EXPECT_TRUE(m.ram16_is(0x61C102, 0x4034));
    EXPECT_TRUE(m.ram16_is(0x61C104, 0x4032));
    EXPECT_TRUE(m.ram32_is(GM_TEXT_CURSOR, 0x61C106));
    EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A6}));
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(
        m.changed_only({{0x61C100, 6}, {GM_TEXT_CURSOR, 4}, {GM_TEXT_ATTR, 1}, {m.entry.a[7] - 0x50, 0x50}}));
}

TEST(StatusLine, PrintedAtRow27) {
    Machine m;
    m.rom_bytes(0x0EE766, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    m.rom_bytes(FORMAT, {'%', 'u', '/', '%', 'u', '/', '%', 'x', 0});
    Record(m, GM_STATUS_LINE)
        .l(STATUS_FORMAT, FORMAT)
        .w(STATUS_WORD_A, 12)
        .w(STATUS_WORD_B, 7)
        .b(STATUS_BYTE, 9);
    // The format has no %C, so the stored attribute is used as it is and becomes the high byte of
    // each word, 0x0100.
    m.ram8(GM_TEXT_ATTR, 1);
    ASSERT_EQ(m.call(Zq_0EF3E2, 0x0EF3E2), 0);
    const char want[] = "12/7/9";
    const uint32_t at = gm_text_cursor_at(0, 27);
    for (uint32_t i = 0; i < 6; i++) EXPECT_TRUE(m.ram16_is(at + 2 * i, 0x0100 | uint8_t(want[i]))) << i;
    EXPECT_TRUE(m.ram32_is(GM_TEXT_CURSOR, at + 12));
    EXPECT_TRUE(m.returned());
}

} // namespace
