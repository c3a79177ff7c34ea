// Frame scheduling on the real interpreter: both interrupts at their cycles, the overshoot carry,
// the watchdog, EEPROM busy time, the sound-cycle ratio, verification drain and the stop address.
#include "tests/board/board_fixture.h"

#include <gtest/gtest.h>

using namespace board_fixture;

namespace {

struct Visit {
    uint32_t pc;
    int64_t cycles; // vexa_cycles_now() when the instruction was about to run
    uint32_t irq_level;
};
std::vector<Visit> visits;
std::vector<uint32_t> watched;
std::function<void(uint32_t)> on_instruction;

void hook(unsigned int pc) {
    for (uint32_t w : watched)
        if (pc == w) visits.push_back({pc, vexa_cycles_now(), m68ki_cpu.irq_level >> 8});
    if (on_instruction) on_instruction(pc);
}

void watch(std::vector<uint32_t> pcs) {
    visits.clear();
    watched = std::move(pcs);
    on_instruction = nullptr;
    m68k_set_instr_hook_callback(hook);
}

std::vector<Visit> visits_of(uint32_t pc) {
    std::vector<Visit> v;
    for (const Visit& x : visits)
        if (x.pc == pc) v.push_back(x);
    return v;
}

} // namespace

TEST(BoardFrame, BothInterruptsAtTheirCycles) {
    Board b(stop_program());
    vexa_machine_t* m = b.m;
    watch({IRQ2_HANDLER, IRQ3_HANDLER});
    vexa_run_frame(m);
    // A stopped CPU uses each slice exactly, so the frame is exactly its length.
    EXPECT_EQ(m->total_cycles, FRAME_CYCLES);
    EXPECT_EQ(m->frame_carry, 0);
    EXPECT_EQ(m->frame, 1u);
    ASSERT_EQ(visits_of(IRQ2_HANDLER).size(), 1u);
    EXPECT_TRUE(visits_of(IRQ3_HANDLER).empty()) << "level 3 is raised at the end of the frame";
    EXPECT_EQ(m68ki_cpu.irq_level >> 8, VEXA_IRQ_END);
    // Level 2 is taken at the start of the first slice after 265,245 cycles; the handler's first
    // instruction sees the exception's own cycles on top.
    const int64_t exc = visits_of(IRQ2_HANDLER)[0].cycles - FRAME_CYCLES_BEFORE_IRQ2;
    EXPECT_GT(exc, 0);
    EXPECT_LT(exc, 100);
    EXPECT_EQ(visits_of(IRQ2_HANDLER)[0].irq_level, 0u) << "int_ack lowered the input";

    vexa_run_frame(m);
    ASSERT_EQ(visits_of(IRQ3_HANDLER).size(), 1u);
    EXPECT_EQ(visits_of(IRQ3_HANDLER)[0].cycles, FRAME_CYCLES + exc) << "taken at the next frame's start";
    EXPECT_EQ(visits_of(IRQ3_HANDLER)[0].irq_level, 0u);
    ASSERT_EQ(visits_of(IRQ2_HANDLER).size(), 2u);
    EXPECT_EQ(visits_of(IRQ2_HANDLER)[1].cycles, FRAME_CYCLES + FRAME_CYCLES_BEFORE_IRQ2 + exc);
    EXPECT_EQ(m->total_cycles, 2 * FRAME_CYCLES);
}

TEST(BoardFrame, MaskedInterruptIsReplacedByLevel3) {
    Board b(masked_program());
    vexa_machine_t* m = b.m;
    watch({IRQ2_HANDLER, IRQ3_HANDLER});
    for (int i = 0; i < 3; i++) vexa_run_frame(m);
    EXPECT_TRUE(visits.empty());
    EXPECT_EQ(m68ki_cpu.irq_level >> 8, VEXA_IRQ_END);
}

