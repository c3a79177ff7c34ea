// Sound requests and the shared-RAM command ring: the ring writer, the request's gates and entry
// types, stops, the per-frame flush, the setting bytes and the parameter sender, checked by the
// exact bytes written into shared RAM in order.
#include "recompiled/sound_serial/gm_sound.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// The request reaches the table through the pointer the fixture stores at GM_SOUND_TABLE_PTR, so
// moving this address needs no other change. Rows are 4 bytes each, which leaves room for codes up
// to 0x3FF before the table would run into ENTRIES.
constexpr uint32_t TABLE = 0x0E8000;   // the sound entry table in the game ROM
constexpr uint32_t ENTRIES = 0x0E9000; // where these tests put the entries
// The highest code accepted, not the first one refused: 200 passes and 201 does not.
constexpr uint32_t LIMIT = 200;
constexpr uint32_t STOP_STACK = 28;    // D0-D2 and A0-A3 saved below the entry A7
// Six registers of 4 bytes each. The gate test uses it as the exact stack window, so one more
// saved register would fail there.
constexpr uint32_t REQUEST_STACK = 24; // D0-D2 and A0-A2

// A machine with the ROM table, the code limit and the ring index word.
struct SoundMachine : Machine {
    // Takes the raw index word, which is twice the ring position. Tests that think in positions
    // therefore pass position * 2.
    SoundMachine(uint32_t ring_index = 0) {
        rom16(GM_ROM_SOUND_LIMIT, LIMIT);
        ram32(GM_SOUND_TABLE_PTR, TABLE);
        set_index(ring_index);
    }
    void set_index(uint32_t word) {
        // The word is stored high byte first, straight into the board's memory. The set-up must
        // not show up in port_writes(), which the tests compare as a complete list.
        board->dpram_local[SND_RING_INDEX - GM_SHARED_RAM] = static_cast<uint8_t>(word >> 8);
        board->dpram_local[SND_RING_INDEX - GM_SHARED_RAM + 1] = static_cast<uint8_t>(word);
    }
    // Code `code` gets the entry bytes `bytes` (type byte first).
    void put_entry(uint32_t code, const std::vector<uint32_t>& bytes) {
        // Each code owns 0x20 bytes, so an entry longer than 32 bytes would spill into the next
        // code's. Code 7, for example, has its pointer at TABLE + 0x1C and its bytes at 0x0E90E0.
        uint32_t at = ENTRIES + 0x20 * code;
        rom32(TABLE + 4 * code, at);
        for (uint32_t b : bytes) rom8(at++, b);
    }
    // One byte per channel, zero meaning nothing is pending. The slot number leaves out bit 7
    // while the stored byte may carry it: channel byte 0x85 sits in slot 5.
    void pending(uint32_t ch, uint32_t v) { ram8(GM_SOUND_PENDING + ch, v); }
    // An element counts as sounding only when both its word and its value are nonzero, so tests
    // can set either one alone to build an idle element.
    void grid(uint32_t row, uint32_t column, uint32_t word, uint32_t value) {
        const int32_t e = snd_grid_element(row, column);
        ram16(snd_grid_word(e), word);
        ram8(snd_grid_value(e), value);
    }
    // Gives D0-D6 and A0-A6 a different value each, so that a register restored from the wrong
    // stack slot is noticed. A7 is left out because it is the stack pointer of the call.
    void distinct_registers() {
        for (int i = 0; i < 7; i++) {
            regs.d[i] = 0x11111111u * (i + 1);
            regs.a[i] = 0x01010100u * (i + 1);
        }
    }
};

// The port writes of commands appended from ring position `at`, then the index word of `end`.
std::vector<port_write_t> ring(uint32_t at, std::initializer_list<std::vector<uint32_t>> commands,
                               int publish_end = -1) {
    std::vector<port_write_t> w;
    for (const auto& cmd : commands)
        for (uint32_t b : cmd) {
            w.push_back({GM_SHARED_RAM + at, static_cast<uint8_t>(b)});
            // The wrap is applied per byte, so a command may straddle the end: its byte at 0x3FF
            // is followed by one at 0x000.
            at = (at + 1) & SND_RING_MASK;
        }
    // The negative default means that no index write is expected, which is the case for routines
    // that append and leave publishing to their caller.
    if (publish_end >= 0) {
        // The index holds the position doubled and goes out as two byte writes, high byte first.
        // Position 0x0AA gives the word 0x0154, written as 0x00 and then 0x01's place taken by
        // 0x54 in the second byte.
        const uint32_t word = static_cast<uint32_t>(publish_end) * 2;
        w.push_back({SND_RING_INDEX, static_cast<uint8_t>(word >> 8)});
        w.push_back({SND_RING_INDEX + 1, static_cast<uint8_t>(word)});
    }
    return w;
}
std::vector<port_write_t> publish(uint32_t position) {
    // With no commands the start position is irrelevant, so 0 is passed and only the two index
    // bytes come back.
    return ring(0, {}, static_cast<int>(position));
}

