// The boot list runner and the boot steps: port start values, the sound CPU's release with the
// choice of sound table, the palette copy, the scroll registers, and the block-copy frames the
// fills hand to their service.
#include "recompiled/boot_startup/gm_boot.h"
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// Splits word writes into the byte writes that the port log holds, high byte first as on a 68000
// bus: 0x8800 to 0x4A0006 becomes 0x88 there and 0 at 0x4A0007. Bits above the low 16 of a value
// are dropped.
std::vector<port_write_t> bytes_of(std::initializer_list<std::pair<uint32_t, uint32_t>> words) {
    std::vector<port_write_t> out;
    for (const auto& w : words) {
        out.push_back({w.first, static_cast<uint8_t>(w.second >> 8)});
        out.push_back({w.first + 1, static_cast<uint8_t>(w.second)});
    }
    return out;
}

// The vectors are compared element by element, so order and repeats count: 0x4A0004 is written
// twice among the first eight bytes. Four words follow as eight more bytes, which makes the 16
// writes that the boot list test counts for the same step.
TEST(BootPorts, StartValuesInOrder) {
    Machine m;
    ASSERT_EQ(m.call(Zq_0E9198, 0x0E9198), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.reg(A0, 0x4A0000));
    std::vector<port_write_t> want = {{0x4A0000, 0},    {0x4A0004, 0},    {0x4A0006, 0x88}, {0x4A0016, 0xFF},
                                      {0x4A0003, 0x88}, {0x4A0012, 0x88}, {0x4A0013, 0},    {0x4A0004, 0}};
    for (const port_write_t& w :
         bytes_of({{0x4A0006, 0x8800}, {0x4A0016, 0xFF00}, {0x4A0002, 0x0088}, {0x4A0012, 0}}))
        want.push_back(w);
    EXPECT_EQ(m.port_writes(), want);
    EXPECT_TRUE(m.changed_only({}));
}

// The ROM switch picks the sound table. With 0 the ROM table is used even if RAM carries the tag.
// With 1 the RAM table is used, but only when all five tag bytes match; a missing tag or a wrong
// fifth byte makes the step bail.
TEST(BootSound, ReleaseAndSoundTableChoice) {
    struct Case {
        const char* name;
        uint32_t rom_switch;
        bool tag;
        char letter;
        int32_t result;
        uint32_t table;
    };
    const Case cases[] = {
        {"ROM table whatever RAM holds", 0, true, 'O', 0, 0x0E8000},
        {"RAM table with its tag", 1, true, 'O', 0, 0x418008},
        {"RAM table asked for, no tag", 1, false, 'O', -1, 0},
        {"RAM table asked for, wrong letter", 1, true, 'X', -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom32(GB_SOUND_TABLE_SWITCH, c.rom_switch);
        if (c.tag) m.ram_bytes(GM_SOUND_COPY_TAG, {'K', 'O', 'R', 'V', static_cast<uint32_t>(c.letter)});
        // Starts at 1 so that the clearing can be seen.
        m.ram8(GM_SOUND_MUTE, 1);
        for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0 + i;
        for (int i = 0; i < 7; i++) m.regs.a[i] = 0xA0 + i;
        ASSERT_EQ(m.call(Zq_0E90A6, 0x0E90A6), c.result);
        if (c.result < 0) {
            EXPECT_TRUE(m.port_writes().empty()); // decided before the sound CPU is touched
            continue;
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(GM_SOUND_TABLE_PTR, c.table));
        EXPECT_TRUE(m.ram8_is(GM_SOUND_MUTE, 0));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        // The step saves 15 registers of 4 bytes, which accounts for the 60 bytes of stack allowed
        // in the range check below.
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m.changed_only({{GM_SOUND_TABLE_PTR, 4}, {GM_SOUND_MUTE, 1}, {m.entry.a[7] - 60, 60}}));
        const auto& w = m.port_writes();
        // Has to be an ASSERT, because the lines below index the log up to entry 2,049. The two
        // bytes at 0xC80000 come first, and then shared RAM is zeroed byte by byte in ascending
        // order.
        ASSERT_EQ(w.size(), 2u + 2048u);
        EXPECT_EQ(w[0], (port_write_t{0xC80000, 0}));
        EXPECT_EQ(w[1], (port_write_t{0xC80001, 0}));
        for (uint32_t i = 0; i < 2048; i++) EXPECT_EQ(w[2 + i], (port_write_t{GM_SHARED_RAM + i, 0})) << i;
    }
}

