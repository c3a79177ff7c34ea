// Serial output: the queue and its full ring, 10-bit frames on the port bits, the message builders,
// the flush, the line reset and the number-to-digits routine.
#include "recompiled/sound_serial/gm_serial.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace recfix;

namespace {

// Gives D0 to D6 and A0 to A6 each a value of its own, so a register that is lost or swapped shows
// up in the later checks. D0 becomes 0x11111111 and D6 0x77777777. A7 is left out because it is
// the stack pointer. The shifter test relies on the upper word 0x1111 that this leaves in D0.
void distinct_registers(Machine& m) {
    for (int i = 0; i < 7; i++) {
        m.regs.d[i] = 0x11111111u * (i + 1);
        m.regs.a[i] = 0x01010100u * (i + 1);
    }
}

void indexes(Machine& m, uint32_t write, uint32_t read) {
    m.ram16(GM_SERIAL_WRITE_INDEX, write);
    m.ram16(GM_SERIAL_READ_INDEX, read);
}

// The 30 port writes of one 10-bit value shifted out from a shadow byte; the shadow it leaves.
std::vector<port_write_t> frame(uint32_t value, uint32_t* shadow) {
    std::vector<port_write_t> w;
    // Three writes per bit, lowest bit first: the data on bit 0 with the clock as it was, then
    // clock bit 1 low, then high. From shadow 0, a one bit gives 0x01, 0x01, 0x03 and a zero bit
    // after it 0x02, 0x00, 0x02. The shadow is updated in place, so frames sent one after another
    // can be chained through the same variable.
    for (int i = 0; i < SER_FRAME_BITS; i++) {
        *shadow = (*shadow & ~1u) | ((value >> i) & 1);
        w.push_back({SER_PORT, static_cast<uint8_t>(*shadow)});
        *shadow &= ~2u;
        w.push_back({SER_PORT, static_cast<uint8_t>(*shadow)});
        *shadow |= 2u;
        w.push_back({SER_PORT, static_cast<uint8_t>(*shadow)});
    }
    return w;
}

// Reads straight on from the start index without wrapping at 128, so a caller whose bytes cross
// the end of the ring has to read it in two pieces.
std::vector<uint32_t> ring_bytes(Machine& m, uint32_t from, uint32_t count) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < count; i++) v.push_back(m.peek8(GM_SERIAL_RING + from + i));
    return v;
}