TEST(BoardFrame, OvershootIsCarriedIntoTheNextFrame) {
    Board b(nop_program());
    vexa_machine_t* m = b.m;
    watch({IRQ2_HANDLER});
    int64_t exc = -1;
    {
        // The exception time, measured on the stop program where slices are exact.
        Board s(stop_program());
        watch({IRQ2_HANDLER});
        vexa_run_frame(s.m);
        exc = visits_of(IRQ2_HANDLER)[0].cycles - FRAME_CYCLES_BEFORE_IRQ2;
    }
    Board n(nop_program());
    m = n.m;
    watch({IRQ2_HANDLER});
    int64_t start = 0;
    int32_t carry = 0;
    bool saw_overshoot = false;
    for (int f = 0; f < 40; f++) {
        vexa_run_frame(m);
        // Each frame runs 275,245 cycles less the previous overshoot plus its own.
        EXPECT_EQ(m->total_cycles - start, FRAME_CYCLES - carry + m->frame_carry) << "frame " << f;
        EXPECT_GE(m->frame_carry, 0);
        EXPECT_LT(m->frame_carry, 40);
        // Level 2 came after the first run: its budget less the carry, plus that run's overshoot.
        ASSERT_EQ(visits_of(IRQ2_HANDLER).size(), size_t(f + 1));
        const int64_t first_ov =
            visits_of(IRQ2_HANDLER)[f].cycles - exc - start - (FRAME_CYCLES_BEFORE_IRQ2 - carry);
        EXPECT_GE(first_ov, 0) << "frame " << f;
        EXPECT_LT(first_ov, 40) << "frame " << f;
        saw_overshoot |= m->frame_carry != 0;
        start = m->total_cycles;
        carry = m->frame_carry;
    }
    EXPECT_TRUE(saw_overshoot) << "the NOP loop should overshoot some slice";
    EXPECT_EQ(m->total_cycles, 40 * int64_t(FRAME_CYCLES) + m->frame_carry);
}

TEST(BoardFrame, RunCyclesBudgetsAtOrBelowZeroRunNothing) {
    Board b;
    vexa_machine_t* m = b.m;
    EXPECT_EQ(run_cycles(m, 0), 0);
    EXPECT_EQ(run_cycles(m, -5), 5);
    EXPECT_EQ(m->total_cycles, 0);
    EXPECT_TRUE(recorder::state.runs.empty());
}

TEST(BoardFrame, SoundCyclesFollowTheClockRatioWithTheRemainderCarried) {
    Board b(stop_program());
    vexa_machine_t* m = b.m;
    struct Step {
        int sound;
        int32_t rem;
    };
    const Step want[] = {{939, 4749340}, {939, 9498680}, {939, 14248020}, {940, 2774420}};
    // Once the CPU has stopped every slice is a whole 1,000 cycles; start from a remainder of 0.
    run_cycles(m, 2000);
    m->sound_cycle_rem = 0;
    for (const Step& s : want) {
        EXPECT_EQ(run_cycles(m, 1000), 0);
        ASSERT_FALSE(recorder::state.runs.empty());
        EXPECT_EQ(recorder::state.runs.back(), s.sound);
        EXPECT_EQ(m->sound_cycle_rem, s.rem);
    }
    // Without a sound board the remainder is still kept and whole cycles are dropped.
    oq_board_t* keep = m->sound;
    m->sound = nullptr;
    size_t runs = recorder::state.runs.size();
    run_cycles(m, 1000);
    EXPECT_EQ(recorder::state.runs.size(), runs);
    EXPECT_EQ(m->sound_cycle_rem, 7523760);
    m->sound = keep;
}

TEST(BoardFrame, SoundCycleTotalsAreExactOverManyFrames) {
    Board b(nop_program());
    vexa_machine_t* m = b.m;
    for (int f = 0; f < 60; f++) vexa_run_frame(m);
    const int64_t total = m->total_cycles;
    EXPECT_EQ(recorder::state.run_total, total * SOUND_CPU_HZ / MAIN_CPU_HZ);
    EXPECT_EQ(m->sound_cycle_rem, total * SOUND_CPU_HZ % MAIN_CPU_HZ);
    for (int k : recorder::state.runs) {
        ASSERT_GE(k, 1);
        ASSERT_LE(k, 960) << "one slice of at most 1,000 cycles plus an instruction";
    }
}

TEST(BoardFrame, CyclesNowCountsTheRunningSliceOnlyWhileTheMainCpuRuns) {
    Board b(nop_program());
    vexa_machine_t* m = b.m;
    std::vector<int64_t> in_slice;
    watch({});
    on_instruction = [&](uint32_t) { in_slice.push_back(vexa_cycles_now()); };
    std::vector<std::pair<int64_t, int64_t>> during_sound; // (cycles_now, total_cycles)
    recorder::state.on_run = [&](int) { during_sound.push_back({vexa_cycles_now(), m->total_cycles}); };
    run_cycles(m, 3000);
    ASSERT_GT(in_slice.size(), 100u);
    for (size_t i = 1; i < in_slice.size(); i++) ASSERT_GE(in_slice[i], in_slice[i - 1]);
    EXPECT_GT(in_slice.back(), 2000) << "the cycles used in the slice are counted";
    ASSERT_EQ(during_sound.size(), 3u);
    for (auto& [now, total] : during_sound)
        EXPECT_EQ(now, total) << "between slices only total_cycles counts";
    EXPECT_EQ(vexa_cycles_now(), m->total_cycles);
    on_instruction = nullptr;
}

