// ES5505 voices: register lanes, addressing and loops, filters, mixing, bank wrap and the
// interrupt latch, on synthetic sample ROMs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "sound/es5505.h"
#include "sound/sample_rom.h"

namespace {

// Test fixture around one chip and its own ROM. Writes go through the register port, and register
// 15 selects the page that later calls to w and r address, so the order of helper calls matters.
// No time passes until sample is called.
struct Chip {
    SampleRom rom;
    es5505_t es;
    // The chip gets a pointer into the vector, and the tests fill the ROM after this call, so the
    // bytes must never be reallocated and a Chip must not be copied.
    Chip() { es5505_init(&es, rom.data()); }
    void page(int p) { es5505_write(&es, 15, uint16_t(p), 0x00FF); }
    void w(int reg, uint16_t v) { es5505_write(&es, reg, v, 0xFFFF); }
    uint16_t r(int reg) { return es5505_read(&es, reg); }
    // Voice v at accumulator `accum`, running with `control`, stepping freq >> 1 per sample.
    void voice(int v, uint16_t control, uint16_t freq, uint32_t start, uint32_t end, uint32_t accum) {
        // The page stays selected afterwards, so a test can go on writing voice v's K1, K2 or
        // volumes with plain w calls.
        page(v);
        w(1, freq);
        w(2, uint16_t(start >> 16));
        w(3, uint16_t(start));
        w(4, uint16_t(end >> 16));
        w(5, uint16_t(end));
        w(10, uint16_t(accum >> 16));
        w(11, uint16_t(accum));
        w(0, control);
    }
    // Presets every filter stage of voice v, so a steady input passes the low-pass stages exactly.
    void stages(int v, int16_t value) {
        // Filter state lives 32 pages above the voice's own registers. This page also stays
        // selected, so set volumes and filter coefficients first.
        page(32 + v);
        for (int reg = 1; reg <= 6; reg++) w(reg, uint16_t(value));
    }
    // Advances every processed voice by one sample and fills out with left and right sums of four
    // output pairs, at 2 * pair and 2 * pair + 1.
    void sample(int32_t out[8]) { es5505_sample(&es, out); }
};

TEST(Es5505, PowerOnIsSilentAndVolumeTableHasItsCurve) {
    Chip c;
    int32_t out[8];
    c.sample(out);
    for (int i = 0; i < 8; i++) EXPECT_EQ(out[i], 0) << "sum " << i;
    EXPECT_EQ(c.es.vol_table[0x0F], 0);
    // These values fit an exponent in the high nibble and a mantissa with an implied leading one
    // in the low nibble: 0x80 gives 2^7 = 0x80, and 0xFF gives 31/16 x 2^14 = 0x7C00.
    EXPECT_EQ(c.es.vol_table[0x10], 1);
    EXPECT_EQ(c.es.vol_table[0x80], 0x80);
    EXPECT_EQ(c.es.vol_table[0xFF], 0x7C00);
    EXPECT_EQ(c.es.active, 31);
    EXPECT_EQ(c.r(14), 0x80);
    EXPECT_EQ(es5505_sample_rate(31), 29761u);
    EXPECT_EQ(es5505_sample_period(31), 24576738u);
}

TEST(Es5505, RegisterLanesAndFieldWidths) {
    struct Case {
        const char* what;
        int page, reg;
        uint16_t data, mask, expect;
    };
    // Mask bits that are set mark the byte lanes being written. Where a lane is masked out, the
    // expected value includes its power-on content: left volume still reads 0x80 in its high byte,
    // and the voice count stays 31.
    const Case cases[] = {
        {"freq keeps bit 0 clear", 0, 1, 0xFFFF, 0xFFFF, 0xFFFE},
        {"start low keeps bits 5-15", 0, 3, 0xFFFF, 0xFFFF, 0xFFE0},
        {"start high keeps bits 0-12", 0, 2, 0xFFFF, 0xFFFF, 0x1FFF},
        {"end low", 0, 5, 0x1234, 0xFFFF, 0x1220},
        {"control reads bits 12-15 set", 0, 0, 0x0F00, 0xFFFF, 0xFF00},
        {"control high lane only", 0, 0, 0x0203, 0xFF00, 0xF203},
        {"k1 keeps bits 4-15", 0, 7, 0xFFFF, 0xFFFF, 0xFFF0},
        {"lvol from the high byte", 0, 8, 0x12FF, 0xFFFF, 0x1200},
        {"lvol ignores a low-byte write", 0, 8, 0x0055, 0x00FF, 0x8000},
        {"rvol high-byte write", 0, 9, 0x4400, 0xFF00, 0x4400},
        {"accum high keeps bits 16-28", 0, 10, 0xFFFF, 0xFFFF, 0x1FFF},
        {"accum low all bits", 0, 11, 0xFFFF, 0xFFFF, 0xFFFF},
        {"register 12 reads 0", 0, 12, 0xFFFF, 0xFFFF, 0},
        {"mode keeps bits 0-2 and 11-15", 64, 8, 0x0000, 0xFFFF, 0x07F8},
        {"mode all set", 64, 8, 0xFFFF, 0xFFFF, 0xFFFF},
        {"pages 64+ have no freq", 64, 1, 0xFFFF, 0xFFFF, 0},
        {"stage4 full word", 32, 1, 0x8001, 0xFFFF, 0x8001},
        {"stage2 low byte", 32, 4, 0x00AB, 0x00FF, 0x00AB},
        {"voice count ignores the high lane", 0, 13, 0x0F00, 0xFF00, 31},
        {"voice count low lane", 0, 13, 0x00EF, 0x00FF, 0x0F},
    };
    for (const Case& k : cases) {
        Chip c;
        c.page(k.page);
        es5505_write(&c.es, k.reg, k.data, k.mask);
        EXPECT_EQ(c.r(k.reg), k.expect) << k.what;
    }
}

TEST(Es5505, FilterStateWritesSignExtendOnlyWithTheHighByte) {
    Chip c;
    c.page(32 + 3);
    c.w(6, 0x8000);
    EXPECT_EQ(c.es.voice[3].stage1, -32768);
    es5505_write(&c.es, 6, 0x0012, 0x00FF); // low byte only: the upper bits stay
    EXPECT_EQ(c.es.voice[3].stage1, int32_t(0xFFFF8012));
    // Planted directly because a port write cannot leave a value wider than 16 bits here. It shows
    // that a low-byte write keeps everything above bit 7.
    c.es.voice[3].stage2 = 0x12345;
    es5505_write(&c.es, 4, 0x0077, 0x00FF);
    EXPECT_EQ(c.es.voice[3].stage2, 0x12377);
    // Writing the high byte extends the sign from bit 15 again, so bit 16 of 0x12377 disappears
    // while the low byte 0x77 survives.
    es5505_write(&c.es, 4, 0x7F00, 0xFF00);
    EXPECT_EQ(c.es.voice[3].stage2, 0x7F77);
}

TEST(Es5505, AddressingAndLoops) {
    struct Case {
        const char* what;
        uint16_t control, freq;
        uint32_t start, end, accum;
        int samples;
        uint32_t accum_after;
        uint16_t control_after; // bits 0-11
    };
    // Control bit 0 stops, bit 3 loops, bit 4 makes the loop bidirectional, bit 5 enables the
    // interrupt and bit 6 runs backward. Stepping 0x10 from 0x2000 gives 0x2010: a forward loop
    // subtracts the length 0x1000 to reach 0x1010, while a bidirectional one reflects to 0x1FF0
    // and sets bit 6. In the last case the sum wraps to 0x100 before it is compared with end, so
    // the voice keeps running.
    const Case cases[] = {
        {"one word per sample", 0x0000, 0x400, 0, 0x100000, 0x1000, 3, 0x1600, 0x0000},
        {"fractional step", 0x0000, 0x0202, 0, 0x100000, 0, 2, 0x202, 0x0000},
        {"forward loop overshoot", 0x0008, 0x0020, 0x1000, 0x2000, 0x2000, 1, 0x1010, 0x0008},
        {"bidirectional turn", 0x0018, 0x0020, 0x1000, 0x2000, 0x2000, 1, 0x1FF0, 0x0058},
        {"backward loop", 0x0048, 0x0020, 0x1000, 0x2000, 0x1008, 1, 0x1FF8, 0x0048},
        {"backward bidirectional turn", 0x0058, 0x0020, 0x1000, 0x2000, 0x1008, 1, 0x1008, 0x0018},
        {"landing on end is no boundary", 0x0000, 0x0020, 0, 0x2000, 0x1FF0, 1, 0x2000, 0x0000},
        {"stop past end", 0x0000, 0x0020, 0, 0x2000, 0x1FF8, 1, 0x2008, 0x0001},
        {"stop with interrupt enable", 0x0020, 0x0020, 0, 0x2000, 0x1FF8, 1, 0x2008, 0x0021},
        {"stopped voice does not move", 0x0001, 0x0400, 0, 0x2000, 0x1000, 4, 0x1000, 0x0001},
        {"accumulator wraps at 29 bits", 0x0000, 0x0400, 0, 0x1FFFFFFF, 0x1FFFFF00, 1, 0x100, 0x0000},
    };
    for (const Case& k : cases) {
        Chip c;
        c.voice(0, k.control, k.freq, k.start, k.end, k.accum);
        int32_t out[8];
        for (int i = 0; i < k.samples; i++) c.sample(out);
        EXPECT_EQ(c.es.voice[0].accum, k.accum_after) << k.what;
        // Bit 7 is masked out here and checked by the interrupt test instead.
        EXPECT_EQ(c.es.voice[0].control & 0x0F7F, k.control_after) << k.what;
    }
}

TEST(Es5505, InterpolationAndBankWrapThroughTheFirstStage) {
    // With K1 = 4095 the first low-pass stage from 0 gives x * 4095 / 4096, truncated.
    struct Case {
        const char* what;
        int bank;
        uint32_t accum;
        int32_t stage1;
    };
    // Accumulator bits 9-28 pick the word and bits 0-8 the fraction out of 512. Fraction 0x100
    // between 1000 and 2000 gives 1500, and 1500 * 4095 / 4096 truncates to 1499.
    const Case cases[] = {
        {"on a word", 0, 0x100 << 9, 1000 * 4095 / 4096},
        {"halfway up a ramp", 0, (0x100 << 9) | 0x100, 1499},
        {"a quarter of the way", 0, (0x100 << 9) | 0x80, 1249},
        {"last word of a bank meets its first", 1, (0xFFFFFu << 9) | 0x100, 1999},
        {"bank 3", 3, 0x10 << 9, -4095},
    };
    for (const Case& k : cases) {
        Chip c;
        c.rom.set(0, 0x100, 1000);
        c.rom.set(0, 0x101, 2000);
        c.rom.set(1, 0xFFFFF, 1000);
        c.rom.set(1, 0, 3000);
        c.rom.set(2, 0, 9999); // the next bank is never reached
        c.rom.set(3, 0x10, -4096);
        c.rom.set(3, 0x11, -4096);
        c.es.bank[0] = uint8_t(k.bank);
        // A frequency of 0 keeps the accumulator in place.
        c.voice(0, 0x0C00, 0, 0, 0x1FFFFFFF, k.accum);
        // On the voice's own page registers 7 and 6 are coefficients, with the value in bits 4-15,
        // so 0xFFF0 means 4095. On the filter page register 6 would be stage 1 instead.
        c.w(7, 0xFFF0);
        c.w(6, 0xFFF0);
        int32_t out[8];
        c.sample(out);
        EXPECT_EQ(c.es.voice[0].stage1, k.stage1) << k.what;
    }
}

TEST(Es5505, FiltersMixAndVolumes) {
    // Every stage preset to the input: the low-pass stages hold it exactly, the high-pass ones
    // follow their own rule.
    struct Case {
        const char* what;
        uint16_t mode_bits; // control bits 10-11
        uint8_t lvol, rvol;
        int pair;
        int32_t left, right;
    };
    // Each side is the filtered sample times its volume table entry, divided by 2048: 16384 * 0x80
    // / 2048 = 1024, and at volume 0xFF 16384 * 0x7C00 / 2048 = 253952.
    const Case cases[] = {
        {"low-pass, unity-ish volumes", 0x0C00, 0x80, 0x80, 0, 1024, 1024},
        {"pair 2 at full volume", 0x0C00, 0xFF, 0x80, 2, 253952, 1024},
        {"left below 0x10 is silent", 0x0C00, 0x0F, 0x90, 3, 0, 2048},
        {"low-pass with K2 for stage 3", 0x0800, 0x80, 0x80, 1, 1024, 1024},
        // hp(x, x, x, 4095) = 8190 + 8192 = 16382; then hp(16382, x, x, 4095) = 16380.
        {"two high-pass stages", 0x0000, 0x80, 0x80, 0, 16380 / 16, 16380 / 16},
        // lp keeps x = 16384 in stage 3; hp(16384, x, x, 4095) = 16382.
        {"low-pass then high-pass", 0x0400, 0x80, 0x80, 0, 16382 / 16, 16382 / 16},
    };
    for (const Case& k : cases) {
        Chip c;
        // A constant run of words makes interpolation return 0x4000 whatever the fraction.
        c.rom.fill(0, 0, 64, 0x4000);
        // Control bits 8-9 choose the output pair.
        c.voice(5, uint16_t(k.mode_bits | (k.pair << 8)), 0x400, 0, 0x1FFFFFFF, 0);
        c.w(6, 0xFFF0);
        c.w(7, 0xFFF0);
        c.w(8, uint16_t(k.lvol << 8));
        c.w(9, uint16_t(k.rvol << 8));
        // Must follow the coefficient and volume writes, because it moves to the filter page.
        c.stages(5, 0x4000);
        int32_t out[8];
        c.sample(out);
        for (int p = 0; p < 4; p++) {
            EXPECT_EQ(out[2 * p], p == k.pair ? k.left : 0) << k.what << " pair " << p << " left";
            EXPECT_EQ(out[2 * p + 1], p == k.pair ? k.right : 0) << k.what << " pair " << p << " right";
        }
    }
}

TEST(Es5505, VoicesAboveTheCountAreNotProcessed) {
    Chip c;
    c.voice(20, 0, 0x400, 0, 0x100000, 0);
    c.w(13, 10); // last voice 10
    int32_t out[8];
    c.sample(out);
    EXPECT_EQ(c.es.voice[20].accum, 0u);
    // The count is inclusive: voice 20 now runs and moves 0x400 >> 1 = 0x200, with its settings
    // intact from before.
    c.w(13, 20);
    c.sample(out);
    EXPECT_EQ(c.es.voice[20].accum, 0x200u);
}

TEST(Es5505, InterruptLatchTakesTheLowestVoiceFirst) {
    Chip c;
    // All three voices pass end in the first sample (0x1FF8 + 0x10 = 0x2008). Voice 5 is set up
    // before voice 3, so reading 3 first shows that the number decides, not the order of setup.
    c.voice(5, 0x0020, 0x20, 0, 0x2000, 0x1FF8);
    c.voice(3, 0x0020, 0x20, 0, 0x2000, 0x1FF8);
    c.voice(9, 0x0000, 0x20, 0, 0x2000, 0x1FF8); // no interrupt enable
    int32_t out[8];
    c.sample(out);
    // Reading register 14 returns the latched voice and releases the latch, so the second read
    // gives 0x80, meaning none.
    EXPECT_EQ(c.r(14), 3);
    EXPECT_EQ(c.r(14), 0x80);
    // The next pending voice is latched in the next sample, although every voice has stopped.
    c.sample(out);
    EXPECT_EQ(c.r(14), 5);
    c.sample(out);
    EXPECT_EQ(c.r(14), 0x80);
    // Each voice ends with its stop bit set and bit 7 clear, including voice 9, which never raised
    // an interrupt.
    for (int v : {3, 5, 9}) EXPECT_EQ(c.es.voice[v].control & 0x0081, 0x0001) << "voice " << v;
}

TEST(Es5505, FirstStageReadFetchesSampleRomThroughAStoppedVoice) {
    Chip c;
    c.rom.set(2, 0x4321, -2);
    c.es.bank[7] = 2;
    c.voice(7, 0x0001, 0, 0, 0, 0x4321u << 9);
    c.page(32 + 7);
    // The read has a side effect: the word at the accumulator's address in the voice's bank also
    // replaces stage 1.
    EXPECT_EQ(c.r(6), 0xFFFE);
    EXPECT_EQ(c.es.voice[7].stage1, -2);
    // A running voice answers with its filter state as it stands.
    c.es.voice[7].control = 0;
    // The ROM word is still -2, so reading 0x55 proves that no fetch took place.
    c.es.voice[7].stage1 = 0x55;
    EXPECT_EQ(c.r(6), 0x55);
}

} // namespace
