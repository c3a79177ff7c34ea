// Main-CPU address map: every region with its mirror and edges, the ports, latches, video control
// registers, shared RAM from both sides, sound reset, the write observer and composed accesses.
#include "tests/board/board_fixture.h"

#include <gtest/gtest.h>

using namespace board_fixture;

namespace {

// Checks where main-CPU accesses land by making them through the byte calls vexa_bus_rd8 and
// vexa_bus_wr8 or through the m68k_ memory callbacks, then comparing the result with the machine's
// own fields. Every test builds its own Board, so latches, RAM and the unmapped-read count start
// afresh. The sound side is played by recorder::state, which holds shared RAM and logs resets and
// bus calls. The hook_ globals outlive a test, so a test that installs log_hook clears the log it
// checks first. Reads that print a message are mostly wrapped in a stderr capture.
struct Area {
    const char* name;
    uint32_t base, size;
    uint8_t* (*host)(vexa_machine_t*);
};

// The mirror row returns the same host array as the wram row, so the same checks prove the
// aliasing. From spr to pivot each base is the previous base plus its size, for example 0x610000 +
// 0xC000 = 0x61C000, which leaves no gap up to 0x63FFFF.
const Area ram_areas[] = {
    {"wram", 0x400000, 0x20000, [](vexa_machine_t* m) { return m->wram; }},
    {"wram mirror", 0x420000, 0x20000, [](vexa_machine_t* m) { return m->wram; }},
    {"pal", 0x440000, 0x8000, [](vexa_machine_t* m) { return m->pal; }},
    {"spr", 0x600000, 0x10000, [](vexa_machine_t* m) { return m->spr; }},
    {"pf", 0x610000, 0xC000, [](vexa_machine_t* m) { return m->pf; }},
    {"text", 0x61C000, 0x2000, [](vexa_machine_t* m) { return m->text; }},
    {"chr", 0x61E000, 0x2000, [](vexa_machine_t* m) { return m->chr; }},
    {"line", 0x620000, 0x10000, [](vexa_machine_t* m) { return m->line; }},
    {"pivot", 0x630000, 0x10000, [](vexa_machine_t* m) { return m->pivot; }},
};

std::vector<std::pair<uint32_t, uint8_t>> hook_log;
// While this is set, log_hook samples the machine's watchdog flag at each call; while it is null
// the sample is -1.
vexa_machine_t* hook_machine = nullptr;
std::vector<int> hook_saw_armed;
// The hook receives only an address and a value, so its results go to file-level vectors. Both
// vectors grow by one entry per call, which keeps their indexes matched.
void log_hook(uint32_t a, uint8_t v) {
    hook_log.push_back({a, v});
    hook_saw_armed.push_back(hook_machine ? hook_machine->watchdog_armed : -1);
}

} // namespace

TEST(BoardMap, RamAreasTheirEdgesMirrorsAndHighAddressBits) {
    Board b;
    vexa_machine_t* m = b.m;
    for (const Area& ar : ram_areas) {
        SCOPED_TRACE(ar.name);
        uint8_t* host = ar.host(m);
        // First, second, middle and last byte: a wrong base shows at offset 0 and a wrong size at
        // the end.
        for (uint32_t off : {0u, 1u, ar.size / 2, ar.size - 1}) {
            // The value varies with the offset, so neighbouring bytes differ: offset 0 gives 0x5B
            // and offset 1 gives 0x62.
            uint8_t v = static_cast<uint8_t>(off * 7 + 0x5B);
            vexa_bus_wr8(m, ar.base + off, v);
            EXPECT_EQ(host[off], v) << "offset " << std::hex << off;
            EXPECT_EQ(vexa_bus_rd8(m, ar.base + off), v);
            EXPECT_EQ(vexa_bus_rd8(m, 0xFF000000u | (ar.base + off)), v) << "bits 24-31 are ignored";
            EXPECT_EQ(vexa_ram_ptr(m, ar.base + off), host + off);
            // Changing the byte behind the bus's back proves that the CPU callback reads the live
            // array and not a copy left by the earlier write.
            host[off] = static_cast<uint8_t>(v ^ 0xFF);
            EXPECT_EQ(m68k_read_memory_8(ar.base + off), v ^ 0xFF);
        }
    }
    // Work RAM: 0x420000 and 0x400000 are one byte.
    vexa_bus_wr8(m, 0x420010, 0x77);
    EXPECT_EQ(vexa_bus_rd8(m, 0x400010), 0x77);
    // spr to pivot form one image of 0x600000-0x63FFFF.
    EXPECT_EQ(vexa_ram_ptr(m, 0x63FFFF), m->spr + 0x3FFFF);
    // The text area starts 0x1C000 into the image, which is the size of spr (0x10000) plus pf
    // (0xC000).
    EXPECT_EQ(vexa_ram_ptr(m, 0x61C000), m->text);
}