// The writer takes the ring base in A1, the position in the low word of D1 and a command in
// sound_cmd whose first byte is its own total length. That length byte is sent too, which is why
// even length 0 puts one byte in the ring.
TEST(SoundRingWriter, CopiesTheCommandAndWraps) {
    struct Case {
        const char* name;
        uint32_t position;
        std::vector<uint32_t> cmd;
        uint32_t end;
        uint32_t copied; // bytes taken from sound_cmd
    };
    const Case cases[] = {
        {"three bytes", 0x010, {3, 0x81, 0x85}, 0x013, 3},
        {"wraps after byte 0x3FF", 0x3FE, {4, 0x86, 0x85, 0x22}, 0x002, 4},
        {"ends exactly at the wrap", 0x3FB, {5, 0x8F, 1, 2, 3}, 0x000, 5},
        {"length 1 copies the length byte", 0x005, {1, 0x99}, 0x006, 1},
        {"length 0 copies the length byte alone", 0x005, {0, 0x99}, 0x006, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundMachine m;
        uint32_t at = GM_SOUND_CMD;
        for (uint32_t b : c.cmd) m.ram8(at++, b);
        m.regs.d[0] = 0xABCD0000;
        // The upper half is a marker: the position is a word, and advancing or wrapping it must
        // leave 0x1234 alone.
        m.regs.d[1] = 0x12340000 | c.position;
        m.regs.a[1] = SND_RING;
        ASSERT_EQ(m.call(Zq_0F4238, 0x0F4238), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D1, 0x12340000 | c.end));
        // The low word ends at 0xFFFF, as a counter that ran down past zero leaves it, while the
        // upper half is kept.
        EXPECT_TRUE(m.reg(D0, 0xABCDFFFF));
        // A2 is left one past the last byte read, so for length 0 it still moves by one.
        EXPECT_TRUE(m.reg(A2, GM_SOUND_CMD + c.copied));
        EXPECT_TRUE(m.kept({D2, D3, A0, A1, A3}));
        EXPECT_TRUE(m.changed_only({}));
        std::vector<uint32_t> copied(c.cmd.begin(), c.cmd.begin() + c.copied);
        // No index word is expected here. A caller can append several commands and publish them
        // together.
        EXPECT_EQ(m.port_writes(), ring(c.position, {copied}));
    }
}