TEST(SerialQueue, StoresUntilTheRingIsFull) {
    struct Case {
        const char* name;
        uint32_t write, read;
        uint32_t next; // write index after the call
        bool stored;
    };
    // The ring has 128 slots. A call is refused when the next index, wrapped at 128, equals the
    // read index; equal indexes therefore mean empty, and one slot is always left uncounted. With
    // write 127 and read 0 the next index is 0, so the ring is full.
    const Case cases[] = {
        {"empty ring", 0, 0, 1, true},
        {"index 127 wraps to 0", 127, 5, 0, true},
        {"full: the next index is the read index", 126, 127, 126, false},
        {"full across the wrap", 127, 0, 127, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        indexes(m, c.write, c.read);
        distinct_registers(m);
        // The byte to queue is the upper half of the argument word: 0x5A00 stores 0x5A.
        ASSERT_EQ(m.call(Zq_0F4F8A, 0x0F4F8A, {W(0x5A00)}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, c.stored ? 1 : 0));
        // A0 comes back as the ring's base instead of its entry value, so a caller cannot expect
        // it to be kept.
        EXPECT_TRUE(m.reg(A0, GM_SERIAL_RING));
        EXPECT_TRUE(m.kept({D1, D2, A1, A2}));
        EXPECT_TRUE(m.ram16_is(GM_SERIAL_WRITE_INDEX, c.next));
        // The byte is written at the write index even when it is not counted.
        EXPECT_TRUE(m.ram8_is(GM_SERIAL_RING + c.write, 0x5A));
        EXPECT_TRUE(m.changed_only({{GM_SERIAL_RING + c.write, 1}, {GM_SERIAL_WRITE_INDEX, 2}}));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

// Fills the ring from empty until it refuses. Starting at 40 makes the run cross the wrap: 127
// stored bytes move the write index to (40 + 127) mod 128 = 39, just behind the read index.
TEST(SerialQueue, HoldsAtMost127Bytes) {
    Machine m;
    indexes(m, 40, 40);
    int stored = 0;
    for (int i = 0; i < 128; i++) {
        // The stack pointer is put back so that each of the 128 calls starts from the same place.
        m.regs.a[7] = STACK_TOP;
        ASSERT_EQ(m.call(Zq_0F4F8A, 0x0F4F8A, {W(i << 8)}), 0);
        stored += static_cast<int>(m.regs.d[0]);
        EXPECT_EQ(m.regs.d[0], i < 127 ? 1u : 0u) << i;
    }
    EXPECT_EQ(stored, 127);
    EXPECT_EQ(m.peek16(GM_SERIAL_WRITE_INDEX), 39u);
}

TEST(SerialShifter, TenBitsFromBitZeroClockedOnTheRisingEdge) {
    struct Case {
        const char* name;
        uint32_t value, shadow;
    };
    // 0x282 is the stop bit 0x200 plus 0x41 shifted left by one, which leaves a zero start bit at
    // the bottom. The second row proves that bits 2 to 7 of the shadow reach the port unchanged,
    // and the third passes a value with bits beyond the ten that are sent.
    const Case cases[] = {
        {"0x282, the frame of 0x41", 0x282, 0x00},
        {"other shadow bits kept", 0x155, 0xF0},
        {"bits above the frame are shifted into D0", 0xFC01, 0x03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(SER_PORT_SHADOW, c.shadow);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_0F4C1C, 0x0F4C1C, {W(c.value)}), 0);
        EXPECT_TRUE(m.returned());
        uint32_t shadow = c.shadow;
        EXPECT_EQ(m.port_writes(), frame(c.value, &shadow));
        // The frame ends with the clock bit high and bit 0 holding bit 9 of the value: 0x282 from
        // shadow 0 leaves 0x03, and 0x155 from 0xF0 leaves 0xF2.
        EXPECT_TRUE(m.ram8_is(SER_PORT_SHADOW, shadow));
        // Only the low word is shifted, ten places in all. 0xFC01 leaves 0x3F there, under the
        // 0x1111 that D0 had on entry.
        EXPECT_TRUE(m.reg(D0, 0x11110000 | (c.value >> 10)));
        // D1 had 0x22222222 on entry, so its upper word must be cleared as well as its lower word
        // left at -1.
        EXPECT_TRUE(m.reg(D1, 0x0000FFFF));
        EXPECT_TRUE(m.reg(A0, SER_PORT_SHADOW));
        EXPECT_TRUE(m.reg(A1, SER_PORT));
        EXPECT_TRUE(m.kept({D2, A2, A3}));
        EXPECT_TRUE(m.changed_only({{SER_PORT_SHADOW, 1}}));
    }
}

TEST(SerialSend, TheOldestByteAsOneFrame) {
    struct Case {
        const char* name;
        uint32_t write, read;
        bool sent;
        uint32_t next_read;
    };
    const Case cases[] = {
        {"one byte waiting", 11, 10, true, 11},
        {"read index 127 wraps", 3, 127, true, 0},
        {"empty ring", 10, 10, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        indexes(m, c.write, c.read);
        // The byte is placed in the empty-ring case too, so a send that ignored the indexes would
        // put out a stale 0x41 and fail.
        m.ram8(GM_SERIAL_RING + c.read, 0x41);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_0F4EF6, 0x0F4EF6), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, c.sent ? 1 : 0));
        // The shifter alone changes D1, A0 and A1, so the send has to save them around it. That is
        // why the stack below the entry A7 may change when a byte goes out, while an empty ring
        // must leave RAM untouched.
        EXPECT_TRUE(m.kept({D1, D2, A0, A1, A2}));
        EXPECT_TRUE(m.ram16_is(GM_SERIAL_READ_INDEX, c.next_read));
        uint32_t shadow = 0;
        EXPECT_EQ(m.port_writes(), c.sent ? frame(0x282, &shadow) : std::vector<port_write_t>{});
        if (c.sent)
            EXPECT_TRUE(
                m.changed_only({{m.entry.a[7] - 16, 16}, {SER_PORT_SHADOW, 1}, {GM_SERIAL_READ_INDEX, 2}}));
        else
            EXPECT_TRUE(m.changed_only({}));
    }
}

TEST(SerialSend, RunsThroughItsTableRow) {
    Machine m;
    indexes(m, 1, 0);
    m.ram8(GM_SERIAL_RING, 0xE4);
    ASSERT_EQ(m.call_wrapped(0x0F4EF6), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.reg(D0, 1));
    uint32_t shadow = 0;
    // The shift binds before the OR: 0xE4 << 1 is 0x1C8, and with the stop bit the frame is 0x3C8.
    EXPECT_EQ(m.port_writes(), frame(0x200 | 0xE4 << 1, &shadow));
}