// Copies 0x2000 longs, or 0x8000 bytes, through two nested calls. Every source long has its own
// value, so a first or last long taken from the wrong offset would show.
TEST(BootPalette, CopiedWithBothCallsLeftBelow) {
    Machine m;
    for (uint32_t i = 0; i < 0x2000; i++) m.rom32(GB_PALETTE_IMAGE + 4 * i, 0x01000000 + i * 3);
    m.regs.d[0] = 0x12340000;
    ASSERT_EQ(m.call(Zq_0E9214, 0x0E9214), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_EQ(m.peek32(GM_PALETTE_BASE), 0x01000000u);
    EXPECT_EQ(m.peek32(GM_PALETTE_BASE + 0x7FFC), 0x01000000u + 0x1FFF * 3);
    EXPECT_TRUE(m.reg(A0, GB_PALETTE_IMAGE + 0x8000));
    EXPECT_TRUE(m.reg(A1, 0x448000));
    // The loop counter is the low word of D0, which runs out at 0xFFFF; the high half 0x1234 is
    // never touched.
    EXPECT_TRUE(m.reg(D0, 0x1234FFFF));
    // Both nested calls leave their return addresses in the stack memory, the outer one at -4 and
    // the inner one at -8.
    EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0E921A));
    EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x0EDE88));
    EXPECT_TRUE(m.changed_only({{GM_PALETTE_BASE, 0x8000}, {m.entry.a[7] - 8, 8}}));
}

// Gives gb_scroll_setup, which takes only the memory, the shape of a native routine. It has to do
// the return itself, since the setup function has no registers with which to pop the return
// address.
int32_t scroll_setup_only(native_mem_t* fm, native_regs_t* r) {
    gb_scroll_setup(fm);
    zq_rts(r);
    return 0;
}

// The ten position longs are cleared in both orientations; only the register values depend on the
// flip word.
TEST(BootScroll, PositionsClearedAndRegistersByOrientation) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "normal");
        Machine m;
        // Non-zero beforehand, so that a long left out of the clear is noticed. Ten longs are the
        // 40 bytes of the range check.
        for (uint32_t i = 0; i < 10; i++) m.ram32(GM_SCROLL_X + 4 * i, 0x11111111);
        m.ram16(GM_SCREEN_FLIP, flipped ? 0xFFFF : 0);
        ASSERT_EQ(m.call(scroll_setup_only, 0x0E90B6), 0);
        for (uint32_t i = 0; i < 10; i++) EXPECT_TRUE(m.ram32_is(GM_SCROLL_X + 4 * i, 0));
        EXPECT_TRUE(m.changed_only({{GM_SCROLL_X, 40}}));
        // Two single registers come first, then four pairs of registers 8 bytes apart. Within the
        // pairs the first value moves by 0x100 from one to the next, down from 0x5A00 when flipped
        // and up from 0xF600 otherwise, while the second value stays the same.
        const auto want = flipped ? bytes_of({{0x660018, 158},
                                              {0x66001A, 257},
                                              {0x660000, 0x5A00},
                                              {0x660008, 0x7080},
                                              {0x660002, 0x5900},
                                              {0x66000A, 0x7080},
                                              {0x660004, 0x5800},
                                              {0x66000C, 0x7080},
                                              {0x660006, 0x5700},
                                              {0x66000E, 0x7080}})
                                  : bytes_of({{0x660018, 41},
                                              {0x66001A, 31},
                                              {0x660000, 0xF600},
                                              {0x660008, 0xFF80},
                                              {0x660002, 0xF700},
                                              {0x66000A, 0xFF80},
                                              {0x660004, 0xF800},
                                              {0x66000C, 0xFF80},
                                              {0x660006, 0xF900},
                                              {0x66000E, 0xFF80}});
        EXPECT_EQ(m.port_writes(), want);
    }
}