// The cases separate the gates from one another. Mode 2 refuses even code 139, mode 1 skips the
// mute but still refuses bit 15, and mode 0 lets only 139 past the mute. The limit is compared as
// a signed number, so a limit of -1 refuses code 0.
TEST(SoundRequest, GatesAndLimit) {
    struct Case {
        const char* name;
        uint32_t mode, mute, code;
        int32_t limit;
        bool sent;
    };
    const Case cases[] = {
        {"normal", 0, 0, 5, LIMIT, true},
        {"muted", 0, 1, 5, LIMIT, false},
        {"muted but code 139", 0, 1, 139, LIMIT, true},
        {"bit 15 refused", 0, 0, 0x8005, LIMIT, false},
        {"mode 2 refuses everything", 2, 0, 139, LIMIT, false},
        {"mode 1 ignores the mute", 1, 1, 5, LIMIT, true},
        {"mode 1 refuses bit 15", 1, 0, 0x8005, LIMIT, false},
        {"code at the limit", 0, 0, LIMIT, LIMIT, true},
        {"code one above the limit", 0, 0, LIMIT + 1, LIMIT, false},
        {"negative limit", 0, 0, 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundMachine m(0x0023); // an odd word: the position is 0x11
        // Replaces the limit set by the constructor. A limit of -1 is stored as the word 0xFFFF.
        m.rom16(GM_ROM_SOUND_LIMIT, static_cast<uint32_t>(c.limit));
        // Bit 15 is stripped so that the entry for 0x8005 lands in row 5. Unstripped, its pointer
        // would be written 0x20014 bytes past the start of the table.
        m.put_entry(c.code & 0x7FFF, {SND_TYPE_NONE});
        m.ram8(GM_SOUND_MODE, c.mode);
        m.ram8(GM_SOUND_MUTE, c.mute);
        m.distinct_registers();
        ASSERT_EQ(m.call(Zq_0F42E6, 0x0F42E6, {W(c.code)}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        // This is checked for refused requests as well, so the registers must reach the stack even
        // when a gate turns the code away.
        EXPECT_TRUE(m.saved_below({D0, D1, D2, A0, A1, A2}));
        EXPECT_TRUE(m.changed_only({{m.entry.a[7] - REQUEST_STACK, REQUEST_STACK}}));
        // Type 4 sends nothing, but a request that passed still publishes the position.
        EXPECT_EQ(m.port_writes(), c.sent ? publish(0x11) : std::vector<port_write_t>{});
    }
}

// Types 0 and 1 build their commands from the entry, while type 3 passes its bytes on as they are.
// For type 0, a channel byte with bit 7 set gets a second 0x86 command with that bit cleared, so
// 0x85 is followed by 0x05. Type 1 sends its second value with 0x88 and has no such twin, even for
// 0x9F.
TEST(SoundRequest, EntryTypes) {
    struct Case {
        const char* name;
        std::vector<uint32_t> entry;
        uint32_t position;
        std::vector<std::vector<uint32_t>> commands;
        uint32_t end;
        // The slot is the channel byte without bit 7, so 0x9F marks slot 0x1F. Type 3 marks none.
        uint32_t pending; // channel slot set, or 0xFFFF
    };
    const Case cases[] = {
        {"type 0 starts a channel and its twin",
         {0, 0x85, 0x40},
         0x100,
         {{3, 0x81, 0x85}, {4, 0x86, 0x85, 0x40}, {4, 0x86, 0x05, 0x40}},
         0x10B,
         5},
        {"type 0 without bit 7 has no twin",
         {0, 0x05, 0x40},
         0x100,
         {{3, 0x81, 0x05}, {4, 0x86, 0x05, 0x40}},
         0x107,
         5},
        {"type 1 at 0x3FE wraps its first command",
         {1, 0x9F, 0x33, 0x44},
         0x3FE,
         {{3, 0x81, 0x9F}, {4, 0x86, 0x9F, 0x33}, {4, 0x88, 0x9F, 0x44}},
         0x009,
         0x1F},
        {"type 3 copies whole commands",
         {3, 5, 3, 0x82, 0x85, 1, 0x77},
         0x3FD,
         {{3, 0x82, 0x85, 1, 0x77}},
         0x002,
         0xFFFF},
        {"type 3 with no bytes", {3, 0}, 0x040, {}, 0x040, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundMachine m(c.position * 2);
        m.put_entry(7, c.entry);
        m.distinct_registers();
        ASSERT_EQ(m.call(Zq_0F42E6, 0x0F42E6, {W(7)}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        std::vector<port_write_t> want;
        uint32_t p = c.position;
        for (const auto& cmd : c.commands) {
            for (const port_write_t& w : ring(p, {cmd})) want.push_back(w);
            // ring() advances only its own copy of the position, so the same step is repeated here
            // to place the next command.
            p = (p + static_cast<uint32_t>(cmd.size())) & SND_RING_MASK;
        }
        // The index is written once, after the last command, so it never points past bytes that
        // have not been written yet.
        for (const port_write_t& w : publish(c.end)) want.push_back(w);
        EXPECT_EQ(m.port_writes(), want);
        if (c.pending != 0xFFFF) {
            // The slot receives the channel byte whole, bit 7 included. A later stop sends this
            // stored byte, so losing the bit would address a different channel byte.
            EXPECT_TRUE(m.ram8_is(GM_SOUND_PENDING + c.pending, c.entry[1]));
            // sound_cmd keeps the last command built.
            const std::vector<uint32_t>& last = c.commands.back();
            for (uint32_t i = 0; i < last.size(); i++) EXPECT_TRUE(m.ram8_is(GM_SOUND_CMD + i, last[i]));
            EXPECT_TRUE(m.changed_only(
                {{m.entry.a[7] - 64, 64}, {GM_SOUND_PENDING + c.pending, 1}, {GM_SOUND_CMD, 4}}));
        } else {
            // Type 3 copies from the entry to the ring directly: neither sound_cmd nor a pending
            // slot may change.
            EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 64, 64}}));
        }
    }
}

// The duration is a signed byte. Positive values are stored times 60, so 5 becomes 300, and 0
// counts as 1. A negative value is only widened to a word, so 0x80 becomes 0xFF80 instead of being
// multiplied.
TEST(SoundRequest, GridElement) {
    struct Case {
        const char* name;
        uint32_t old_word, old_value, duration;
        bool switched_off;
        uint32_t stored;
    };
    const Case cases[] = {
        {"idle element, duration 0 stores 60", 0, 0, 0, false, 60},
        {"element sounding is switched off first", 0x0123, 0x66, 5, true, 300},
        {"word set but no value: not switched off", 0x0123, 0, 1, false, 60},
        {"negative duration 0x80 stores 0xFF80", 0, 0x66, 0x80, false, 0xFF80},
        {"largest duration", 0, 0, 0x7F, false, 127 * 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting four bytes before the end makes the first command wrap, whether that is the
        // switch-off or the set-up.
        SoundMachine m(0x3FC * 2);
        // row 3, p2 0x21, column 6, 0x8D bytes 0x31 0x32, value 0x55, duration.
        m.put_entry(9, {2, 3, 0x21, 6, 0x31, 0x32, 0x55, c.duration});
        m.grid(3, 6, c.old_word, c.old_value);
        ASSERT_EQ(m.call(Zq_0F42E6, 0x0F42E6, {W(9)}), 0);
        EXPECT_TRUE(m.returned());
        std::vector<std::vector<uint32_t>> cmds;
        // The switch-off carries the old value, so it has to be built before the new value
        // overwrites it in the grid.
        if (c.switched_off) cmds.push_back({5, 0x8F, 3, 6, c.old_value});
        cmds.push_back({6, 0x8D, 3, 6, 0x31, 0x32});
        // The entry's third byte, 0x21, is sent last, after the value, so the order in the command
        // differs from the order in the entry.
        cmds.push_back({6, 0x8E, 3, 6, 0x55, 0x21});
        std::vector<port_write_t> want;
        uint32_t p = 0x3FC;
        for (const auto& cmd : cmds) {
            for (const port_write_t& w : ring(p, {cmd})) want.push_back(w);
            p = (p + static_cast<uint32_t>(cmd.size())) & SND_RING_MASK;
        }
        for (const port_write_t& w : publish(p)) want.push_back(w);
        EXPECT_EQ(m.port_writes(), want);
        const int32_t e = snd_grid_element(3, 6);
        // Rows and columns count from 1 with eight columns to a row: (3 - 1) * 8 + 6 = 22.
        EXPECT_EQ(e, 22);
        // Element 22 is stored at offset 21, since elements also count from 1. The addresses are
        // spelled out here instead of using snd_grid_word and snd_grid_value, so those helpers
        // cannot hide a shared mistake.
        EXPECT_TRUE(m.ram16_is(GM_SOUND_CHANNEL_GRID + 2 * 21, c.stored));
        EXPECT_TRUE(m.ram8_is(0x400DE8 + 21, 0x55));
        EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 64, 64},
                                    {GM_SOUND_CMD, 6},
                                    {GM_SOUND_CHANNEL_GRID + 2 * 21, 2},
                                    {0x400DE8 + 21, 1}}));
    }
}