TEST(SerialDigits, NumberToCharacters) {
    struct Case {
        const char* name;
        uint32_t value, fill, width;
        std::string text;
    };
    // The results follow from a division by 10000 with a 16-bit quotient, each half then giving up
    // to four characters. 100,000,000 gives quotient 10000, whose thousands digit 10 becomes ':'.
    // 655359999 gives 65535, and '0' + 65 is 'q'. From 655,360,000 on the quotient no longer fits
    // and the value stays undivided: 0x27100000 is read as low word 0, which prints nothing, and
    // high word 0x2710, which prints ":000".
    const Case cases[] = {
        {"zero is one digit", 0, '0', 0, "0"},
        {"zero in width 4", 0, '0', 4, "0000"},
        {"1234", 1234, '0', 4, "1234"},
        {"12345 is wider than the field", 12345, '0', 4, "12345"},
        {"spaces as fill", 42, ' ', 6, "    42"},
        {"a negative width fills nothing", 7, '0', 0xFFFE, "7"},
        {"eight digits", 99999999, '0', 2, "99999999"},
        {"100,000,000 gives a character above '9' first", 100000000, '0', 0, ":0000000"},
        {"the largest that divides", 655359999, '0', 0, "q5359999"},
        {"655,360,000: low word above, high word below", 655360000, '0', 0, ":000"},
        {"0xFFFFFFFF", 0xFFFFFFFF, '0', 0, "q535q535"},
    };
    constexpr uint32_t BUFFER = 0x40A000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // Filled with 0xEE so that the ending zero must come from the routine and not from cleared
        // RAM.
        for (uint32_t i = 0; i < 16; i++) m.ram8(BUFFER + i, 0xEE);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_0F4FB4, 0x0F4FB4, {L(c.value), L(BUFFER), W(c.fill), W(c.width)}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, A0, A1, A2}));
        std::string got;
        // Stops after 16 characters, so a missing end mark gives a wrong string instead of an
        // endless read.
        for (uint32_t i = 0; i < 16 && m.peek8(BUFFER + i) != 0; i++)
            got += static_cast<char>(m.peek8(BUFFER + i));
        EXPECT_EQ(got, c.text);
        EXPECT_TRUE(m.ram8_is(BUFFER + static_cast<uint32_t>(c.text.size()), 0));
        EXPECT_TRUE(m.changed_only({{BUFFER, static_cast<uint32_t>(c.text.size()) + 1}}));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

TEST(SerialMessage, HeaderPackedNumberAndEnd) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry, n, number;
        std::vector<uint32_t> bytes;
    };
    // The header is 0xA0 plus n for the first kind and 0xA8 plus n for the second. The first four
    // characters are packed two to a byte by their low four bits: "1234" gives 0x12, 0x34. In
    // "q535" the 'q' is 0x71 and leaves 1, hence 0x15, 0x35.
    const Case cases[] = {
        {"message 3 of the first kind, 1234", Zq_0F4C50, 0x0F4C50, 3, 1234, {0xA3, 0x12, 0x34, 0xFF}},
        {"only the first four digits of 12345", Zq_0F4C50, 0x0F4C50, 3, 12345, {0xA3, 0x12, 0x34, 0xFF}},
        {"leading zeros kept by the fill", Zq_0F4C50, 0x0F4C50, 0, 7, {0xA0, 0x00, 0x07, 0xFF}},
        {"second kind", Zq_0F4C84, 0x0F4C84, 2, 9876, {0xAA, 0x98, 0x76, 0xFF}},
        // -1 is sign-extended: the digits come out as "q535q535".
        {"a negative number", Zq_0F4C84, 0x0F4C84, 1, 0xFFFF, {0xA9, 0x15, 0x35, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // An empty ring at 126 puts the header and the first packed byte in the last two slots and
        // the rest in slots 0 and 1, so each message crosses the wrap and ends with write index 2.
        indexes(m, 126, 126);
        distinct_registers(m);
        ASSERT_EQ(m.call(c.fn, c.entry, {W(c.n << 8), W(c.number)}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, A0, A1, A2}));
        EXPECT_EQ(ring_bytes(m, 126, 2), std::vector<uint32_t>(c.bytes.begin(), c.bytes.begin() + 2));
        EXPECT_EQ(ring_bytes(m, 0, 2), std::vector<uint32_t>(c.bytes.begin() + 2, c.bytes.end()));
        EXPECT_TRUE(m.ram16_is(GM_SERIAL_WRITE_INDEX, 2));
        // Nine bytes of digit buffer cover the longest text here, the eight characters of
        // "q535q535" and the ending zero.
        EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 32, 32},
                                    {GM_SERIAL_RING, 2},
                                    {GM_SERIAL_RING + 126, 2},
                                    {GM_SERIAL_WRITE_INDEX, 2},
                                    {GM_SERIAL_DIGITS, 9}}));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

