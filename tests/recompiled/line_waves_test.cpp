// The line-RAM wave effects: the set-up through the line-RAM address service, and each line's word.
#include "recompiled/panels_displays/gm_line_waves.h"
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// The service's address for the section with the x word 0x10 (normal) or 0x20 (flipped), line base 0.
uint32_t section(bool flipped) {
    // The x word is doubled into a byte offset, so the normal section starts 0x20 bytes above the
    // 0x6400 offset and the flipped one 0x40 bytes below it.
    return flipped ? GM_LINE_ADDRESS_AREA + 0x6400 - 2 * 0x20 : GM_LINE_ADDRESS_AREA + 0x6400 + 2 * 0x10;
}
// Sine word k = 256 * k - 0x8000 (so the table is monotonic and signed).
int32_t sine(uint32_t k) {
    // The cast restores the sign of the masked word: k = 0 gives -0x8000, k = 0x80 gives 0 and k =
    // 0xFF gives 0x7F00.
    return static_cast<int16_t>((256 * k - 0x8000) & 0xFFFF);
}
// The high byte of the phase picks the sine word, the whole part of the 16.16 amplitude scales it,
// and the product's high word is shifted left by 6. Amplitude 1.0 at phase 0 gives 0xFFFF8000,
// then 0xFFFF, then 0xFFC0.
uint32_t value(uint32_t phase, uint32_t amplitude) {
    // The signed high word rounds the amplitude down, so 0x0000FFFF counts as 0 but 0xFFFF8000
    // (-0.5) counts as -1.
    const int32_t p = sine((phase & 0xFFFF) >> 8) * static_cast<int16_t>(amplitude >> 16);
    return ((static_cast<uint32_t>(p) >> 16) << 6) & 0xFFFF;
}
void wave_world(Machine& m, bool flipped) {
    for (uint32_t k = 0; k < 256; k++) m.rom16(GM_ROM_SINE + 2 * k, static_cast<uint32_t>(sine(k)));
    // The flipped x word lies two bytes before the normal one; section() relies on both values.
    m.rom_words(GM_ROM_FLIP_ROW_WORD - 2, {0x20, 0x10});
    m.rom16(GM_ROM_LINE_BASE_UNFLIPPED, 0);
    m.rom16(GM_ROM_LINE_BASE_FLIPPED, 0);
    m.ram16(GM_SCREEN_FLIP, flipped ? 0xFFFF : 0);
}

