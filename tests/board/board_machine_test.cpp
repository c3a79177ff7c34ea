// Machine set-up, resets, tear-down and the audio pass-through.
#include "tests/board/board_fixture.h"

#include <gtest/gtest.h>

using namespace board_fixture;

// Drives a machine through its life: set-up on dirty memory, failed set-up, tear-down and reuse,
// both resets, interrupt acknowledgement and audio. The recorder stands in for the sound board and
// logs creations, resets and destructions, so tests compare machine fields with that log. Its
// state is shared between tests, so each one starts by resetting it, directly or through Board.
TEST(BoardMachine, InitOnGarbageGivesThePowerOnState) {
    recorder::reset();
    auto owner = std::make_unique<vexa_machine_t>();
    vexa_machine_t* m = owner.get();
    // make_unique hands over zeroed memory, which would hide a field that vexa_init leaves unset;
    // with this fill such a field reads as 0xA5 bytes.
    memset(m, 0xA5, sizeof *m);
    char err[128] = "";
    ASSERT_EQ(vexa_init(m, zip_for(stop_program()).c_str(), err, sizeof err), 0) << err;
    EXPECT_EQ(G, m);
    EXPECT_EQ(m->input_buttons, 0xFFFF);
    EXPECT_EQ(m->input_joy, 0xFFFF);
    EXPECT_EQ(m->input_coins, 0xFE);
    EXPECT_EQ(m->frame, 0u);
    EXPECT_EQ(m->total_cycles, 0);
    EXPECT_EQ(m->watchdog_armed, 0);
    EXPECT_EQ(m->write_hook, nullptr);
    EXPECT_EQ(m->stop_pc, 0u);
    EXPECT_EQ(m->unmapped_reads, 0);
    EXPECT_EQ(m->sound, &recorder::board);
    EXPECT_EQ(m->hook_ctx, &recorder::board);
    EXPECT_EQ(recorder::state.rom, m->rom[ROM_SOUND].data);
    EXPECT_EQ(recorder::state.samples, m->rom[ROM_SAMPLES].data);
    EXPECT_EQ(recorder::state.resets, std::vector<int>{1}) << "the sound CPU is held in reset";
    EXPECT_EQ(m->eeprom.state, EEPROM_IDLE);
    for (int i = 0; i < EEPROM_WORDS; i++) ASSERT_EQ(m->eeprom.data[i], 0xFFFF);
    for (size_t i = 0; i < sizeof m->pal; i++) ASSERT_EQ(m->pal[i], 0) << "pal " << i;
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), ENTRY) << "the long at program ROM address 4";
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_SP), STACK);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_CPU_TYPE), unsigned(M68K_CPU_TYPE_68EC020));
    vexa_free(m);
}

TEST(BoardMachine, FailedInitLeavesNothingAllocated) {
    recorder::reset();
    auto owner = std::make_unique<vexa_machine_t>();
    vexa_machine_t* m = owner.get();
    char err[256] = "";
    EXPECT_EQ(vexa_init(m, romset_fixture::temp_path("absent.zip").c_str(), err, sizeof err), -1);
    // rfind with position 0 matches only at the start, so this is a prefix test and the rest of
    // the message may vary.
    EXPECT_EQ(std::string(err).rfind("cannot open zip", 0), 0u) << err;
    EXPECT_EQ(recorder::state.creates, 0);

    // Now the ROM set is valid and the failure comes at the sound board, so the null checks below
    // cover ROM regions that had been loaded.
    recorder::state.fail_create = true;
    EXPECT_EQ(vexa_init(m, zip_for(stop_program()).c_str(), err, sizeof err), -1);
    EXPECT_STREQ(err, "cannot create sound board");
    for (int i = 0; i < ROM_REGION_COUNT; i++) EXPECT_EQ(m->rom[i].data, nullptr);
    EXPECT_EQ(m->sound, nullptr);
    EXPECT_NE(G, m);
    // fail_create is still set, so this takes the same failure path with nowhere to put the
    // message.
    EXPECT_EQ(vexa_init(m, zip_for(stop_program()).c_str(), nullptr, 0), -1) << "no buffer, no crash";
}