TEST(SoundRequest, GridElementOfRowZeroIndexesBelowTheGrid) {
    // Row 0 column 8: the low byte wraps to 0 under the high byte 0xFF, element -256.
    EXPECT_EQ(snd_grid_element(0, 8), -256);
    // Row 0 starts from -8, or 0xFFF8. Adding 9 to the low byte alone gives 0x01 and the carry is
    // lost, leaving 0xFF01, which is -255. A full word addition would give 1.
    EXPECT_EQ(snd_grid_element(0, 9), -255);
    EXPECT_EQ(snd_grid_element(4, 8), 32);
    EXPECT_EQ(snd_grid_element(1, 1), 1);
}

TEST(SoundRequest, UnknownTypeBailsBeforeAnyPortWrite) {
    // 5 is the first number above the known types. 0x80 shows that bit 7 is not masked off to make
    // type 0, and 0xFF that a negative type is refused too.
    for (uint32_t type : {5u, 0x80u, 0xFFu}) {
        SCOPED_TRACE(type);
        SoundMachine m;
        m.put_entry(3, {type, 0x85, 0x40});
        EXPECT_EQ(m.call(Zq_0F42E6, 0x0F42E6, {W(3)}), -1);
        EXPECT_TRUE(m.port_writes().empty());
    }
}