// Each fill runs through the block-copy service: the fill word (or the character image) lands from
// the first to the last of its count + 1 words.
TEST(BootFills, FillsThroughTheBlockCopy) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        // The service moves count + 1 words, so the last one lies at dst + 2 * count. A source
        // stride of 0 reads the same fill word again and again; 2 walks through an image.
        uint32_t entry, src, dst, count, src_stride;
    };
    const Case cases[] = {
        {"line RAM cleared", Zq_0E907E, 0x0E907E, GB_FILL_WORD, GM_LINE_RAM, 0x800, 0},
        {"video registers", Zq_0E90B6, 0x0E90B6, GB_FILL_WORD, GM_VIDEO_CTRL, 16, 0},
        {"character image", Zq_0E90E6, 0x0E90E6, GM_ROM_GLYPHS, GM_CHAR_RAM, 0x1000, 2},
        {"work RAM", Zq_0E9170, 0x0E9170, GB_FILL_WORD, GM_WRAM_BASE, 0xC000, 0},
        {"line RAM behind 0x621000", Zq_0E91EC, 0x0E91EC, GB_FILL_WORD, 0x621002, 0x1000, 0},
        {"re-initialisation starts with sprite RAM", Zq_0E9224, 0x0E9224, GB_FILL_WORD, GM_SPRITE_RAM, 0x8000,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.rom16(GB_FILL_WORD, 0x0000);
        m.rom16(GB_LINE_PROGRAM, 0xFFFF); // an empty line-RAM program
        // The first word already has bit 15 set, so a step that goes on to the line-RAM program
        // finds its end at once.
        m.rom16(c.src, c.src_stride ? 0x1234 : 0);
        // For the character image this is the last source word, number 0x1000 counted from 0; a
        // copy that stopped one word short would miss it.
        m.rom16(c.src + 2 * c.count, c.src_stride ? 0x5678 : 0);
        // The line-RAM step writes its blocks over the cleared area right after the fill.
        const bool ram = c.dst != GM_VIDEO_CTRL && c.entry != 0x0E907E;
        if (ram) {
            // Marks the first and the last word of the target with values that no fill leaves
            // there, so the checks after the call prove that both ends were written.
            m.ram16(c.dst, 0xAAAA);
            m.ram16(c.dst + 2 * c.count, 0xBBBB);
        }
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        EXPECT_TRUE(m.returned());
        if (ram) {
            EXPECT_TRUE(m.ram16_is(c.dst, c.src_stride ? 0x1234 : 0));
            EXPECT_TRUE(m.ram16_is(c.dst + 2 * c.count, c.src_stride ? 0x5678 : 0));
        } else if (c.dst == GM_VIDEO_CTRL) {
            EXPECT_FALSE(m.port_writes().empty());
        }
    }
}

