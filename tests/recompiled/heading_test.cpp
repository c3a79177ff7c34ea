// Headings: the direction and distance from one point to another, and the velocity of a
// direction and a speed.
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// The three tables lie end to end: 32 thresholds, eight octant rows of a base direction and a
// flag, and 33 distance factors. A step count n from 0 to 32 picks the factor 100 + n, so the
// expected distance also shows which n was found.
void heading_tables(Machine& m) {
    // For 20 pixels against 100 the ratio is 51 in 256ths, which passes the sixth threshold, 44,
    // but not the seventh, 52. That gives n = 6, as the shallow case expects.
    for (uint32_t n = 1; n <= 32; n++) m.rom16(0x0BDC9A + 2 * n, 8 * n - 4);
    for (uint32_t o = 0; o < 8; o++) m.rom_words(0x0BDCDC + 4 * o, {32 * o, o & 1});
    for (uint32_t n = 0; n <= 32; n++) m.rom16(0x0BDCFC + 2 * n, 100 + n);
}

constexpr uint32_t PX = 1 << 16; // one pixel in 16.16

TEST(Heading, DirectionAndDistance) {
    struct Case {
        const char* name;
        uint32_t px, py, qx, qy;
        uint32_t direction, distance;
    };
    // Each distance is the larger difference in whole pixels times its factor, shifted left by 4,
    // so half a pixel counts as 0.
    const Case cases[] = {
        {"P equal to Q", 5 * PX, 7 * PX, 5 * PX, 7 * PX, 128 + 32, 0},
        {"dx exactly 0", 0, 10 * PX, 0, 0, 128, (10 * 100) << 4},
        {"equal differences take the steep octant", 0, 3 * PX, 3 * PX, 0, 192 + 32, (3 * 132) << 4},
        {"shallow, dy negative", 100 * PX, 0, 0, 20 * PX, 32 - 6, (100 * 106) << 4},
        {"under a pixel gives distance 0", PX / 2, PX / 4, 0, 0, 16, 0},
        {"a smaller difference of 256 pixels loses its high bits", 256 * PX, 512 * PX, 0, 0, 128,
         (512 * 100) << 4},
        {"the differences wrap at 32 bits", 0x7FFF0000, 0, 0x80000000, 0, 64, 100 << 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        heading_tables(m);
        for (int i = 0; i < 5; i++) m.regs.d[i] = 0xD0 + i;
        for (int i = 0; i < 3; i++) m.regs.a[i] = 0xA0 + i;
        // The list runs from the lowest stack address up. The first two items are result slots,
        // filled beforehand so that a missing write shows even when the distance is 0.
        ASSERT_EQ(m.call(Zq_0BDC16, 0x0BDC16, {L(0xEEEEEEEE), W(0x00FF), L(c.qy), L(c.qx), L(c.py), L(c.px)}),
                  0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] + 4, c.distance));
        EXPECT_TRUE(m.ram8_is(m.entry.a[7] + 8, c.direction));
        EXPECT_TRUE(m.ram8_is(m.entry.a[7] + 9, 0xFF)); // the low byte of the word slot stays
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, A0, A1, A2}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, A0, A1, A2}));
        // Eight saved registers of four bytes lie below the stack pointer; above the return
        // address come the distance long and the direction byte.
        EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 32, 32}, {m.entry.a[7] + 4, 5}}));
    }
}

TEST(Heading, VelocityFromDirectionAndSpeed) {
    struct Case {
        const char* name;
        uint32_t direction, speed;
        uint32_t entry;
        uint32_t fx, fy, vx, vy;
    };
    // The factor pair lies 8 bytes lower for each step of direction, and each velocity is factor *
    // speed * 4, cut to 32 bits. With the speed 0x8000 taken as signed, the last vy would be
    // negative instead of 0x60000.
    const Case cases[] = {
        {"direction 0 is the last pair", 0, 3, 0x0BE572, 0x100, 0xFFFFFF00, 0xC00, 0xFFFFF400},
        {"direction 64", 64, 2, 0x0BE572 - 512, 0x20, 0x40, 0x100, 0x200},
        {"a direction above 255 keeps stepping down", 300, 1, 0x0BE572 - 2400, 7, 9, 28, 36},
        {"the speed is unsigned and the products wrap", 1, 0x8000, 0x0BE56A, 0x10000, 3, 0, 0x60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom_longs(c.entry, {c.fx, c.fy});
        for (int i = 0; i < 4; i++) m.regs.d[i] = 0xD0 + i;
        ASSERT_EQ(m.call(Zq_0BDD3E, 0x0BDD3E, {L(0x11111111), L(0x22222222), W(c.speed), W(c.direction)}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] + 8, c.vx));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] + 4, c.vy));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3}));
        EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 16, 16}, {m.entry.a[7] + 4, 8}}));
    }
}

} // namespace