TEST(SoundRequest, RunsThroughItsTableRow) {
    SoundMachine m(0x20);
    m.put_entry(2, {0, 0x05, 0x40});
    // Only the address is passed, not the function, so this also covers finding the routine by its
    // address. The seven bytes sent take the position from 0x10 to 0x17.
    ASSERT_EQ(m.call_wrapped(0x0F42E6, {W(2)}), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_EQ(m.port_writes(), [] {
        std::vector<port_write_t> w = ring(0x10, {{3, 0x81, 0x05}, {4, 0x86, 0x05, 0x40}});
        for (const port_write_t& x : publish(0x17)) w.push_back(x);
        return w;
    }());
}

// A stop looks up the same entry as the request but acts only on what is still marked. A pending
// channel gets 0x86 with value 0 and then 0x82, and a sounding grid element gets 0x8F with its
// stored value. In the first case the entry says 0x05 while the slot holds 0x85, and the slot's
// byte is the one sent.
TEST(SoundStop, ByEntryType) {
    struct Case {
        const char* name;
        std::vector<uint32_t> entry;
        bool channel_pending, grid_set;
        std::vector<std::vector<uint32_t>> commands;
    };
    const Case cases[] = {
        {"type 0 releases its pending channel",
         {0, 0x05, 0x40},
         true,
         false,
         {{4, 0x86, 0x85, 0}, {3, 0x82, 0x85}}},
        {"type 1 likewise", {1, 0x85, 0x40, 0x41}, true, false, {{4, 0x86, 0x85, 0}, {3, 0x82, 0x85}}},
        {"a channel not pending", {0, 0x85, 0x40}, false, false, {}},
        {"type 2 releases its grid element", {2, 2, 0x21, 7}, false, true, {{5, 0x8F, 2, 7, 0x5A}}},
        {"type 2 element not set", {2, 2, 0x21, 7}, false, false, {}},
        {"type 3 stops nothing", {3, 1, 0}, true, true, {}},
        {"type 4 stops nothing", {4}, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last position of the ring: the length byte of the first command goes to 0x3FF and
        // the rest continues from 0x000.
        SoundMachine m(0x3FF * 2);
        const uint32_t code = 40;
        m.put_entry(code, c.entry);
        if (c.channel_pending) m.pending(5, 0x85);
        if (c.grid_set) m.grid(2, 7, 0x0100, 0x5A);
        m.ram8(GM_SOUND_MODE, SND_MODE_SILENT); // no gate applies to a stop
        m.distinct_registers();
        ASSERT_EQ(m.call(Zq_0F44B6, 0x0F44B6, {W(code)}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, A0, A1, A2, A3, A4}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, A0, A1, A2, A3}));
        std::vector<port_write_t> want;
        uint32_t p = 0x3FF;
        for (const auto& cmd : c.commands) {
            for (const port_write_t& w : ring(p, {cmd})) want.push_back(w);
            p = (p + static_cast<uint32_t>(cmd.size())) & SND_RING_MASK;
        }
        // The index is published even when the stop found nothing to release, so the expected list
        // is never empty.
        for (const port_write_t& w : publish(p)) want.push_back(w);
        EXPECT_EQ(m.port_writes(), want);
        // Types 3 and 4 must leave a pending channel and a set element untouched, so the entry
        // type decides along with the marks.
        const bool released_channel = c.channel_pending && c.entry[0] <= 1;
        const bool released_grid = c.grid_set && c.entry[0] == 2;
        EXPECT_TRUE(m.ram8_is(GM_SOUND_PENDING + 5, c.channel_pending && !released_channel ? 0x85 : 0));
        const int32_t e = snd_grid_element(2, 7);
        EXPECT_TRUE(m.ram16_is(snd_grid_word(e), c.grid_set && !released_grid ? 0x0100 : 0));
        // A length of 0 allows no change at that address, which makes each window apply only to
        // the cases that release something.
        EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 64, 64},
                                    {GM_SOUND_CMD, c.commands.empty() ? 0u : 5u},
                                    {GM_SOUND_PENDING + 5, released_channel ? 1u : 0u},
                                    {snd_grid_word(e), released_grid ? 2u : 0u},
                                    {snd_grid_value(e), released_grid ? 1u : 0u}}));
    }
}

TEST(SoundStop, UnknownTypeBailsBeforeAnyPortWrite) {
    SoundMachine m;
    m.put_entry(3, {6});
    EXPECT_EQ(m.call(Zq_0F44B6, 0x0F44B6, {W(3)}), -1);
    EXPECT_TRUE(m.port_writes().empty());
}