// The runner kicks the watchdog for each entry it reads, the closing zero included. An empty list
// therefore gives one write, and the port step gives 1 + 16 + 1. The whole list is judged before
// the first step runs.
TEST(BootList, Cases) {
    struct Case {
        const char* name;
        std::vector<uint32_t> list;
        int32_t result;
        size_t port_writes;
    };
    const Case cases[] = {
        {"empty list: one watchdog kick", {0}, 0, 1},
        {"the port step, then the end", {0x0E9198, 0}, 0, 1 + 16 + 1},
        {"a foreign step bails before any write", {0x0E9198, 0x012345, 0}, -1, 0},
        {"no end within the bound", std::vector<uint32_t>(32, 0x0E9198), -1, 0},
        // The pivot fill's 32,769th word lands on the two unmapped bytes behind pivot RAM, as the
        // game's count + 1 does: two port writes between the kicks.
        {"the video clear step", {0x0E90EE, 0}, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        for (size_t i = 0; i < c.list.size(); i++)
            m.rom32(GB_BOOT_LIST + 4 * static_cast<uint32_t>(i), c.list[i]);
        // Puts a zero directly behind 32 steps. The list does end there, but past the bound, so
        // the runner still has to bail with no port write, although its first step is a valid one.
        if (c.list.size() == 32) m.rom32(GB_BOOT_LIST + 128, 0);
        m.regs.a[0] = 0xA0;
        ASSERT_EQ(m.call(Zq_0E9032, 0x0E9032), c.result);
        EXPECT_EQ(m.port_writes().size(), c.port_writes);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_EQ(m.port_writes().front(), (port_write_t{GB_WATCHDOG, 0}));
        EXPECT_EQ(m.port_writes().back(), (port_write_t{GB_WATCHDOG, 0}));
        // A0 ends behind the closing zero: a list of one step and its end is 2 longs, so it stops
        // at GB_BOOT_LIST + 8.
        const uint32_t end = GB_BOOT_LIST + 4 * static_cast<uint32_t>(c.list.size());
        // The zero that ended the list is still in D0, and the flags are those of loading it: Z
        // set, N clear.
        EXPECT_TRUE(m.reg(D0, 0));
        EXPECT_TRUE(m.cc("nZ"));
        // The video clear has calls of its own and so reaches deeper into the stack, up to 96
        // bytes, and it may write 0x40000 bytes from the start of sprite RAM.
        if (c.list[0] == 0x0E90EE) {
            EXPECT_TRUE(m.reg(A0, end));
            EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 96, 96}, {GM_SPRITE_RAM, 0x40000}}));
        } else if (c.list.size() > 1) {
            EXPECT_TRUE(m.reg(A0, end)); // popped back after each step
            // While a step runs, A0 is kept on the stack. After the first entry it points at the
            // second, hence GB_BOOT_LIST + 4, with the step's return address below it.
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, GB_BOOT_LIST + 4));
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, GB_BOOT_STEP_RETURN));
            EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 8, 8}}));
        } else {
            EXPECT_TRUE(m.reg(A0, end));
            EXPECT_TRUE(m.changed_only({}));
        }
    }
}

} // namespace

namespace {

// This helper and the two after it fix the extra arguments, so that a plain routine pointer can be
// handed to the machine. They pop no return address, which is why the tests use run and expect A7
// back at its entry value.
int32_t line_blocks_boot(native_mem_t* fm, native_regs_t* r) {
    return gb_line_blocks(fm, r, true);
}
int32_t line_blocks_scene(native_mem_t* fm, native_regs_t* r) {
    return gb_line_blocks(fm, r, false);
}
int32_t line_program(native_mem_t* fm, native_regs_t* r) {
    return gb_line_program(fm, r, GB_LINE_PROGRAM, GB_LINE_PROGRAM_RETURN);
}

// Both forms have to give the same blocks and leave the same registers, so one set of checks
// serves for the two.
TEST(BootLineRam, BlocksAndTheirFillsInBothForms) {
    for (bool boot : {true, false}) {
        SCOPED_TRACE(boot ? "boot form" : "scene form");
        Machine m;
        for (uint32_t k = 0; k < 8; k++) m.rom_words(GB_LINE_BLOCKS + 4 * k, {k, 0x1230 + k});
        // Word 7 of the table belongs to block 7. Its 0x4000 is combined with that block's 0x1237
        // to give 0x5237, seen as 0x5230 once the low four bits are masked off. Block 0 has no
        // such bit and stays 0x1230.
        m.rom16(GM_ROM_LINE_SECTION_BITS + 14, 0x4000);
        m.regs.d[0] = 0x77770000;
        ASSERT_EQ(m.run(boot ? line_blocks_boot : line_blocks_scene, 0x0E907E), 0);
        // G | H of each block (the low bits there are the fills' own).
        EXPECT_EQ(m.peek16(GM_LINE_RAM + 500) & 0xFFF0, 0x1230u);
        EXPECT_EQ(m.peek16(GM_LINE_RAM + 512 * 7 + 500) & 0xFFF0, 0x5230u);
        // The low word is an expired loop counter; the high half stays as it was set.
        EXPECT_TRUE(m.reg(D0, 0x7777FFFF));
        EXPECT_TRUE(m.reg(A0, GB_LINE_PROGRAM));
        EXPECT_TRUE(m.reg(A1, 0x621000));
        EXPECT_TRUE(m.reg(A7, m.entry.a[7]));
        EXPECT_TRUE(m.kept({A6}));
    }
}

TEST(BootLineRam, ProgramFillsEachSectionAndEnds) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "normal");
        Machine m;
        // One triple and then a word with bit 15 set, which ends the list. The third word of the
        // triple, 0x8001, is the value that is filled in.
        m.rom_words(GB_LINE_PROGRAM, {0x02, 0x05, 0x8001, 0xFFFF});
        m.rom16(GB_LINE_ADDRESS_RETURN - 4, 0xA038);
        m.ram16(GM_SCREEN_FLIP, flipped ? 0xFFFF : 0);
        m.regs.sr = 0x2700;
        m.regs.d[0] = 0x11110000;
        m.regs.a[0] = 0xA0;
        m.regs.a[6] = 0xA6;
        m.regs.d[1] = 0xD1;
        ASSERT_EQ(m.run(line_program, 0x0E907E), 0);
        const uint32_t k = GM_LINE_ADDRESS_AREA + 0x2200 +
                           rd16(m.fm, flipped ? GM_ROM_LINE_BASE_FLIPPED : GM_ROM_LINE_BASE_UNFLIPPED);
        // When flipped the fill runs downwards. The step is -2 as an unsigned value, and the
        // products below wrap, so k + 223 * step is 446 bytes under k.
        const uint32_t step = flipped ? 0u - 2 : 2u;
        EXPECT_EQ(m.peek16(k), 0x8001u);
        EXPECT_EQ(m.peek16(k + 223 * step), 0x8001u);
        // Word 224 must still be zero: a section gets exactly 224 words, numbers 0 to 223.
        EXPECT_EQ(m.peek16(k + 224 * step), 0u);
        EXPECT_EQ(m.peek16(k + 2048 + 223 * step), 0x8001u);
        // The end word is written after the program at an address that also depends on the
        // orientation.
        EXPECT_EQ(m.peek16(flipped ? GB_LINE_PROGRAM_END_FLIPPED : GB_LINE_PROGRAM_END), 0x0800u);
        EXPECT_TRUE(m.kept({D0, D1, D2, A0, A1, A6, A7}));
        EXPECT_TRUE(m.cc("Nz"));
    }
}