// The builder does not stop when the queue refuses a byte. With write 20 and read 22 the header
// takes slot 20; the next index is then 22, so 0x56, 0x78 and 0xFF are refused in turn and the
// message stays queued without its tail.
TEST(SerialMessage, FullRingDropsBytesAndGoesOn) {
    Machine m;
    indexes(m, 20, 22); // room for one byte
    ASSERT_EQ(m.call(Zq_0F4C50, 0x0F4C50, {W(1 << 8), W(5678)}), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram16_is(GM_SERIAL_WRITE_INDEX, 21));
    EXPECT_TRUE(m.ram8_is(GM_SERIAL_RING + 20, 0xA1));
    // Each refused byte overwrote the slot at the write index; the end byte was last.
    EXPECT_TRUE(m.ram8_is(GM_SERIAL_RING + 21, 0xFF));
}

TEST(SerialFlush, QueuesTheMarkerAndSendsOneByte) {
    struct Case {
        const char* name;
        uint32_t write, read, oldest;
        uint32_t sent_byte;
    };
    const Case cases[] = {
        {"empty ring: the marker goes out, 0xFF waits", 50, 50, 0, SER_MSG_FLUSH},
        {"the oldest byte goes first", 51, 50, 0xE4, 0xE4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        indexes(m, c.write, c.read);
        // In the empty ring the read slot is also the write slot, which the flush fills with the
        // marker itself.
        if (c.write != c.read) m.ram8(GM_SERIAL_RING + c.read, c.oldest);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_0F4E30, 0x0F4E30), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, A0, A1, A2}));
        // Two bytes are queued before one is sent, so the write index moves by two and the read
        // index by one. The order matters for the empty ring: the marker has to be in it before
        // the send looks.
        EXPECT_TRUE(m.ram16_is(GM_SERIAL_WRITE_INDEX, c.write + 2));
        EXPECT_TRUE(m.ram16_is(GM_SERIAL_READ_INDEX, c.read + 1));
        EXPECT_EQ(ring_bytes(m, c.write, 2), (std::vector<uint32_t>{SER_MSG_FLUSH, SER_MSG_END}));
        uint32_t shadow = 0;
        EXPECT_EQ(m.port_writes(), frame(SER_STOP_BIT | c.sent_byte << 1, &shadow));
        // The four bytes from the write index take in the read index as well, since both words
        // change here.
        EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 32, 32},
                                    {GM_SERIAL_RING + c.write, 2},
                                    {GM_SERIAL_WRITE_INDEX, 4},
                                    {SER_PORT_SHADOW, 1}}));
    }
}

TEST(SerialLineReset, EmptiesTheRingAndAnnouncesTheRegion) {
    struct Case {
        const char* name;
        uint32_t region, packed;
    };
    // The region number is sent as two packed decimal digits: 13 becomes 0x13, not 0x0D, and 2 is
    // filled to "02".
    const Case cases[] = {{"region 2", 2, 0x02}, {"region 13", 13, 0x13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom16(GM_ROM_REGION_WORD, c.region);
        // Unequal indexes that are not 0 show that both are reset before the message is queued;
        // the write index then ends at 3 instead of 80.
        indexes(m, 77, 33);
        m.ram8(SER_PORT_SHADOW, 0x40);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_0F4EA2, 0x0F4EA2), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, A0, A1, A2}));
        uint32_t shadow = 0x43; // bits 0 and 1 set first, without a port write
        std::vector<port_write_t> want = frame(SER_RESET_IDLE, &shadow);
        // The second frame starts from the shadow the first one left. These two frames are the
        // whole output: the three message bytes stay queued for later sends.
        for (const port_write_t& w : frame(SER_RESET_BREAK, &shadow)) want.push_back(w);
        EXPECT_EQ(m.port_writes(), want);
        EXPECT_TRUE(m.ram8_is(SER_PORT_SHADOW, shadow));
        EXPECT_TRUE(m.ram16_is(GM_SERIAL_READ_INDEX, 0));
        EXPECT_TRUE(m.ram16_is(GM_SERIAL_WRITE_INDEX, 3));
        EXPECT_EQ(ring_bytes(m, 0, 3), (std::vector<uint32_t>{SER_MSG_RESET, c.packed, SER_MSG_END}));
        EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 32, 32},
                                    {GM_SERIAL_RING, 3},
                                    {SER_PORT_SHADOW, 1},
                                    {GM_SERIAL_WRITE_INDEX, 4},
                                    {GM_SERIAL_DIGITS, 3}}));
    }
}

} // namespace
