// The board with the real sound board: created from a test ROM set, it runs frames with both
// interrupts on the interpreter while the sound board produces audio and shares its RAM.
#include "board/vexa.h"
#include "cpu/m68kcpu.h"
#include "sound/korvu_oq.h"
#include "support/romset_fixture/romset_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> stop_program() {
    std::vector<uint8_t> p(0x800, 0);
    auto w = [&](uint32_t a, uint16_t x) {
        p[a] = static_cast<uint8_t>(x >> 8);
        p[a + 1] = static_cast<uint8_t>(x);
    };
    w(0, 0x0041), w(2, 0xFFF0), w(4, 0), w(6, 0x0400);
    for (uint32_t v = 2; v < 256; v++) w(4 * v + 2, 0x0700);
    w(4 * 26 + 2, 0x0500), w(4 * 27 + 2, 0x0600);
    w(0x500, 0x4E73), w(0x600, 0x4E73), w(0x700, 0x60FE);
    w(0x400, 0x46FC), w(0x402, 0x2000), w(0x404, 0x4E72), w(0x406, 0x2000), w(0x408, 0x60FA);
    return p;
}

int irq2 = 0, irq3 = 0;
void hook(unsigned int pc) {
    if (oq_kelvara_active()) return;
    irq2 += pc == 0x500;
    irq3 += pc == 0x600;
}

} // namespace

TEST(BoardWithSound, RunsFramesWithBothInterruptsAndProducesAudio) {
    auto owner = std::make_unique<vexa_machine_t>();
    vexa_machine_t* m = owner.get();
    char err[256] = "";
    ASSERT_EQ(
        vexa_init(m, romset_fixture::write_program_set(stop_program(), "sound.zip").c_str(), err, sizeof err),
        0)
        << err;
    ASSERT_NE(m->sound, nullptr);
    m68k_set_instr_hook_callback(hook);
    const int frames = 20;
    for (int f = 0; f < frames; f++) vexa_run_frame(m);
    EXPECT_EQ(irq2, frames);
    EXPECT_EQ(irq3, frames - 1);
    EXPECT_EQ(m->total_cycles, int64_t(frames) * FRAME_CYCLES);
    EXPECT_EQ(m->frame, uint64_t(frames));

    // About 814 audio frames per video frame, with the sound CPU held in reset.
    const int pending = vexa_audio_pending(m);
    EXPECT_GT(pending, frames * 800);
    EXPECT_LT(pending, frames * 830);
    std::vector<int16_t> buf(2 * 100);
    EXPECT_EQ(vexa_audio_render(m, buf.data(), 100), 100);
    EXPECT_EQ(vexa_audio_pending(m), pending - 100);

    // The shared RAM as the sound board keeps it.
    m68k_write_memory_16(0xC00010, 0xBEEF);
    EXPECT_EQ(oq_dpram_read8(m->sound, 0x10), 0xBEu);
    EXPECT_EQ(oq_dpram_read8(m->sound, 0x11), 0xEFu);
    oq_dpram_write8(m->sound, 0x20, 0x5A);
    EXPECT_EQ(vexa_bus_rd8(m, 0xC00020), 0x5A);

    m68k_set_instr_hook_callback(nullptr);
    vexa_free(m);
    EXPECT_EQ(m->sound, nullptr);
}