// Prepares two sprite banks alike: 12 longs from the list for the orientation, then 46 copies of
// the 16-byte blank sprite, and zeros up to the end of the bank.
TEST(BootSprites, BanksPreparedByOrientation) {
    for (bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "normal");
        Machine m;
        // Here 1 selects the flipped values, as 0xFFFF does in the scroll test, so the flip word
        // need not have all its bits set.
        m.ram16(GM_SCREEN_FLIP, flipped ? 1 : 0);
        for (uint32_t i = 0; i < 12; i++) {
            m.rom32(GB_SPRITE_BANKS + 4 * i, 0x11000000 + i);
            m.rom32(GB_SPRITE_BANKS_FLIPPED + 4 * i, 0x22000000 + i);
        }
        for (uint32_t b = 0; b < 16; b++) m.rom8(GB_BLANK_SPRITE + b, 0xB0 + b);
        // The last word of each bank is set beforehand to show that the clear reaches the very
        // end.
        m.ram16(GM_SPRITE_RAM + 0x8000 - 2, 0xFFFF);
        m.ram16(GM_SPRITE_RAM + 0x10000 - 2, 0xFFFF);
        ASSERT_EQ(m.call(Zq_0E921C, 0x0E921C), 0);
        EXPECT_TRUE(m.returned());
        const uint32_t first = flipped ? 0x22000000 : 0x11000000;
        const uint32_t ctl = flipped ? 0x2100 : 0x0100;
        for (uint32_t bank : {GM_SPRITE_RAM, GB_SPRITE_BANK_1}) {
            EXPECT_EQ(m.peek32(bank), first);
            // The control word replaces the low half of long 10, which occupies 0x28 to 0x2B. Long
            // 11 at offset 44 comes through unchanged.
            EXPECT_EQ(m.peek16(bank + 0x2A), ctl);
            EXPECT_EQ(m.peek32(bank + 44), first + 11);
            EXPECT_EQ(m.peek8(bank + 0x30), 0xB0u);
            // Copy 45 is the last one and its final byte is 0xB0 + 15 = 0xBF. The byte right
            // behind it, at 0x30 + 736, must be zero.
            EXPECT_EQ(m.peek8(bank + 0x30 + 16 * 45 + 15), 0xBFu);
            EXPECT_EQ(m.peek8(bank + 0x30 + 16 * 46), 0u);
            EXPECT_EQ(m.peek16(bank + 0x8000 - 2), 0u);
        }
        EXPECT_TRUE(m.ram16_is(GM_SPRITE_CONTROL_WORD, ctl));
        // The two longs are 0x8000 apart, the size of one bank, so they name the same offset in
        // each of the two.
        EXPECT_TRUE(m.ram32_is(GM_SPRITE_BANK_LOW, 0x603420));
        EXPECT_TRUE(m.ram32_is(GM_SPRITE_BANK_LOW + 4, 0x60B420));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, GB_SPRITE_CONTROL_RETURN));
        EXPECT_TRUE(
            m.changed_only({{GM_SPRITE_RAM, 0x10000}, {GM_SPRITE_BANK_LOW, 10}, {m.entry.a[7] - 4, 4}}));
    }
}