// The marks are set in descending order and must come out ascending, all channels before the grid
// elements. The order therefore comes from the scan and not from when a sound was started.
TEST(SoundFlush, ReleasesEverythingPendingInOrder) {
    SoundMachine m(0x3F0 * 2);
    m.pending(100, 0xE4);
    m.pending(3, 0x83);
    m.grid(4, 8, 0x0010, 0x41);
    // A word of 0xFFFF still counts as set: the flush has to test for nonzero, not for positive.
    m.grid(1, 1, 0xFFFF, 0x42);
    m.grid(2, 2, 0x0010, 0); // no value: left alone
    m.grid(3, 3, 0, 0x43);   // no word: left alone
    m.distinct_registers();
    ASSERT_EQ(m.call(Zq_0F4580, 0x0F4580), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, A0, A1, A2, A3, A4}));
    EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, A0, A1, A2, A3}));
    const std::vector<std::vector<uint32_t>> cmds = {{4, 0x86, 0x83, 0},    {3, 0x82, 0x83},
                                                     {4, 0x86, 0xE4, 0},    {3, 0x82, 0xE4},
                                                     {5, 0x8F, 1, 1, 0x42}, {5, 0x8F, 4, 8, 0x41}};
    std::vector<port_write_t> want;
    uint32_t p = 0x3F0;
    for (const auto& cmd : cmds) {
        for (const port_write_t& w : ring(p, {cmd})) want.push_back(w);
        p = (p + static_cast<uint32_t>(cmd.size())) & SND_RING_MASK;
    }
    EXPECT_EQ(p, 0x008u); // across the wrap
    for (const port_write_t& w : publish(p)) want.push_back(w);
    EXPECT_EQ(m.port_writes(), want);
    EXPECT_TRUE(m.ram8_is(GM_SOUND_PENDING + 3, 0));
    EXPECT_TRUE(m.ram8_is(GM_SOUND_PENDING + 100, 0));
    // Element 32 is row 4, column 8, the last one in the grid order used here, and element 1 below
    // is the first. Together they check both ends of the scan.
    EXPECT_TRUE(m.ram16_is(snd_grid_word(32), 0));
    EXPECT_TRUE(m.ram8_is(snd_grid_value(1), 0));
    // An element that was skipped keeps its leftover half. The flush does not tidy up a word
    // without a value, or a value without a word.
    EXPECT_TRUE(m.ram16_is(snd_grid_word(snd_grid_element(2, 2)), 0x0010));
    EXPECT_TRUE(m.ram8_is(snd_grid_value(snd_grid_element(3, 3)), 0x43));
    EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 64, 64},
                                {GM_SOUND_CMD, 5},
                                {GM_SOUND_PENDING + 3, 1},
                                {GM_SOUND_PENDING + 100, 1},
                                {snd_grid_word(1), 2},
                                {snd_grid_value(1), 1},
                                {snd_grid_word(32), 2},
                                {snd_grid_value(32), 1}}));
}

TEST(SoundFlush, NothingPendingStillPublishes) {
    SoundMachine m(0x0155);
    ASSERT_EQ(m.call(Zq_0F4580, 0x0F4580), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_EQ(m.port_writes(), publish(0x0AA));
    // The 36 bytes are the nine saved registers, D0-D4 and A0-A3. With nothing to release,
    // sound_cmd is not touched either.
    EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 36, 36}}));
}

// Each argument is a word of which only the low byte is sent; the high bytes 0x12 to 0x78 are
// there to show that they are dropped. These bytes go to fixed addresses, so neither the ring nor
// its index is involved.
TEST(SoundSettings, FourLowBytesInOrder) {
    SoundMachine m;
    m.distinct_registers();
    ASSERT_EQ(m.call(Zq_0F4624, 0x0F4624, {W(0x1201), W(0x3402), W(0x5603), W(0x7804)}), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.kept({D0, D1, A0, A1}));
    EXPECT_TRUE(m.changed_only({}));
    const std::vector<port_write_t> want = {{SND_SETTINGS_BYTES, 1},
                                            {SND_SETTINGS_BYTES + 1, 2},
                                            {SND_SETTINGS_BYTES + 2, 3},
                                            {SND_SETTINGS_BYTES + 3, 4}};
    EXPECT_EQ(m.port_writes(), want);
}

