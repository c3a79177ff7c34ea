// The input channel records: sampling through the record's rotations, pressed and released bits,
// the two auto-repeat groups, input_misc and the refresh of all four records.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq_routines.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

constexpr uint32_t REC = GM_INPUT_CHANNEL + INPUT_CHANNEL_SIZE; // record 1
// The direction and button bytes come from RAM, as the attract demo feeds them.
constexpr uint32_t DIR_BYTE = 0x40F010;
constexpr uint32_t BUTTON_BYTE = 0x40F011;

struct channel_t {
    uint32_t dir_rotate = 0, button_rotate = 0, start_rotate = 0, first_delay = 3, interval = 2;
};

void channel(Machine& m, const channel_t& c) {
    Record(m, REC)
        .b(INCH_DIR_ROTATE, c.dir_rotate)
        .b(INCH_BUTTON_ROTATE, c.button_rotate)
        .b(INCH_FIRST_DELAY, c.first_delay)
        .b(INCH_INTERVAL, c.interval)
        .b(INCH_START_ROTATE, c.start_rotate)
        .l(INCH_DIR_PORT, DIR_BYTE)
        .l(INCH_BUTTON_PORT, BUTTON_BYTE);
}

// One update with the given active-low port bytes; the start port is the high byte of the board's
// button word.
int32_t update(Machine& m, uint32_t dir_byte, uint32_t button_byte, uint32_t start_byte = 0xFF) {
    m.ram8(DIR_BYTE, dir_byte);
    m.ram8(BUTTON_BYTE, button_byte);
    m.board->input_buttons = static_cast<uint16_t>(start_byte << 8 | 0xFF);
    m.regs.a[0] = REC;
    m.regs.a[7] = STACK_TOP;
    return m.call(Zq_0EDC68, 0x0EDC68);
}

} // namespace

// The record's rotations bring each port's bits into place; a count from the record byte is
// reduced as ROR.B reduces a register count (modulo 64, then a rotation of 8 is none).
TEST(InputChannel, SamplingThroughRotations) {
    struct Case {
        const char* name;
        channel_t c;
        uint32_t dir_byte, button_byte, start_byte;
        uint32_t now;
    };
    const Case cases[] = {
        {"no rotation, active low", {}, 0xFA, 0xFE, 0xFE, 0x95},
        {"directions from the high nibble", {4, 0, 0}, 0xAF, 0xFF, 0xFF, 0x05},
        {"only three buttons are taken", {0, 0, 0}, 0xFF, 0xF0, 0xFF, 0x70},
        {"buttons from bits 5-7, start from bit 3", {0, 5, 3}, 0xFF, 0x5F, 0xF7, 0xD0},
        {"a count of 12 rotates as 4", {12, 0, 0}, 0xAF, 0xFF, 0xFF, 0x05},
        {"a count of 68 rotates as 4", {68, 0, 0}, 0xAF, 0xFF, 0xFF, 0x05},
        {"a count of 64 rotates nothing", {64, 0, 0}, 0xAF, 0xFF, 0xFF, 0x00},
        {"a count of 0xFF rotates as 7", {0, 0, 0xFF}, 0xFF, 0xFF, 0x7F, 0x80},
        {"a count of 0xF9 rotates as 1", {0, 0, 0xF9}, 0xFF, 0xFF, 0xFD, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        channel(m, c.c);
        m.ram8(field_addr(REC, INCH_NOW), 0);
        m.regs.sr = 0x201F;
        ASSERT_EQ(update(m, c.dir_byte, c.button_byte, c.start_byte), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(REC, INCH_NOW), c.now));
        EXPECT_TRUE(m.ram8_is(field_addr(REC, INCH_PRESSED), c.now));
        EXPECT_TRUE(m.ram8_is(field_addr(REC, INCH_REPEAT), c.now));
        EXPECT_TRUE(m.reg(A1, DIR_BYTE));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D7, A0, A2}));
        EXPECT_EQ(m.regs.sr, 0x201F);
        EXPECT_TRUE(m.changed_only({{REC, 5}, {field_addr(REC, INCH_DIR_COUNTER), 2}}));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

