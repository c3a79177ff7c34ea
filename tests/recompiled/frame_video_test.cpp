// The per-frame video routine: the watchdog kick and the scroll registers of the normal and the
// flipped picture, with the zoom offset on layer 4 during play.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq_routines.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// These tests run the routine at 0x0ED740 on a simulated machine and compare the bytes it sends to
// the ports, in order, with expected lists. The scroll positions go into RAM through scrolls, and
// the expected register words are split into bytes by words. The first two tests then set the
// flip, mode or switch variables before the call, while the third enters through call_wrapped.
// With both switches clear, the watchdog word must come first, followed by ten register words.
constexpr uint32_t ENTRY = 0x0ED740;

// The word writes expected at the video control registers, as bytes in bus order.
std::vector<port_write_t> words(std::initializer_list<std::pair<uint32_t, uint32_t>> w) {
    std::vector<port_write_t> out;
    for (auto [a, v] : w) {
        // High byte at the given address, low byte one above: {0x660018, 0x002E} becomes 0x00 at
        // 0x660018 and 0x2E at 0x660019. Value bits above 15 are dropped.
        out.push_back({a, static_cast<uint8_t>(v >> 8)});
        out.push_back({a + 1, static_cast<uint8_t>(v)});
    }
    return out;
}

// Positions are 16.16 fixed point. The values include negative positions, fractions and bits that
// fall out of a 16-bit register.
void scrolls(Machine& m) {
    m.ram_longs(GM_SCROLL_X, {0x00280000, 0x00010000, 0xFFFF0000, 0x12345678, 0x00050000});
    m.ram_longs(GM_SCROLL_Y, {0x00800000, 0x00000000, 0x80000000, 0x00010000, 0xFFFE8000});
    m.ram16(GM_ZOOM_SCROLL_OFFSET, 0x0123);
}

} // namespace

TEST(FrameVideo, ScrollRegisters) {
    struct Case {
        const char* name;
        // The offset 0x0123 is added in mode 2 and not in modes 0 or 1. It is not negated for the
        // flipped picture: 0x8F00 + 0x0123 = 0x9023.
        uint32_t flip, mode;
        std::vector<port_write_t> scroll; // after the watchdog word
        uint32_t d0;
    };
    // For layers 1 to 4, x is the long shifted right by 10 plus 0xF600, 0xF700, 0xF800 or 0xF900,
    // cut to 16 bits: 0x00280000 gives 0x0A00 + 0xF600 = 0. y is shifted by 9 and added to 0xFF80:
    // 0x00800000 gives 0x3F80. Flipping negates the long before the shift, with x bases from
    // 0xA600 and y base 0x8F80, so the fraction of 0x12345678 rounds down: 0xA900 - 0x8D16 =
    // 0x1BEA.
    const Case cases[] = {
        {"normal picture", 0, 0,
         words({{0x660018, 0x002E},
                {0x66001A, 0x001D},
                {0x660000, 0x0000},
                {0x660008, 0x3F80},
                {0x660002, 0xF740},
                {0x66000A, 0xFF80},
                {0x660004, 0xF7C0},
                {0x66000C, 0xFF80},
                {0x660006, 0x8615},
                {0x66000E, 0x0000}}),
         0x00000000},
        {"normal picture in play adds the zoom offset to layer 4's y", 0, 2,
         words({{0x660018, 0x002E},
                {0x66001A, 0x001D},
                {0x660000, 0x0000},
                {0x660008, 0x3F80},
                {0x660002, 0xF740},
                {0x66000A, 0xFF80},
                {0x660004, 0xF7C0},
                {0x66000C, 0xFF80},
                {0x660006, 0x8615},
                {0x66000E, 0x0123}}),
         0x00000123},
        {"flipped picture", 0xFFFF, 1,
         words({{0x660018, 0x00A3},
                {0x66001A, 0x00FF},
                {0x660000, 0x9C00},
                {0x660008, 0x4F80},
                {0x660002, 0xA6C0},
                {0x66000A, 0x8F80},
                {0x660004, 0xA840},
                {0x66000C, 0x8F80},
                {0x660006, 0x1BEA},
                {0x66000E, 0x8F00}}),
         0xFFFF8F00},
        {"flipped picture in play", 0xFFFF, 2,
         words({{0x660018, 0x00A3},
                {0x66001A, 0x00FF},
                {0x660000, 0x9C00},
                {0x660008, 0x4F80},
                {0x660002, 0xA6C0},
                {0x66000A, 0x8F80},
                {0x660004, 0xA840},
                {0x66000C, 0x8F80},
                {0x660006, 0x1BEA},
                {0x66000E, 0x9023}}),
         0xFFFF9023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        scrolls(m);
        m.ram16(GM_SCREEN_FLIP, c.flip);
        m.ram8(GM_GAME_MODE, c.mode);
        m.regs.d[0] = 0xDEADBEEF;
        ASSERT_EQ(m.call(Zq_0ED740, ENTRY), 0);
        EXPECT_TRUE(m.returned());
        std::vector<port_write_t> want = words({{GM_WATCHDOG_PORT, 0}});
        want.insert(want.end(), c.scroll.begin(), c.scroll.end());
        EXPECT_EQ(m.port_writes(), want);
        // The low half of D0 is the last word written, layer 4's y.
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(m.kept({D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m.changed_only({}));
    }
}

TEST(FrameVideo, SwitchesLeaveOutTheirWrites) {
    struct Case {
        const char* name;
        // Different nonzero bytes are used, 1 and 0x80 here, so a test of a single bit would not
        // pass.
        uint32_t watchdog_off, video_off;
        size_t writes; // bytes written at the ports
        uint32_t first;
    };
    const Case cases[] = {
        {"watchdog off: the scroll registers only", 1, 0, 20, 0x660018},
        {"video updates off: the watchdog only, D0 kept", 0, 0xFF, 2, GM_WATCHDOG_PORT},
        {"both off: nothing", 0x80, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        scrolls(m);
        m.ram8(GM_WATCHDOG_OFF, c.watchdog_off);
        m.ram8(GM_VIDEO_UPDATE_OFF, c.video_off);
        m.regs.d[0] = 0xDEADBEEF;
        ASSERT_EQ(m.call(Zq_0ED740, ENTRY), 0);
        EXPECT_TRUE(m.returned());
        ASSERT_EQ(m.port_writes().size(), c.writes);
        // With no writes the list is empty and has no element 0 to read.
        if (c.writes) {
            EXPECT_EQ(m.port_writes()[0].address, c.first);
        }
        // D0 is a work register of the scroll part, so skipping that part must leave the caller's
        // value.
        if (c.video_off) {
            EXPECT_TRUE(m.reg(D0, 0xDEADBEEF));
        }
        EXPECT_TRUE(m.changed_only({}));
    }
}

// Through the table row, as the hook calls it: the routine pops its own return address.
TEST(FrameVideo, ThroughTheTableRow) {
    Machine m;
    m.ram_longs(GM_SCROLL_X, {0x00280000});
    ASSERT_EQ(m.call_wrapped(ENTRY), 0);
    EXPECT_TRUE(m.returned());
    // One watchdog word and ten register words make 11 words, or 22 bytes.
    EXPECT_EQ(m.port_writes().size(), 22u);
    EXPECT_EQ(m.board->vctrl[0] >> 16, 0u); // the layer-1 x register of 0x00280000 is 0
}