TEST(BoardMap, ProgramRomReadsAndIgnoresWrites) {
    Board b;
    vexa_machine_t* m = b.m;
    const uint8_t* rom = m->rom[ROM_PROGRAM].data;
    // Includes both sides of the 1 MiB line (0xFFFFF and 0x100000) and the last ROM byte,
    // 0x1FFFFF.
    for (uint32_t a : {0u, 5u, 0xFFFFFu, 0x100000u, 0x1FFFFFu}) {
        EXPECT_EQ(vexa_bus_rd8(m, a), rom[a]) << std::hex << a;
        EXPECT_EQ(vexa_ram_ptr(m, a), rom + a);
    }
    // Copied by value, because rom points at live memory and would show a stray write on both
    // sides of the comparison.
    uint8_t before = rom[0x10];
    hook_log.clear();
    m->write_hook = log_hook;
    // The complement always differs from the stored byte, so a write that got through could not go
    // unnoticed.
    vexa_bus_wr8(m, 0x10, before ^ 0xFF);
    m68k_write_memory_32(0x20, 0x12345678);
    EXPECT_EQ(rom[0x10], before);
    EXPECT_TRUE(hook_log.empty()) << "ROM writes reach no observer";
    EXPECT_EQ(vexa_bus_rd8(m, 0x1000010), before) << "0x1000010 is 0x000010";
}