// The re-initialisation's only port writes, the last word of the pivot clear (it lands behind pivot
// RAM) and the scroll registers, come long before it walks the line-RAM program list; a list
// without its end marker within the walk's bound must bail before any of them.
TEST(BootReinit, ProgramListJudgedBeforeAnyWrite) {
    struct Case {
        const char* name;
        int end_triple; // triple whose first word ends the list, -1 none
        int32_t result;
    };
    // A triple takes 6 bytes and the walk reads triples 0 to GB_LINE_PROGRAM_LIMIT - 1. A marker
    // on the last of these is found; one triple later it counts as missing, and the result is the
    // same as with no marker.
    const Case cases[] = {{"no end marker at all", -1, -1},
                          {"the end marker one past the walk's bound", GB_LINE_PROGRAM_LIMIT, -1},
                          {"the end marker on the last triple the walk reads", GB_LINE_PROGRAM_LIMIT - 1, 0},
                          {"an empty program", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // A non-zero fill word makes the clears visible in RAM and gives the single word that
        // reaches the ports a value of its own.
        m.rom16(GB_FILL_WORD, 0x1234);
        // Bit 15 alone ends the list.
        if (c.end_triple >= 0) m.rom16(GB_LINE_PROGRAM + 6 * static_cast<uint32_t>(c.end_triple), 0x8000);
        ASSERT_EQ(m.call(Zq_0E9224, 0x0E9224), c.result);
        if (c.result < 0) {
            EXPECT_TRUE(m.port_writes().empty());
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        EXPECT_TRUE(m.returned());
        // The pivot clear moves 0x8000 + 1 words, so its last one lands at offset 0x10000, right
        // behind pivot RAM, and is logged as port bytes 0x12 and 0x34. It comes before the scroll
        // registers, hence the order in which the list is put together.
        auto want = bytes_of({{GM_PIVOT_RAM + 0x10000, 0x1234}});
        const auto scroll = bytes_of({{0x660018, 41},
                                      {0x66001A, 31},
                                      {0x660000, 0xF600},
                                      {0x660008, 0xFF80},
                                      {0x660002, 0xF700},
                                      {0x66000A, 0xFF80},
                                      {0x660004, 0xF800},
                                      {0x66000C, 0xFF80},
                                      {0x660006, 0xF900},
                                      {0x66000E, 0xFF80}});
        want.insert(want.end(), scroll.begin(), scroll.end());
        EXPECT_EQ(m.port_writes(), want);
        EXPECT_TRUE(m.ram16_is(GM_PIVOT_RAM + 2 * 0x1800, 0x1234));
        // The end word is written for an empty program as well, so it does not depend on a section
        // having been filled.
        EXPECT_TRUE(m.ram16_is(GB_LINE_PROGRAM_END, 0x0800));
        EXPECT_TRUE(m.changed_only({{GM_SPRITE_RAM, 0x40000},
                                    {GM_PALETTE_BASE, 0x8000},
                                    {GM_SCROLL_X, 40},
                                    {GM_SPRITE_BANK_LOW, 10},
                                    {m.entry.a[7] - 70, 70}}));
    }
}

} // namespace