TEST(BoardFrame, NativeCyclesAreBookedWithTheirSlice) {
    Board b(nop_program());
    vexa_machine_t* m = b.m;
    int calls = 0;
    watch({});
    // A recompiled routine costing 300 cycles stands in for code once per slice.
    on_instruction = [&](uint32_t) {
        if (calls++ == 10) {
            m->native_cycles_pending += 300;
            m68k_modify_timeslice(-300);
        }
    };
    const int over = run_cycles(m, 1000);
    EXPECT_EQ(m->native_cycles_pending, 0);
    EXPECT_EQ(m->total_cycles, 1000 + over);
    EXPECT_GE(m->total_cycles, 1000);
    EXPECT_EQ(recorder::state.run_total, m->total_cycles * SOUND_CPU_HZ / MAIN_CPU_HZ);
    on_instruction = nullptr;
}

TEST(BoardFrame, NativeCyclesShortenWhatTheInterpreterRuns) {
    // The same budget with and without a 300-cycle routine: the interpreter runs 300 cycles less of
    // its loop when the routine stands in, so fewer instructions by 300 over the cycles each takes.
    int counts[2] = {};
    int64_t totals[2] = {};
    for (int with_native = 0; with_native < 2; with_native++) {
        Board b(nop_program());
        vexa_machine_t* m = b.m;
        int& calls = counts[with_native];
        watch({});
        on_instruction = [&](uint32_t) {
            if (calls++ == 10 && with_native) {
                m->native_cycles_pending += 300;
                m68k_modify_timeslice(-300);
            }
        };
        run_cycles(m, 5000);
        totals[with_native] = m->total_cycles;
        on_instruction = nullptr;
    }
    EXPECT_NEAR(totals[0], totals[1], 16) << "both runs book the whole budget";
    const double per_instruction = double(totals[0]) / counts[0];
    EXPECT_NEAR(counts[0] - counts[1], 300 / per_instruction, 5) << counts[0] << " and " << counts[1];
}

TEST(BoardFrame, WatchdogFiresAfterItsPeriodAndAKickDelaysIt) {
    Board b(stop_program());
    vexa_machine_t* m = b.m;
    watch({ENTRY});
    EXPECT_EQ(run_cycles(m, 1000), 0);
    ASSERT_EQ(visits_of(ENTRY).size(), 1u) << "the program starts once";

    // Never kicked: never fires.
    run_cycles(m, 50000000);
    EXPECT_EQ(visits_of(ENTRY).size(), 1u);

    vexa_bus_wr8(m, 0x4A0002, 0);
    EXPECT_EQ(run_cycles(m, WATCHDOG_CYCLES - 1), 0);
    EXPECT_EQ(m->watchdog_armed, 1);
    EXPECT_EQ(m->watchdog_left, 1);
    // A kick one cycle before the end restarts the full period.
    vexa_bus_wr8(m, 0x4A0000, 0);
    EXPECT_EQ(run_cycles(m, WATCHDOG_CYCLES - 1), 0);
    EXPECT_EQ(visits_of(ENTRY).size(), 1u);

    vexa_bus_wr8(m, VEXA_PORT_EEPROM, EEPROM_PIN_CS);
    m->wram[0x100] = 0x66;
    recorder::state.resets.clear();
    const uint64_t frame = m->frame;
    EXPECT_EQ(run_cycles(m, 1), 0);
    EXPECT_EQ(m->watchdog_armed, 0);
    EXPECT_EQ(recorder::state.resets, std::vector<int>{1}) << "the sound CPU is held in reset";
    EXPECT_EQ(m->eeprom.state, EEPROM_IDLE) << "the EEPROM is deselected";
    EXPECT_EQ(m->wram[0x100], 0x66) << "RAM is kept";
    EXPECT_EQ(m->frame, frame);
    run_cycles(m, 1000);
    ASSERT_EQ(visits_of(ENTRY).size(), 2u) << "the main CPU restarted once";
    run_cycles(m, 2 * WATCHDOG_CYCLES);
    EXPECT_EQ(visits_of(ENTRY).size(), 2u) << "disarmed until the next kick";
}