TEST(BoardMachine, FreeClearsEveryPointerAndInitWorksAgain) {
    Board b;
    vexa_machine_t* m = b.m;
    vexa_free(m);
    EXPECT_EQ(recorder::state.destroys, 1);
    EXPECT_EQ(m->sound, nullptr);
    EXPECT_EQ(m->hook_ctx, nullptr);
    EXPECT_EQ(m->dpram_read_hook, nullptr);
    EXPECT_EQ(m->dpram_write_hook, nullptr);
    EXPECT_EQ(m->sound_reset_hook, nullptr);
    EXPECT_EQ(G, nullptr);
    for (int i = 0; i < ROM_REGION_COUNT; i++) EXPECT_EQ(m->rom[i].data, nullptr);
    // A stray access after the free fails cleanly.
    EXPECT_EQ(m68k_read_memory_32(0), 0u);
    // Like the read above, this call takes no machine pointer, and G is null at this point.
    m68k_write_memory_8(0xC00000, 1);
    EXPECT_EQ(vexa_cycles_now(), 0);
    EXPECT_EQ(vexa_bus_rd8(m, 4), 0) << "program ROM is gone";
    vexa_bus_wr8(m, 0xC80000, 0);
    // A repeated free must not destroy the sound board again, so the count stays at 1.
    vexa_free(m);
    EXPECT_EQ(recorder::state.destroys, 1);

    char err[128] = "";
    // Also leaves a live machine for Board's destructor to free.
    ASSERT_EQ(vexa_init(m, zip_for(stop_program()).c_str(), err, sizeof err), 0) << err;
    EXPECT_EQ(m->sound, &recorder::board);
}

TEST(BoardMachine, HardAndSoftReset) {
    Board b(nop_program());
    vexa_machine_t* m = b.m;
    vexa_run_frame(m);
    vexa_run_frame(m);
    // Different non-zero values in four separate areas show which of them each reset clears.
    m->wram[10] = 1;
    m->pal[10] = 2;
    m->vctrl[3] = 3;
    m->latch_4a0004 = 4;
    // Arms the watchdog, and the next line selects the EEPROM, so the checks after the reset see a
    // real change.
    vexa_bus_wr8(m, 0x4A0000, 0);
    vexa_bus_wr8(m, VEXA_PORT_EEPROM, EEPROM_PIN_CS);
    const int64_t total = m->total_cycles;
    // Drops the reset logged during vexa_init, leaving only those caused below.
    recorder::state.resets.clear();

    vexa_soft_reset(m);
    EXPECT_EQ(m->wram[10], 1) << "soft reset keeps RAM";
    EXPECT_EQ(m->frame, 2u);
    EXPECT_EQ(m->watchdog_armed, 0);
    EXPECT_EQ(m->eeprom.state, EEPROM_IDLE) << "EEPROM deselected";
    EXPECT_EQ(m->eeprom.pins, 0);
    EXPECT_EQ(recorder::state.resets, std::vector<int>{1});
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), ENTRY);
    EXPECT_EQ(m->total_cycles, total);

    // The soft reset disarmed the watchdog, so it is armed again to give the hard reset something
    // to clear.
    vexa_bus_wr8(m, 0x4A0000, 0);
    vexa_reset(m);
    EXPECT_EQ(m->wram[10], 0) << "hard reset clears work RAM";
    EXPECT_EQ(m->pal[10], 2);
    EXPECT_EQ(m->vctrl[3], 3u);
    EXPECT_EQ(m->latch_4a0004, 4);
    EXPECT_EQ(m->frame, 0u);
    EXPECT_EQ(m->watchdog_armed, 0);
    EXPECT_EQ(m->total_cycles, total);
    // One entry from each call: a hard reset also resets the sound CPU exactly once.
    EXPECT_EQ(recorder::state.resets, (std::vector<int>{1, 1}));
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), ENTRY);
}

TEST(BoardMachine, IntAckLowersTheInputAndAsksForTheAutovector) {
    Board b;
    // Level 5 is neither of the two levels the frame raises, so the acknowledgement is not tied to
    // those.
    m68k_set_irq(5);
    EXPECT_EQ(int_ack(5), M68K_INT_ACK_AUTOVECTOR);
    EXPECT_EQ(m68ki_cpu.irq_level, 0u);
}

TEST(BoardMachine, AudioPassesThroughAndStopsWithoutASoundBoard) {
    Board b;
    vexa_machine_t* m = b.m;
    recorder::state.audio_frames = 5;
    EXPECT_EQ(vexa_audio_pending(m), 5);
    int16_t buf[16];
    memset(buf, 0x7F, sizeof buf);
    EXPECT_EQ(vexa_audio_render(m, buf, 3), 3);
    // Samples are interleaved in pairs, so frame 2, the last of the three rendered, sits at
    // indices 4 and 5.
    EXPECT_EQ(buf[4], 2);
    EXPECT_EQ(buf[5], -2);
    EXPECT_EQ(vexa_audio_pending(m), 2);
    oq_board_t* s = m->sound;
    m->sound = nullptr;
    memset(buf, 0x7F, sizeof buf);
    EXPECT_EQ(vexa_audio_pending(m), 0);
    // Eight frames of two samples would fill all 16 entries, so a write anywhere in the buffer
    // would show.
    EXPECT_EQ(vexa_audio_render(m, buf, 8), 0);
    for (int16_t x : buf) EXPECT_EQ(x, 0x7F7F) << "buffer untouched";
    // Put back so that vexa_free in Board's destructor finds the sound board again.
    m->sound = s;
}