TEST(SoundEmptyRoutine, ReturnsAtOnce) {
    SoundMachine m;
    m.distinct_registers();
    ASSERT_EQ(m.call(Zq_0F456C, 0x0F456C), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.kept({D0, D1, D2, A0, A1, A2, A6}));
    EXPECT_TRUE(m.changed_only({}));
    EXPECT_TRUE(m.port_writes().empty());
}

// The sender finds the entry through the code in SND_PARAM_CODE and needs both a type below 2 and
// a pending channel. The type is compared as signed, so 0xFF counts as -1 and passes, unlike in a
// request, where it is refused.
TEST(SoundParams, SentWhileTheChannelIsPending) {
    struct Case {
        const char* name;
        uint32_t type;
        bool pending;
        bool sent;
    };
    const Case cases[] = {
        {"type 0 pending", 0, true, true},
        {"type 1 pending", 1, true, true},
        {"not pending", 0, false, false},
        {"type 2 has no channel", 2, true, false},
        {"a negative type counts as below 2", 0xFF, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundMachine m(0x3FA * 2);
        m.put_entry(12, {c.type, 0x85, 0x40});
        m.ram16(SND_PARAM_CODE, 12);
        // Parameters are words numbered from 1. The 0xAB in the high byte must not reach the ring:
        // parameter 8 is sent as 0x18.
        for (uint32_t n = 1; n <= 8; n++) m.ram16(SND_PARAMS + 2 * n, 0xAB00 | (0x10 + n));
        if (c.pending) m.pending(5, 0x85);
        m.distinct_registers();
        ASSERT_EQ(m.call(Zq_0EA872, 0x0EA872), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, A0, A1, A2, A3}));
        std::vector<port_write_t> want;
        uint32_t p = 0x3FA;
        if (c.sent)
            for (uint32_t n = 8; n >= 1; n--) {
                for (const port_write_t& w : ring(p, {{6, 0x8C, 0x85, n, 4, 0x10 + n}})) want.push_back(w);
                p = (p + 6) & SND_RING_MASK;
                // Here the index is published after every six-byte command, not once at the end.
                // Eight commands take the position from 0x3FA to 0x02A.
                for (const port_write_t& w : publish(p)) want.push_back(w);
            }
        EXPECT_EQ(m.port_writes(), want);
        EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 64, 64}, {GM_SOUND_CMD, c.sent ? 6u : 0u}}));
    }
}

// ---- The request bodies called on their own: A0 at the entry's fields, A1 the ring, D1 the
// position; they append without publishing.

struct BodyMachine : SoundMachine {
    // The index word stays 0, so a body that read it instead of D1 would write at the wrong
    // position. The 0xABCD in the upper half must survive the call.
    BodyMachine(uint32_t position, uint32_t fields) {
        regs.a[0] = fields;
        regs.a[1] = GM_SHARED_RAM;
        regs.d[1] = 0xABCD0000 | position;
    }
};

// The count covers only the bytes after it and is not sent itself. That differs from the ring
// writer, where the length byte is part of the command and a length of 0 still copies one byte.
TEST(SoundBodies, CommandCopy) {
    struct Case {
        const char* name;
        uint32_t position;
        std::vector<uint32_t> bytes; // count byte first
        uint32_t end;
    };
    const Case cases[] = {
        {"three bytes across the end of the ring", 0x3FE, {3, 0x04, 0x81, 0x07}, 0x001},
        {"count 0 copies nothing", 0x010, {0}, 0x010},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BodyMachine m(c.position, ENTRIES);
        for (uint32_t i = 0; i < c.bytes.size(); i++) m.rom8(ENTRIES + i, c.bytes[i]);
        ASSERT_EQ(m.call(Zq_0F449E, 0x0F449E), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D1, 0xABCD0000 | c.end));
        std::vector<uint32_t> payload(c.bytes.begin() + 1, c.bytes.end());
        EXPECT_EQ(m.port_writes(), ring(c.position, {payload}));
        EXPECT_TRUE(m.changed_only({}));
    }
}