TEST(BoardFrame, EepromBusyTimeCountsDownWithBoardCycles) {
    Board b(stop_program());
    vexa_machine_t* m = b.m;
    run_cycles(m, 2000); // until the CPU has stopped and every slice is a whole 1,000 cycles
    m->eeprom.state = EEPROM_SELECTED;
    m->eeprom.busy_ns = EEPROM_WRITE_NS;
    EXPECT_EQ(vexa_bus_rd8(m, 0x4A0001) & 1, 0) << "busy";
    run_cycles(m, 1000);
    EXPECT_EQ(m->eeprom.busy_ns, EEPROM_WRITE_NS - 61641);
    run_cycles(m, 27000);
    EXPECT_EQ(m->eeprom.busy_ns, EEPROM_WRITE_NS - 28 * 61641u);
    EXPECT_EQ(vexa_bus_rd8(m, 0x4A0001) & 1, 0);
    run_cycles(m, 1000);
    EXPECT_EQ(m->eeprom.busy_ns, 0u);
    EXPECT_EQ(vexa_bus_rd8(m, 0x4A0001) & 1, 1) << "ready";
}

TEST(BoardFrame, PendingVerificationLengthensTheFrame) {
    struct Case {
        int pending;
        int64_t extra;
        int calls;
    };
    const Case cases[] = {{0, 0, 1}, {3, 1500, 4}, {-1, 2000000, 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        Board b(stop_program());
        watch({IRQ2_HANDLER});
        recorder::state.verify_pending = c.pending;
        vexa_run_frame(b.m);
        EXPECT_EQ(b.m->total_cycles, FRAME_CYCLES + c.extra);
        EXPECT_EQ(recorder::state.verify_calls, c.calls);
        ASSERT_EQ(visits.size(), 1u);
        EXPECT_GE(visits[0].cycles, FRAME_CYCLES_BEFORE_IRQ2 + c.extra) << "level 2 after the drain";
    }
}

TEST(BoardFrame, StopAddressStopsTheBoard) {
    Board b(nop_program());
    vexa_machine_t* m = b.m;
    m->stop_pc = LOOP + 2;
    watch({LOOP + 4});
    vexa_run_frame(m);
    EXPECT_EQ(m->stopped, 1);
    EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), LOOP + 2);
    EXPECT_TRUE(visits.empty()) << "nothing ran past the stop";
    const int64_t total = m->total_cycles;
    EXPECT_EQ(run_cycles(m, 5000), 0);
    vexa_run_frame(m);
    EXPECT_EQ(m->total_cycles, total);
    EXPECT_EQ(m->frame, 2u) << "frames are still counted";
}

TEST(BoardFrame, GuestHandlersCountBothInterruptsInWorkRam) {
    Program p = stop_program();
    p.w(IRQ2_HANDLER, {0x5279, 0x0040, 0x0000, 0x4E73}); // ADDQ.W #1,($400000).L; RTE
    p.w(IRQ3_HANDLER, {0x5279, 0x0040, 0x0002, 0x4E73}); // ADDQ.W #1,($400002).L; RTE
    Board b(p);
    for (int f = 0; f < 25; f++) vexa_run_frame(b.m);
    EXPECT_EQ(b.m->wram[0] << 8 | b.m->wram[1], 25) << "level 2 once per frame";
    EXPECT_EQ(b.m->wram[2] << 8 | b.m->wram[3], 24) << "level 3 at the start of every later frame";
}

TEST(BoardFrame, GuestThatStopsKickingIsResetByTheWatchdog) {
    struct Case {
        const char* what;
        bool kick_in_handler;
        size_t starts; // entries to the program over the run
    };
    const Case cases[] = {
        // MOVE.B D0,($4A0000).L once, then STOP with every interrupt masked: reset after the period.
        {"kicks once", false, 2},
        // The frame interrupt's handler kicks every frame, which keeps delaying the reset.
        {"kicks every frame", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program p;
        if (c.kick_in_handler) {
            p = stop_program();
            p.w(IRQ2_HANDLER, {0x13C0, 0x004A, 0x0000, 0x4E73}); // MOVE.B D0,($4A0000).L; RTE
        } else {
            p.w(ENTRY, {0x13C0, 0x004A, 0x0000, 0x4E72, 0x2700, 0x60FA}); // kick; STOP #$2700; BRA.S
        }
        Board b(p);
        watch({ENTRY});
        const int frames = static_cast<int>(WATCHDOG_CYCLES / FRAME_CYCLES) + 10;
        for (int f = 0; f < frames; f++) vexa_run_frame(b.m);
        ASSERT_EQ(visits_of(ENTRY).size(), c.starts);
        if (c.starts == 2) {
            // The kick's instruction ends a few cycles into the run; the reset comes at the end of
            // the slice that completes the period.
            const int64_t at = visits_of(ENTRY)[1].cycles;
            EXPECT_GE(at, WATCHDOG_CYCLES);
            EXPECT_LT(at, WATCHDOG_CYCLES + SLICE_CYCLES + 100);
            EXPECT_EQ(recorder::state.resets, (std::vector<int>{1, 1}));
        } else {
            EXPECT_EQ(b.m->watchdog_armed, 1);
        }
    }
}