TEST(InputChannel, PressedAndReleased) {
    Machine m;
    channel(m, {});
    Record(m, REC).b(INCH_NOW, 0x13).b(INCH_DIR_COUNTER, 9).b(INCH_BUTTON_COUNTER, 9);
    ASSERT_EQ(update(m, 0xF9, 0xFC), 0); // now: directions 0110, buttons 1 and 2
    EXPECT_TRUE(m.ram8_is(field_addr(REC, INCH_NOW), 0x36));
    EXPECT_TRUE(m.ram8_is(field_addr(REC, INCH_PREVIOUS), 0x13));
    EXPECT_TRUE(m.ram8_is(field_addr(REC, INCH_PRESSED), 0x24));
    EXPECT_TRUE(m.ram8_is(field_addr(REC, INCH_RELEASED), 0x01));
    EXPECT_TRUE(m.ram8_is(field_addr(REC, INCH_REPEAT), 0x24));
    // Both groups changed: both counters take the first delay.
    EXPECT_TRUE(m.ram8_is(field_addr(REC, INCH_DIR_COUNTER), 3));
    EXPECT_TRUE(m.ram8_is(field_addr(REC, INCH_BUTTON_COUNTER), 3));
}

// Frame by frame: the repeat bits of held inputs. Each step gives the port bytes and the repeat byte
// expected after the update.
TEST(InputChannel, AutoRepeat) {
    struct Step {
        uint32_t dir_byte, button_byte, start_byte, repeat;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a held direction: at the press, after the delay, then every interval",
         {{0xFE, 0xFF, 0xFF, 0x01},
          {0xFE, 0xFF, 0xFF, 0},
          {0xFE, 0xFF, 0xFF, 0},
          {0xFE, 0xFF, 0xFF, 0x01},
          {0xFE, 0xFF, 0xFF, 0},
          {0xFE, 0xFF, 0xFF, 0x01},
          {0xFE, 0xFF, 0xFF, 0},
          {0xFE, 0xFF, 0xFF, 0x01}}},
        {"a second button restarts the button delay only",
         {{0xFE, 0xFE, 0xFF, 0x11},
          {0xFE, 0xFE, 0xFF, 0},
          {0xFE, 0xFC, 0xFF, 0x20},
          {0xFE, 0xFC, 0xFF, 0x01},
          {0xFE, 0xFC, 0xFF, 0},
          {0xFE, 0xFC, 0xFF, 0x31},
          {0xFE, 0xFC, 0xFF, 0}}},
        {"releasing a direction restarts the direction delay only",
         {{0xFC, 0xFE, 0xFF, 0x13},
          {0xFC, 0xFE, 0xFF, 0},
          {0xFE, 0xFE, 0xFF, 0},
          {0xFE, 0xFE, 0xFF, 0x10},
          {0xFE, 0xFE, 0xFF, 0},
          {0xFE, 0xFE, 0xFF, 0x11}}},
        {"start and the buttons share one counter",
         {{0xFF, 0xFE, 0xFF, 0x10},
          {0xFF, 0xFE, 0xFF, 0},
          {0xFF, 0xFE, 0xFE, 0x80},
          {0xFF, 0xFE, 0xFE, 0},
          {0xFF, 0xFE, 0xFE, 0},
          {0xFF, 0xFE, 0xFE, 0x90}}},
        {"nothing held still counts: the tick repeats no bits",
         {{0xFF, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        channel(m, {});
        Record(m, REC).b(INCH_DIR_COUNTER, 3).b(INCH_BUTTON_COUNTER, 3);
        int frame = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(frame++);
            ASSERT_EQ(update(m, s.dir_byte, s.button_byte, s.start_byte), 0);
            EXPECT_TRUE(m.ram8_is(field_addr(REC, INCH_REPEAT), s.repeat));
        }
    }
}

// A counter found at 0 passes to 255 on an unchanged frame: the game's own slow path, kept.
TEST(InputChannel, CounterAtZeroWrapsRound) {
    Machine m;
    channel(m, {});
    Record(m, REC).b(INCH_NOW, 0x01).b(INCH_DIR_COUNTER, 0).b(INCH_BUTTON_COUNTER, 1);
    ASSERT_EQ(update(m, 0xFE, 0xFF), 0);
    EXPECT_TRUE(m.ram8_is(field_addr(REC, INCH_DIR_COUNTER), 0xFF));
    EXPECT_TRUE(m.ram8_is(field_addr(REC, INCH_BUTTON_COUNTER), 2)); // reached 0: reloaded with the interval
    EXPECT_TRUE(m.ram8_is(field_addr(REC, INCH_REPEAT), 0));
}

TEST(InputChannel, MiscPort) {
    struct Case {
        const char* name;
        uint32_t coins, misc;
    };
    // Bit 3 of the status byte is held high on this board, so bit 1 always passes here.
    const Case cases[] = {
        {"bit 1 clear", 0x30, 0x3D}, {"bit 1 set passes", 0x32, 0x3F}, {"all high", 0xFE, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.board->input_coins = static_cast<uint8_t>(c.coins);
        ASSERT_EQ(m.call(Zq_0EDD46, 0x0EDD46), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_INPUT_MISC, c.misc));
        EXPECT_TRUE(m.kept({D0, D1, A0, A1}));
        EXPECT_TRUE(m.changed_only({{GM_INPUT_MISC, 1}}));
    }
}

TEST(InputChannel, RefreshOfAllRecords) {
    Machine m;
    // Records on the real ports: directions from the joystick byte, buttons from the button byte.
    for (uint32_t n = 0; n < INPUT_CHANNEL_COUNT; n++)
        Record(m, GM_INPUT_CHANNEL + INPUT_CHANNEL_SIZE * n)
            .b(INCH_NOW, 0x0F)
            .b(INCH_DIR_ROTATE, n)
            .b(INCH_BUTTON_ROTATE, 4)
            .b(INCH_START_ROTATE, n)
            .b(INCH_FIRST_DELAY, 5)
            .l(INCH_DIR_PORT, 0x4A0007)
            .l(INCH_BUTTON_PORT, 0x4A0003);
    m.board->input_joy = 0xF0;       // directions 0-3 held
    m.board->input_buttons = 0xFDEF; // button 1 (bit 4) and the start of record 1 (bit 1)
    m.board->input_coins = 0x30;
    ASSERT_EQ(m.call(Zq_0EDC4A, 0x0EDC4A), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram8_is(GM_INPUT_MISC, 0x3D));
    const uint32_t now[] = {0x1F, 0x97, 0x13, 0x11};
    for (uint32_t n = 0; n < INPUT_CHANNEL_COUNT; n++) {
        SCOPED_TRACE(n);
        const uint32_t rec = GM_INPUT_CHANNEL + INPUT_CHANNEL_SIZE * n;
        EXPECT_TRUE(m.ram8_is(field_addr(rec, INCH_NOW), now[n]));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, INCH_PREVIOUS), 0x0F));
    }
    EXPECT_TRUE(m.reg(A0, 0x400720));
    EXPECT_TRUE(m.reg(A1, 0x4A0007));
    EXPECT_TRUE(m.kept({D0, D1, D7, A2}));
    EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0EDC66)); // the last record's return address
    EXPECT_TRUE(m.changed_only(
        {{GM_INPUT_CHANNEL, INPUT_CHANNEL_SIZE * INPUT_CHANNEL_COUNT + 1}, {m.entry.a[7] - 4, 4}}));
    EXPECT_TRUE(m.port_writes().empty());
}