TEST(BoardMap, EveryPortByteReads) {
    Board b;
    vexa_machine_t* m = b.m;
    m->input_buttons = 0x1234;
    m->input_joy = 0xAB56;
    m->input_coins = 0x31;
    m->latch_4a0004 = 0xC0DE;
    m->latch_4a0014 = 0xBEEF;
    // Bit 0 comes from the EEPROM and replaces the coin bit: 0x31 & 0xFE is 0x30, and with 0x0C
    // and the data bit it makes 0x3D.
    const uint8_t s = (0x31 & 0xFE) | 0x0C | 1; // EEPROM idle: data out 1
    // Words appear high byte first. Only the low byte of input_joy is visible, so 0xAB56 reads as
    // 0xFF, 0x56 at bytes 6 and 7. The two latches sit at bytes 4-5 and 20-21.
    const uint8_t want[32] = {s,    s,    0x12, 0x34, 0xC0, 0xDE, 0xFF, 0x56, 0xFF, 0xFF, 0x00,
                              0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xBE, 0xEF,
                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (uint32_t i = 0; i < 32; i++) EXPECT_EQ(vexa_bus_rd8(m, 0x4A0000 + i), want[i]) << "port byte " << i;
    EXPECT_EQ(vexa_ram_ptr(m, 0x4A0000), nullptr);
}

TEST(BoardMap, StatusByteDefaultsAndEepromBusy) {
    Board b;
    vexa_machine_t* m = b.m;
    EXPECT_EQ(m68k_read_memory_16(0x4A0000), 0xFFFFu);
    EXPECT_EQ(m68k_read_memory_32(0x4A0000), 0xFFFF0000u | 0xFFFF);
    m->input_buttons = 0x5AA5;
    EXPECT_EQ(m68k_read_memory_32(0x4A0000), 0xFFFF5AA5u);
    // With no coins and the EEPROM busy in its selected state, S is 0x0C.
    m->input_coins = 0x00;
    m->eeprom.state = EEPROM_SELECTED;
    m->eeprom.busy_ns = 1000;
    EXPECT_EQ(vexa_bus_rd8(m, 0x4A0000), 0x0C);
    EXPECT_EQ(vexa_bus_rd8(m, 0x4A0001), 0x0C);
    EXPECT_EQ(m->eeprom.busy_ns, 1000u) << "reading the ports clocks nothing";
}

TEST(BoardMap, PortWritesLatchesAndTheWatchdogKick) {
    Board b;
    vexa_machine_t* m = b.m;
    // The three latch fields hold the expected state after the write, not the change it makes.
    struct Case {
        uint32_t addr;
        uint8_t value;
        uint16_t l4, l14, l4c;
        bool kicks;
    };
    // The rows build on each other and must stay in this order: 0x12 to 0x4A0004 gives 0x1200,
    // then 0x34 to 0x4A0005 fills the low byte to give 0x1234. Later rows repeat the final values
    // to show that other addresses disturb no latch.
    const Case cases[] = {
        {0x4A0004, 0x12, 0x1200, 0, 0, false},           {0x4A0005, 0x34, 0x1234, 0, 0, false},
        {0x4A0014, 0x56, 0x1234, 0x5600, 0, false},      {0x4A0015, 0x78, 0x1234, 0x5678, 0, false},
        {0x4C0000, 0x9A, 0x1234, 0x5678, 0x9A00, false}, {0x4C0001, 0xBC, 0x1234, 0x5678, 0x9ABC, false},
        {0x4C0002, 0xEE, 0x1234, 0x5678, 0x9ABC, false}, {0x4C0003, 0xEE, 0x1234, 0x5678, 0x9ABC, false},
        {0x4A0006, 0xEE, 0x1234, 0x5678, 0x9ABC, false}, {0x4A0012, 0xEE, 0x1234, 0x5678, 0x9ABC, false},
        {0x4A0016, 0xEE, 0x1234, 0x5678, 0x9ABC, false}, {0x4A001F, 0xEE, 0x1234, 0x5678, 0x9ABC, false},
        {0x4A0000, 0x00, 0x1234, 0x5678, 0x9ABC, true},  {0x4A0001, 0x00, 0x1234, 0x5678, 0x9ABC, true},
        {0x4A0002, 0x00, 0x1234, 0x5678, 0x9ABC, true},  {0x4A0003, 0x00, 0x1234, 0x5678, 0x9ABC, true},
    };
    for (const Case& c : cases) {
        // The watchdog is reset for every row, unlike the latches, so a kick from one row cannot
        // pass for the next. The 5 is a marker that survives only when no kick reloads the
        // counter.
        m->watchdog_armed = 0;
        m->watchdog_left = 5;
        vexa_bus_wr8(m, c.addr, c.value);
        EXPECT_EQ(m->latch_4a0004, c.l4) << std::hex << c.addr;
        EXPECT_EQ(m->latch_4a0014, c.l14) << std::hex << c.addr;
        EXPECT_EQ(m->latch_4c0000, c.l4c) << std::hex << c.addr;
        EXPECT_EQ(m->watchdog_armed, c.kicks ? 1 : 0) << std::hex << c.addr;
        EXPECT_EQ(m->watchdog_left, c.kicks ? WATCHDOG_CYCLES : 5) << std::hex << c.addr;
    }
    // The readable latches read back; the 0x4C0000 latch does not.
    EXPECT_EQ(vexa_bus_rd8(m, 0x4A0004), 0x12);
    EXPECT_EQ(vexa_bus_rd8(m, 0x4A0015), 0x78);
    testing::internal::CaptureStderr();
    EXPECT_EQ(vexa_bus_rd8(m, 0x4C0000), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vexa: read unmapped 4C0000\n");
    // A word write at 0x4A0012 sets the EEPROM pins from its low byte.
    m68k_write_memory_16(0x4A0012, 0xFF10);
    // The high byte 0xFF lands on 0x4A0012 and 0x10 on 0x4A0013; only the second reaches the pins.
    EXPECT_EQ(m->eeprom.pins, 0x10);
    EXPECT_EQ(m->eeprom.state, EEPROM_SELECTED);
}

TEST(BoardMap, VideoControlRegistersAreWriteOnly) {
    Board b;
    vexa_machine_t* m = b.m;
    m68k_write_memory_32(0x660004, 0x11223344);
    EXPECT_EQ(m->vctrl[1], 0x11223344u);
    // Registers are four bytes, high byte first: offset 0x1F is 4 * 7 + 3, the low byte of
    // register 7, and 0x1C is its high byte.
    vexa_bus_wr8(m, 0x66001F, 0xAB);
    vexa_bus_wr8(m, 0x66001C, 0xCD);
    EXPECT_EQ(m->vctrl[7], 0xCD0000ABu);
    // Offset 6 is the low half of register 1, so the upper 0x1122 must survive.
    m68k_write_memory_16(0x660006, 0xEEFF);
    EXPECT_EQ(m->vctrl[1], 0x1122EEFFu);
    vexa_bus_wr8(m, 0x660020, 0x99); // past the eight registers
    for (int r = 0; r < 8; r++)
        if (r != 1 && r != 7) {
            EXPECT_EQ(m->vctrl[r], 0u) << "register " << r;
        }
    testing::internal::CaptureStderr();
    EXPECT_EQ(vexa_bus_rd8(m, 0x660004), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(vexa_ram_ptr(m, 0x660004), nullptr);
}

TEST(BoardMap, SharedRamFromBothSidesAndWithoutHooks) {
    Board b;
    vexa_machine_t* m = b.m;
    vexa_bus_wr8(m, 0xC00000, 0x11);
    vexa_bus_wr8(m, 0xC007FF, 0x22);
    EXPECT_EQ(recorder::state.dpram[0], 0x11);
    EXPECT_EQ(recorder::state.dpram[0x7FF], 0x22);
    recorder::state.dpram[0x123] = 0x99; // written by the sound CPU
    EXPECT_EQ(vexa_bus_rd8(m, 0xC00123), 0x99);
    EXPECT_EQ(m68k_read_memory_16(0xC00122), 0x0099u);
    EXPECT_EQ(vexa_ram_ptr(m, 0xC00000), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(vexa_bus_rd8(m, 0xC00800), 0) << "past the shared RAM";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vexa: read unmapped C00800\n");

    // Without hooks the bus falls back to the machine's own dpram_local, and the recorder's copy
    // must stay untouched.
    m->dpram_read_hook = nullptr;
    m->dpram_write_hook = nullptr;
    vexa_bus_wr8(m, 0xC00005, 0x55);
    EXPECT_EQ(m->dpram_local[5], 0x55);
    EXPECT_EQ(recorder::state.dpram[5], 0);
    EXPECT_EQ(vexa_bus_rd8(m, 0xC00005), 0x55);
}

TEST(BoardMap, SoundResetReleaseAndHold) {
    Board b;
    vexa_machine_t* m = b.m;
    recorder::state.resets.clear();
    // The first two addresses record 0 and the next two record 1, the first and last byte of each
    // group of four. The last three fall just outside those groups and must record nothing.
    for (uint32_t a : {0xC80000u, 0xC80003u, 0xC80100u, 0xC80103u, 0xC80004u, 0xC800FFu, 0xC80104u})
        vexa_bus_wr8(m, a, 0);
    EXPECT_EQ(recorder::state.resets, (std::vector<int>{0, 0, 1, 1}));
    // With no hook the write must be harmless and the count must stay at 4.
    m->sound_reset_hook = nullptr;
    vexa_bus_wr8(m, 0xC80000, 0);
    EXPECT_EQ(recorder::state.resets.size(), 4u);
}

TEST(BoardMap, WriteObserverSeesEveryWriteOutsideRomAndRamInOrder) {
    Board b;
    vexa_machine_t* m = b.m;
    hook_log.clear();
    hook_saw_armed.clear();
    hook_machine = m;
    m->write_hook = log_hook;
    m68k_write_memory_32(0x400100, 0xDEADBEEF);
    m68k_write_memory_32(0x63FFFC, 0xDEADBEEF);
    EXPECT_TRUE(hook_log.empty()) << "RAM writes are not observed";
    m68k_write_memory_32(0x4A0000, 0x01020304);
    ASSERT_EQ(hook_log.size(), 4u);
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(hook_log[i].first, 0x4A0000 + i);
        EXPECT_EQ(hook_log[i].second, i + 1);
    }
    // The long arrives as four byte writes. The first call sees the flag still clear, and the
    // later ones see it set by the byte before.
    EXPECT_EQ(hook_saw_armed, (std::vector<int>{0, 1, 1, 1})) << "each call comes before its kick";
    hook_log.clear();
    for (uint32_t a : {0x4C0000u, 0x660000u, 0xC00000u, 0xC80000u, 0xC80100u, 0x800000u, 0x01A00000u})
        vexa_bus_wr8(m, a, 0x5A);
    ASSERT_EQ(hook_log.size(), 7u);
    EXPECT_EQ(hook_log[6].first, 0xA00000u) << "the observer gets the 24-bit address";
    // The Board dies with this test, so the global pointer must not outlive it.
    hook_machine = nullptr;
}

TEST(BoardMap, UnmappedReadsPrintTwentyLinesThenNothing) {
    Board b;
    vexa_machine_t* m = b.m;
    testing::internal::CaptureStderr();
    for (uint32_t i = 0; i < 25; i++) EXPECT_EQ(vexa_bus_rd8(m, 0x800000 + i), 0);
    std::string err = testing::internal::GetCapturedStderr();
    std::string want;
    for (uint32_t i = 0; i < 20; i++) {
        char line[40];
        snprintf(line, sizeof line, "vexa: read unmapped %06X\n", 0x800000 + i);
        want += line;
    }
    EXPECT_EQ(err, want);
    // The counter stops at the limit and does not count the last five reads.
    EXPECT_EQ(m->unmapped_reads, 20);
    // Addresses just past program ROM, palette (0x448000), ports and the video RAM image, then the
    // top of the address space.
    for (uint32_t a : {0x200000u, 0x447FFFu + 1, 0x4A0020u, 0x640000u, 0xFFFFFFu}) {
        EXPECT_EQ(vexa_bus_rd8(m, a), 0) << std::hex << a;
        EXPECT_EQ(vexa_ram_ptr(m, a), nullptr) << std::hex << a;
    }
}

TEST(BoardMap, WordsAndLongsAreBytesAtAscendingAddresses) {
    Board b;
    vexa_machine_t* m = b.m;
    const uint8_t* rom = m->rom[ROM_PROGRAM].data;
    // Across work RAM into the palette, unaligned.
    m->wram[0x1FFFE] = 0x01;
    m->wram[0x1FFFF] = 0x02;
    m->pal[0] = 0x03;
    m->pal[1] = 0x04;
    // 0x43FFFE is the end of the work RAM mirror, so the long takes two bytes from wram and two
    // from pal.
    EXPECT_EQ(m68k_read_memory_32(0x43FFFE), 0x01020304u);
    EXPECT_EQ(m68k_read_memory_16(0x43FFFF), 0x0203u);
    // Here the third byte falls at 0x420000, where the mirror starts, so it comes from wram[0].
    EXPECT_EQ(m68k_read_memory_32(0x41FFFE), 0x01020000u | (m->wram[0] << 8) | m->wram[1]) << "mirror seam";
    // Across the top of the address space back to program ROM.
    testing::internal::CaptureStderr();
    // The two bytes at the top are unmapped and read 0; the address then wraps to 0, so the ROM
    // bytes form the low half.
    EXPECT_EQ(m68k_read_memory_32(0xFFFFFE), static_cast<unsigned>(rom[0] << 8 | rom[1]));
    EXPECT_EQ(m68k_read_memory_32(0x1FFFFE),
              static_cast<unsigned>(rom[0x1FFFFE] << 24 | rom[0x1FFFFF] << 16));
    testing::internal::GetCapturedStderr();
    // Unaligned long write into RAM and a long across RAM and a port.
    m68k_write_memory_32(0x400001, 0xA1B2C3D4);
    EXPECT_EQ(m->wram[1], 0xA1);
    EXPECT_EQ(m->wram[4], 0xD4);
    // Only the first byte falls in the palette; the second goes to 0x448000, just past it.
    m68k_write_memory_16(0x447FFF, 0x1122);
    EXPECT_EQ(m->pal[0x7FFF], 0x11);
    m68k_write_memory_32(0x61BFFE, 0x55667788);
    EXPECT_EQ(m->pf[0xBFFF], 0x66);
    EXPECT_EQ(m->text[0], 0x77);
    EXPECT_EQ(m68k_read_memory_32(0x61BFFE), 0x55667788u);
    EXPECT_EQ(m68k_read_disassembler_32(0x61BFFE), 0x55667788u);
    EXPECT_EQ(m68k_read_disassembler_16(0x61C000), 0x7788u);
    m68k_write_memory_32_pd(0x400010, 0x0A0B0C0D);
    EXPECT_EQ(m->wram[0x10], 0x0A);
    EXPECT_EQ(m->wram[0x13], 0x0D);
}

TEST(BoardMap, SoundCpuAccessesGoToTheSoundBoardsBus) {
    Board b;
    vexa_machine_t* m = b.m;
    m->wram[0] = 0x42;
    // A non-null active board sends the m68k_ callbacks to the sound bus, even for an address that
    // is work RAM on the main side.
    recorder::state.active = &recorder::board;
    EXPECT_EQ(m68k_read_memory_8(0x400000), 0xA8u);
    EXPECT_EQ(m68k_read_memory_16(0x400000), 0xA816u);
    EXPECT_EQ(m68k_read_memory_32(0x400000), 0xA8163232u);
    m68k_write_memory_8(0x400000, 1);
    m68k_write_memory_16(0x400002, 2);
    m68k_write_memory_32(0x400004, 3);
    m68k_write_memory_32_pd(0x400008, 4);
    recorder::state.active = nullptr;
    // Each access width and direction has its own slot: reads of 8, 16 and 32 bits are 0 to 2,
    // writes 3 to 5, and the _pd long write 6.
    const std::vector<std::pair<int, unsigned>> want = {{0, 0x400000}, {1, 0x400000}, {2, 0x400000},
                                                        {3, 0x400000}, {4, 0x400002}, {5, 0x400004},
                                                        {6, 0x400008}};
    ASSERT_EQ(recorder::state.bus.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(recorder::state.bus[i].slot, want[i].first) << i;
        EXPECT_EQ(recorder::state.bus[i].address, want[i].second) << i;
    }
    EXPECT_EQ(m->wram[0], 0x42) << "work RAM untouched";
    // With active cleared, the same address reaches work RAM again.
    EXPECT_EQ(m68k_read_memory_8(0x400000), 0x42u);
}