TEST(LineWaves, ValueOfALine) {
    struct Case {
        const char* name;
        uint32_t phase, amplitude, want;
    };
    // In the last row 3 * 0x7F00 is 0x17D00, whose high word 1 becomes 0x40. In the row before,
    // 2.5 counts as 2, and the product 0x2000 has an empty high word.
    const Case cases[] = {
        {"an amplitude below 1.0 gives 0", 0x0000, 0x0000FFFF, 0},
        {"1.0 at the most negative sine", 0x0000, 0x00010000, (0xFFFF8000u >> 16 << 6) & 0xFFFF},
        {"a small negative amplitude multiplies by -1", 0x0000, 0xFFFF8000, ((0x8000u) >> 16 << 6) & 0xFFFF},
        {"2.5 at sine 0x1000", 0x9000, 0x00028000, ((0x2000u) >> 16 << 6) & 0xFFFF},
        {"3.0 at sine 0x7F00", 0xFFFF, 0x00030000, ((3u * 0x7F00) >> 16 << 6) & 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        wave_world(m, false);
        EXPECT_EQ(wave_value(m.fm, c.phase, c.amplitude), c.want);
        // The test's own value() must meet the same wants, because the wave tests below use it to
        // predict each line.
        EXPECT_EQ(value(c.phase, c.amplitude), c.want);
    }
}

TEST(LineWaves, TwoWaves) {
    for (bool flipped : {false, true}) {
        for (bool first_call : {true, false}) {
            SCOPED_TRACE(flipped ? "flipped" : "normal");
            SCOPED_TRACE(first_call ? "first call: set-up and wave" : "a later call");
            Machine m;
            wave_world(m, flipped);
            const uint32_t r1 = wave_record(0), r2 = wave_record(1);
            // After the set-up both waves share one middle address: the first fills 128 words
            // downwards from it and the second 96 upwards, 224 lines together. A later call takes
            // the addresses from the records, so two unrelated ones show that each wave uses its
            // own.
            const uint32_t a1 = first_call ? section(flipped) + 256 : 0x62A000;
            const uint32_t a2 = first_call ? section(flipped) + 256 : 0x62B000;
            if (!first_call) {
                // A raster phase of 1 marks the set-up as done, so the seeded records must be used
                // as they are.
                m.ram16(GM_RASTER_PHASE, 1);
                Record(m, r1).w(0, 0x1000).w(2, 0x0300).w(4, 0x0400).l(6, 0x00020000).l(10, 0x2000).l(18, a1);
                Record(m, r2).w(0, 0x2000).w(2, 0x0100).w(4, 0x6C00).l(6, 0xFFFF0000).l(10, 0xA000).l(18, a2);
            }
            ASSERT_EQ(m.call(Zq_04A15C, 0x04A15C), 0);
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(m.ram16_is(GM_RASTER_PHASE, 1));
            EXPECT_TRUE(m.ram32_is(field_addr(r1, WAVE_ADDRESS), a1));
            EXPECT_TRUE(m.ram32_is(field_addr(r2, WAVE_ADDRESS), a2));
            // The stored phases advance by one step and by two.
            uint32_t ph1 = first_call ? 256 : 0x1300, ph2 = first_call ? 512 : 0x2200;
            EXPECT_TRUE(m.ram16_is(field_addr(r1, WAVE_PHASE), ph1));
            EXPECT_TRUE(m.ram16_is(field_addr(r2, WAVE_PHASE), ph2));
            uint32_t amp = first_call ? 0 : 0x00020000;
            const uint32_t step1 = first_call ? 4096 : 0x2000, line1 = first_call ? 1024 : 0x0400;
            for (uint32_t n = 0; n < 128; n++) {
                ASSERT_TRUE(m.ram16_is(a1 - 2 - 2 * n, value(ph1, amp))) << n;
                amp += step1;
                ph1 = (ph1 + line1) & 0xFFFF;
            }
            // The unsigned sum carries the amplitude through zero: 0xFFFF0000, 0xFFFFA000,
            // 0x00004000.
            amp = first_call ? 0 : 0xFFFF0000;
            for (uint32_t n = 0; n < 96; n++) {
                ASSERT_TRUE(m.ram16_is(a2 + 2 * n, value(ph2, amp))) << n;
                amp += 0xA000;
                ph2 = (ph2 + 0x6C00) & 0xFFFF;
            }
            EXPECT_EQ(m.regs.d[0] & 0xFFFF, ph2);
            EXPECT_TRUE(m.reg(D6, amp));
            EXPECT_TRUE(m.reg(A0, a2 + 192));
            // A 68000 DBRA loop ends with its counter word at -1.
            EXPECT_EQ(m.regs.d[1] & 0xFFFF, 0xFFFFu);
            EXPECT_TRUE(m.changed_only({{GM_RASTER_PHASE, 2},
                                        {GM_WAVE_TABLE, 44},
                                        {a1 - 256, 256},
                                        {a2, 192},
                                        {m.entry.a[7] - 64, 64}}));
            EXPECT_TRUE(m.port_writes().empty());
        }
    }
}

TEST(LineWaves, OneWave) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "normal");
        Machine m;
        wave_world(m, flipped);
        const uint32_t rec = wave_record(0);
        ASSERT_EQ(m.call(Zq_04B6F8, 0x04B6F8), 0);
        EXPECT_TRUE(m.returned());
        // The single wave starts at the section's own address and runs upwards through all 224
        // lines.
        const uint32_t a = section(flipped);
        EXPECT_TRUE(m.ram32_is(field_addr(rec, WAVE_ADDRESS), a));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, WAVE_LINE_STEP), 0xFEE0));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, WAVE_AMPLITUDE), 0xFFE00000));
        EXPECT_TRUE(m.ram16_is(GM_RASTER_PHASE, 1));
        // The frame's SR: the x word is positive and not zero.
        EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 4 - 8, 0x2000));
        // The amplitude starts at -32.0 and gains 0.75 a line, so after 224 lines it is 136.0, or
        // 0x00880000.
        uint32_t ph = 256, amp = 0xFFE00000;
        EXPECT_TRUE(m.ram16_is(field_addr(rec, WAVE_PHASE), ph));
        for (uint32_t n = 0; n < 224; n++) {
            ASSERT_TRUE(m.ram16_is(a + 2 * n, value(ph, amp))) << n;
            amp += 0xC000;
            // As a signed word 0xFEE0 is -0x120, so the phase steps backwards from line to line
            // and the mask keeps its wrap at 16 bits.
            ph = (ph + 0xFEE0) & 0xFFFF;
        }
        EXPECT_EQ(m.regs.d[0] & 0xFFFF, ph);
        EXPECT_TRUE(m.reg(D6, amp));
        EXPECT_TRUE(m.reg(A0, a + 448));
        EXPECT_TRUE(
            m.changed_only({{GM_RASTER_PHASE, 2}, {GM_WAVE_TABLE, 22}, {a, 448}, {m.entry.a[7] - 64, 64}}));
    }
}

} // namespace