TEST(SoundBodies, GridElementSetUp) {
    for (bool sounding : {false, true}) {
        SCOPED_TRACE(sounding ? "sounding" : "idle");
        // A0 points one past the type byte, which the request has already used by the time it
        // reaches this body.
        BodyMachine m(0x3FA, ENTRIES + 1);
        m.rom_bytes(ENTRIES + 1,
                    {2, 0x21, 3, 0x31, 0x32, 0x55, 2}); // row 2, p2, column 3, set-up, value, duration
        m.grid(2, 3, sounding ? 0x0100 : 0, 0x66);
        ASSERT_EQ(m.call(Zq_0F440E, 0x0F440E), 0);
        EXPECT_TRUE(m.returned());
        std::vector<std::vector<uint32_t>> cmds;
        if (sounding) cmds.push_back({5, 0x8F, 2, 3, 0x66});
        cmds.push_back({6, 0x8D, 2, 3, 0x31, 0x32});
        cmds.push_back({6, 0x8E, 2, 3, 0x55, 0x21});
        std::vector<port_write_t> want;
        uint32_t p = 0x3FA;
        for (const auto& cmd : cmds) {
            for (const port_write_t& w : ring(p, {cmd})) want.push_back(w);
            p = (p + static_cast<uint32_t>(cmd.size())) & SND_RING_MASK;
        }
        EXPECT_EQ(m.port_writes(), want);
        // The new position is handed back in D1 for the caller to publish: 0x006 when idle, 0x00B
        // when the five-byte switch-off came first.
        EXPECT_EQ(m.regs.d[1] & 0xFFFF, p);
        const int32_t e = snd_grid_element(2, 3);
        EXPECT_TRUE(m.ram16_is(snd_grid_word(e), 2 * SND_GRID_FRAMES_PER_UNIT));
        EXPECT_TRUE(m.ram8_is(snd_grid_value(e), 0x55));
        EXPECT_TRUE(m.changed_only(
            {{m.entry.a[7] - 16, 16}, {GM_SOUND_CMD, 6}, {snd_grid_word(e), 2}, {snd_grid_value(e), 1}}));
    }
}

// The first part stops a channel and the second releases a grid element. Both must do nothing, and
// leave D1 or memory as it was, when there is nothing to stop.
TEST(SoundBodies, ChannelStopAndGridRelease) {
    for (uint32_t b : {0u, 0x93u}) {
        SCOPED_TRACE(b);
        BodyMachine m(0x3FE, 0x401000);
        m.ram8(0x401000, 0x85); // channel 5 (bit 7 is not part of the channel)
        // 0x93 does not match channel 5 on purpose: the entry's byte only selects the slot, and
        // the commands must carry what the slot holds.
        m.pending(5, b);
        ASSERT_EQ(m.call(Zq_0F44F8, 0x0F44F8), 0);
        EXPECT_TRUE(m.returned());
        if (b == 0) {
            EXPECT_TRUE(m.port_writes().empty());
            EXPECT_TRUE(m.reg(D1, 0xABCD03FE));
            continue;
        }
        std::vector<port_write_t> want = ring(0x3FE, {{4, 0x86, b, 0}});
        // The first command ends across the wrap, 0x3FE + 4 giving 0x002, so the second starts
        // there and leaves D1 at 0x005.
        for (const port_write_t& w : ring(0x002, {{3, 0x82, b}})) want.push_back(w);
        EXPECT_EQ(m.port_writes(), want);
        EXPECT_TRUE(m.reg(D1, 0xABCD0005));
        EXPECT_TRUE(m.ram8_is(GM_SOUND_PENDING + 5, 0));
    }
    struct Case {
        uint32_t word, value;
        bool released;
    };
    // Either half being zero is enough to leave the element alone.
    const Case cases[] = {{0x0100, 0x44, true}, {0, 0x44, false}, {0x0100, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.word) + "/" + std::to_string(c.value));
        BodyMachine m(0x020, 0x401000);
        // The 0xEE stands where an entry has its p2 byte, between row and column. A release must
        // skip it.
        m.ram_bytes(0x401000, {4, 0xEE, 7}); // row 4, column 7
        m.grid(4, 7, c.word, c.value);
        ASSERT_EQ(m.call(Zq_0F4530, 0x0F4530), 0);
        EXPECT_TRUE(m.returned());
        const int32_t e = snd_grid_element(4, 7);
        if (!c.released) {
            EXPECT_TRUE(m.port_writes().empty());
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        EXPECT_EQ(m.port_writes(), ring(0x020, {{5, 0x8F, 4, 7, 0x44}}));
        EXPECT_TRUE(m.reg(D1, 0xABCD0025));
        // Both halves are cleared, so a second release of the same element would send nothing.
        EXPECT_TRUE(m.ram16_is(snd_grid_word(e), 0));
        EXPECT_TRUE(m.ram8_is(snd_grid_value(e), 0));
    }
}

} // namespace
