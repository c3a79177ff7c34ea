// The line-RAM zoom of playfield 4: centre, origin, the two offsets and the three line-RAM entries.
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

TEST(PlayfieldZoom, Cases) {
    struct Case {
        const char* name;
        uint32_t flip, param, sx, sy;
        bool special_same;
        uint32_t centre_x, centre_y; // preset (kept on the special stage)
        uint32_t x_word, y_word, x_zoom, y_zoom, line;
    };
    const Case cases[] = {
        // Origin x 43, y 33: x = ((43 * 0) >> 2) ^ 0x3F, y 0.
        {"zoom 0 unflipped", 0, 0x0000, 0, 0, false, 0, 0, 0x003F, 0, 0, 0x80, 0x3E},
        // m = 8: 43*8 >> 2 = 86 ^ 0x3F = 0x69; n = 0xFF: 33*255 >> 1 = 4207; y byte 1.
        {"both factors", 0, 0x08FF, 0, 0, false, 0, 0, 0x69, 4207, 8, 1, 0x3E},
        // Scroll 100, 50: origin x -57, y -17; m 4: (-228 as unsigned) >> 2 keeps the low word; n 2.
        {"negative origin", 0, 0x0402, 100, 50, false, 0, 0, ((0xFFFFFF1Cu >> 2) ^ 0x3F) & 0xFFFF,
         (0xFFFFFFDEu >> 1) & 0xFFFF, 4, 0x7F, 0x3E},
        // Flipped: centre (-299, -193), both offsets negated, line word 0x1C0.
        {"flipped", 0xFFFF, 0x0402, 0, 0, false, 0, 0,
         (0u - ((((0xFFFFFED5u * 4) >> 2) ^ 0x3F) & 0xFFFF)) & 0xFFFF,
         (0u - ((((0xFFFFFF3Eu) * 2) >> 1) & 0xFFFF)) & 0xFFFF, 4, 0x7F, 0x1C0},
        // The special stage keeps a centre set before (10, 20).
        {"special stage keeps its centre", 0, 0x0100, 0, 0, true, 10, 20, ((10u * 1) >> 2) ^ 0x3F, 0, 1, 0x80,
         0x3E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GM_SCREEN_FLIP, c.flip);
        m.ram16(GM_ZOOM_PARAM, c.param);
        m.ram16(0x400288, c.sx);
        m.ram16(0x40029C, c.sy);
        m.ram16(GM_STAGE_AREA, c.special_same ? 16 : 3);
        m.ram16(GM_STAGE_NUMBER, 2);
        m.ram16(GM_STAGE_NUMBER_PREV, 2);
        m.ram16(0x40ED64, c.centre_x);
        m.ram16(0x40ED66, c.centre_y);
        m.ram32(0x40ED58, 0xFFFFFFFF), m.ram32(GM_ZOOM_SCROLL_OFFSET, 0xFFFFFFFF);
        ASSERT_EQ(m.call(Zq_0B2E60, 0x0B2E60), 0);
        EXPECT_TRUE(m.ram32_is(0x40ED58, c.x_word << 16));
        EXPECT_TRUE(m.ram32_is(GM_ZOOM_SCROLL_OFFSET, c.y_word << 16));
        EXPECT_TRUE(m.ram8_is(0x628600 + c.line, c.x_zoom));
        EXPECT_TRUE(m.ram8_is(0x628201 + c.line, c.y_zoom));
        EXPECT_TRUE(m.ram16_is(0x62A600 + c.line, c.x_word));
        EXPECT_EQ(m.regs.d[0] & 0xFFFF, c.line);
        EXPECT_TRUE(m.reg(D1, c.y_zoom));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only(
            {{0x40ED58, 16}, {0x628600 + c.line, 1}, {0x628201 + c.line, 1}, {0x62A600 + c.line, 2}}));
    }
}

} // namespace
