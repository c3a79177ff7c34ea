// The task kernel: scheduler pass, sleep, ending, creation, suspension, the interrupt entry, the
// per-frame service, random numbers and the hook exchanges.
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

constexpr uint32_t RET = 0x0A2000;    // return PC of an A-line call site
constexpr uint32_t STACKS = 0x41E000; // slot n's stack top is STACKS - 0x200 n
constexpr uint32_t RESUME = 0x0C0100; // where a waiting task resumes
constexpr uint32_t EPILOGUE = GM_ALINE_EPILOGUE;

// Gives the address of a task record; n = 16 gives the address just past the table, where an idle
// pass ends.
uint32_t task(uint32_t n) {
    return GM_TASK_TABLE + TASK_SIZE * n;
}
uint32_t stack_top(uint32_t n) {
    return STACKS - 0x200 * n;
}

void stack_table(Machine& m) {
    // One entry more than there are tasks, because the top of stack n + 1 serves as the lower
    // limit of stack n and the last task needs a limit as well.
    for (uint32_t n = 0; n <= TASK_COUNT; n++) m.rom32(GM_TASK_STACK_TABLE + 4 * n, stack_top(n));
}

// A waiting task n: its context (D1 = 0x100 + n ..., resume address) just below its stack top.
uint32_t waiting_task(Machine& m, uint32_t n, uint32_t flags, uint32_t counter = 0) {
    const uint32_t sp = stack_top(n) - 0x40;
    // Each long names its task and position: long i of task n is 0x1000 * (n + 1) + i. For task 2,
    // D1 (long 0) is 0x3000 and A6 (long 12) is 0x300C.
    for (uint32_t i = 0; i < TASK_CONTEXT_LONGS; i++) m.ram32(sp + 4 * i, 0x1000 * (n + 1) + i);
    // Adding n to the resume address lets a test tell from PC alone which task was resumed.
    m.ram32(sp + 4 * TASK_CONTEXT_LONGS, RESUME + n);
    Record(m, task(n)).b(TASK_FLAGS, flags).w(TASK_COUNTER, counter).l(TASK_SAVED_SP, sp);
    return sp;
}

// Builds the stack of an A-line service call: the parameter words, then the service frame below
// them. Returns the frame's A6, through which the tests find the caller's saved D0.
uint32_t service(Machine& m, std::initializer_list<uint32_t> words_last_pushed_lowest = {}) {
    std::vector<uint32_t> w(words_last_pushed_lowest);
    // Pushing from the back leaves the first listed word lowest, next to the frame. The test on
    // i-- ends the loop after index 0 without an unsigned wrap, and an empty list pushes nothing.
    for (size_t i = w.size(); i-- > 0;) m.push16(w[i]);
    return m.push_service_frame(RET, 0x2700);
}

// ---- Scheduler pass --------------------------------------------------------------------------------

TEST(TaskScheduler, PassCases) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, std::pair<uint32_t, uint32_t>>> tasks; // n, flags, counter
        int resumed;                                                           // -1: back to the caller
        uint32_t counter_after;                                                // of the first task listed
    };
    // In the flags, 0x80 marks a record in use, 0x04 suspended and 0x02 sleeping. A sleeper's
    // counter is decremented first and then tested for zero, so 1 wakes in this pass, 2 becomes 1
    // and sleeps on, and 0 wraps to 0xFFFF.
    const Case cases[] = {
        {"all records free", {}, -1, 0},
        {"first ready record", {{2, {0x80, 0}}, {5, {0x80, 0}}}, 2, 0},
        {"suspended is passed over", {{2, {0x84, 0}}, {5, {0x80, 0}}}, 5, 0},
        {"free but marked is passed over", {{2, {0x02, 0}}, {7, {0x80, 0}}}, 7, 0},
        {"sleeping with counter 1 wakes now", {{3, {0x82, 1}}}, 3, 0},
        {"sleeping with counter 2 counts down", {{3, {0x82, 2}}}, -1, 1},
        {"a sleep of 0 wraps to 65535 passes", {{3, {0x82, 0}}}, -1, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        stack_table(m);
        for (auto& t : c.tasks) waiting_task(m, t.first, t.second.first, t.second.second);
        m.regs.sr = 0x2015; // X and C set before the pass
        m.push_return();
        ASSERT_EQ(m.run(Zq_0E95A8, 0x0E95A8), 0);
        // The saved stack pointer still has the caller's return address on top, so leaving the
        // scheduler later only needs to reload it and return.
        EXPECT_EQ(m.peek32(GM_KERNEL_SAVED_SP), m.entry.a[7]);
        EXPECT_EQ(m.peek16(GM_KERNEL_SAVED_SR), 0x2010u); // X kept, A7 positive: N Z V C clear
        if (!c.tasks.empty()) {
            // Tasks that are passed over or ready keep their counter; only a sleeping one is
            // counted down.
            EXPECT_EQ(m.peek16(field_addr(task(c.tasks[0].first), TASK_COUNTER)), c.counter_after);
        }
        if (c.resumed < 0) {
            // With nothing to resume, the pass returns to its caller with the saved SR, which goes
            // through D0, and the index rests at 16, one past the last record.
            EXPECT_EQ(m.regs.pc, SENTINEL_RETURN);
            EXPECT_EQ(m.regs.a[7], STACK_TOP);
            EXPECT_EQ(m.regs.sr, 0x2010);
            EXPECT_EQ(m.regs.d[0] & 0xFFFF, 0x2010u);
            EXPECT_EQ(m.peek16(GM_TASK_INDEX), 16u);
            EXPECT_EQ(m.peek32(GM_CURRENT_TASK), task(16));
            continue;
        }
        const uint32_t n = uint32_t(c.resumed);
        EXPECT_EQ(m.regs.pc, RESUME + n);
        // Resuming pops 13 context longs and the resume address: 13 * 4 + 4 = 56 bytes.
        EXPECT_EQ(m.regs.a[7], stack_top(n) - 0x40 + 56);
        EXPECT_EQ(m.regs.d[1], 0x1000 * (n + 1));
        EXPECT_EQ(m.regs.a[6], 0x1000 * (n + 1) + 12);
        // A0 is not part of the saved context; it still points at the resumed task's record.
        EXPECT_EQ(m.regs.a[0], task(n));
        EXPECT_EQ(m.regs.a[5], 0x1000 * (n + 1) + 11);
        EXPECT_EQ(m.peek16(GM_TASK_INDEX), n);
        // Waking clears the sleeping bit, otherwise the next pass would count the task down again.
        EXPECT_EQ(m.peek8(task(n)) & TASK_FLAG_SLEEPING, 0u);
        // The 4 bytes at GM_KERNEL_SAVED_SR take in the task index as well. Of the record only the
        // first 4 bytes, flags to counter, may change, so the saved stack pointer stays.
        EXPECT_TRUE(m.changed_only(
            {{GM_KERNEL_SAVED_SP, 4}, {GM_CURRENT_TASK, 4}, {GM_KERNEL_SAVED_SR, 4}, {task(n), 4}}));
    }
}

TEST(TaskScheduler, StackAtItsLimitBails) {
    Machine m;
    stack_table(m);
    waiting_task(m, 4, 0x80);
    // Task 4 owns the stack from 0x41D800 down to 0x41D600, the top of task 5. A saved pointer
    // exactly at that limit already counts as overrun, so the check must include equality.
    m.ram32(field_addr(task(4), TASK_SAVED_SP), stack_top(5)); // equal to the limit
    m.push_return();
    EXPECT_EQ(m.run(Zq_0E95A8, 0x0E95A8), -1);
}

TEST(TaskScheduler, OtherA5HandlesOnlyRecordZeroAtOnce) {
    struct Case {
        const char* name;
        uint32_t n, flags, counter;
        int32_t rc;
    };
    // With a foreign A5 the native pass goes through only if record 0 can be resumed without any
    // countdown. A later record or a sleeping record 0 returns -1, even if the sleeper would wake
    // in this pass.
    const Case cases[] = {
        {"record 0 ready", 0, 0x80, 0, 0},
        {"record 1 ready", 1, 0x80, 0, -1},
        {"record 0 sleeping and waking now", 0, 0x82, 1, -1},
        {"record 0 sleeping on", 0, 0x82, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        stack_table(m);
        waiting_task(m, c.n, c.flags, c.counter);
        m.regs.a[5] = 0x408100;
        m.push_return();
        EXPECT_EQ(m.run(Zq_0E95A8, 0x0E95A8), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(m.regs.pc, RESUME);
        }
    }
}

TEST(TaskScheduler, PaletteMarkers) {
    // Resuming task 6 shows its marker only when both ROM switches are on.
    struct Case {
        const char* name;
        uint32_t switch_a, switch_b;
        bool marked;
    };
    // Each switch is a whole long that counts as on when it is not zero, so a value with only its
    // top bit set must work as well as 1.
    const Case cases[] = {
        {"both switches on", 1, 1, true},
        {"only the first switch on", 1, 0, false},
        {"only the second switch on", 0, 0x80000000, false},
        {"both switches on in their top bits only", 0x80000000, 0x80000000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        stack_table(m);
        m.rom32(GM_ROM_MARKER_SWITCH_A, c.switch_a);
        m.rom32(GM_ROM_MARKER_SWITCH_B, c.switch_b);
        // The marker table holds one long per task, so task 6 reads the entry at offset 24.
        m.rom32(GM_ROM_TASK_MARKERS + 4 * 6, 0x00FF00FF);
        m.ram32(GM_PALETTE_MARKER, 0x12345678);
        waiting_task(m, 6, 0x80);
        m.push_return();
        ASSERT_EQ(m.run(Zq_0E95A8, 0x0E95A8), 0);
        EXPECT_EQ(m.regs.pc, RESUME + 6);
        EXPECT_EQ(m.peek32(GM_PALETTE_MARKER), c.marked ? 0x00FF00FFu : 0x12345678u);
        // The marker is allowed to change only in the marked case; otherwise a stray write to it
        // fails here.
        std::vector<ram_range_t> changed = {
            {GM_KERNEL_SAVED_SP, 4}, {GM_CURRENT_TASK, 4}, {GM_KERNEL_SAVED_SR, 2}, {GM_TASK_INDEX, 2}};
        if (c.marked) changed.push_back({GM_PALETTE_MARKER, 4});
        EXPECT_TRUE(m.changed_only(changed));
    }

    // When no task is ready and the meter flag is set, the pass writes 0 to the marker in place of
    // a task's colour.
    Machine idle;
    idle.ram8(GM_CPU_METER_FLAG, 1);
    idle.ram32(GM_PALETTE_MARKER, 0x12345678);
    idle.push_return();
    ASSERT_EQ(idle.run(Zq_0E95A8, 0x0E95A8), 0);
    EXPECT_EQ(idle.peek32(GM_PALETTE_MARKER), 0u);
}

// A corrupt task_index far from 0-15 must not make the scan run on.
TEST(TaskScheduler, CorruptIndexBails) {
    Machine m;
    m.ram32(GM_CURRENT_TASK, task(0));
    // As a signed word 0x8000 is -32768, which lies below 16, so an end test alone would let the
    // scan go on through memory outside the table.
    m.ram16(GM_TASK_INDEX, 0x8000);
    m.ram32(GM_KERNEL_SAVED_SP, STACK_TOP);
    m.push_return();
    EXPECT_EQ(m.run(Zq_0E9704, 0x0E9704), -1);
}

// ---- End of the running task, sleep -------------------------------------------------------------------

TEST(TaskEndSelf, EndsAndGoesOnScheduling) {
    Machine m;
    stack_table(m);
    // Plants a kernel stack as an earlier scheduler pass would have left it, with the return
    // address on top, for the case that no task is left.
    m.ram32(GM_KERNEL_SAVED_SP, STACK_TOP - 0x100);
    m.ram32(STACK_TOP - 0x100, 0x0E0E0E);
    m.ram16(GM_KERNEL_SAVED_SR, 0x2004);
    Record(m, task(3)).b(TASK_FLAGS, 0x80);
    m.ram32(GM_CURRENT_TASK, task(3));
    m.ram16(GM_TASK_INDEX, 3);
    waiting_task(m, 9, 0x80);
    m.regs.a[7] = stack_top(3) - 0x20;
    m.push_return();
    ASSERT_EQ(m.run(Zq_0E9704, 0x0E9704), 0);
    // A task that ends itself has its whole flag byte cleared, unlike one ended by another task,
    // which loses only bit 7.
    EXPECT_EQ(m.peek8(task(3)), 0u);
    EXPECT_EQ(m.regs.pc, RESUME + 9);
    EXPECT_EQ(m.peek16(GM_TASK_INDEX), 9u);

    // Nothing left: back to the scheduler's caller with its SR.
    Machine last;
    last.ram32(GM_KERNEL_SAVED_SP, STACK_TOP - 0x100);
    last.ram32(STACK_TOP - 0x100, 0x0E0E0E);
    last.ram16(GM_KERNEL_SAVED_SR, 0x2004);
    // Task 15 is the last record and no other is in use, so the scan runs out and control goes
    // back through the saved kernel stack.
    last.ram32(GM_CURRENT_TASK, task(15));
    last.ram16(GM_TASK_INDEX, 15);
    last.push_return();
    ASSERT_EQ(last.run(Zq_0E9704, 0x0E9704), 0);
    EXPECT_EQ(last.regs.pc, 0x0E0E0Eu);
    // The 4 bytes above the saved pointer are the return address, popped on the way out.
    EXPECT_EQ(last.regs.a[7], STACK_TOP - 0x100 + 4);
    EXPECT_EQ(last.regs.sr, 0x2004);
}

TEST(TaskEndSelf, BailCases) {
    // The native routine declines to end task 0 and declines to work with a foreign A5; both must
    // give -1.
    for (int c = 0; c < 2; c++) {
        SCOPED_TRACE(c == 0 ? "task 0 runs" : "other A5");
        Machine m;
        m.ram32(GM_CURRENT_TASK, task(c == 0 ? 0 : 2));
        m.ram16(GM_TASK_INDEX, c == 0 ? 0 : 2);
        if (c == 1) m.regs.a[5] = 0;
        m.push_return();
        EXPECT_EQ(m.run(Zq_0E9704, 0x0E9704), -1);
    }
}

TEST(TaskSleep, SavesTheContextAndSchedulesTheNextTask) {
    Machine m;
    stack_table(m);
    m.ram32(GM_KERNEL_SAVED_SP, STACK_TOP - 0x100);
    m.ram32(STACK_TOP - 0x100, 0x0E0E0E);
    Record(m, task(2)).b(TASK_FLAGS, 0x80);
    m.ram32(GM_CURRENT_TASK, task(2));
    m.ram16(GM_TASK_INDEX, 2);
    for (int i = 1; i < 8; i++) m.regs.d[i] = 0xD0 + i;
    // A5 is left out because the native path needs its normal value; a different one bails, as the
    // last part of this test shows.
    for (int i = 1; i < 5; i++) m.regs.a[i] = 0xA0 + i;
    m.regs.a[7] = stack_top(2) - 0x30;
    m.regs.a[6] = m.regs.a[7]; // not used as a frame here but saved like one
    const uint32_t a6 = service(m, {25});
    const uint32_t a7 = m.regs.a[7];
    ASSERT_EQ(m.run(Zq_0E9716, 0x0E9716), 0);
    EXPECT_EQ(m.regs.pc, 0x0E0E0Eu); // no other task: back to the kernel loop
    EXPECT_EQ(m.peek8(task(2)), 0x82u);
    EXPECT_EQ(m.peek16(field_addr(task(2), TASK_COUNTER)), 25u);
    // The context of 13 longs is pushed right below the service's return address: 13 * 4 = 52.
    EXPECT_EQ(m.peek32(field_addr(task(2), TASK_SAVED_SP)), a7 - 52);
    EXPECT_EQ(m.peek32(a7 - 52), 0xD1u);
    EXPECT_EQ(m.peek32(a7 - 4), a6);   // A6 last
    // The return address already on the stack doubles as the resume address, so a woken task
    // continues in the service epilogue and returns to its caller from there. This is the same
    // layout that waiting_task builds.
    EXPECT_EQ(m.peek32(a7), EPILOGUE); // then the resume address

    Machine other;
    other.regs.a[5] = 0x400000;
    other.ram32(GM_CURRENT_TASK, task(2));
    service(other, {1});
    EXPECT_EQ(other.run(Zq_0E9716, 0x0E9716), -1);
}

// ---- svc_end_task ----------------------------------------------------------------------------------------

void slots_of(Machine& m) {
    // The second byte of a deferred copy names its task, and spreading the numbers 0 to 4 over the
    // table mixes slots of the ended task with slots that must survive. The 0x77 behind it shows
    // how far a clear reaches.
    for (uint32_t n = 0; n < DEFERRED_COPY_COUNT; n++)
        Record(m, GM_DEFERRED_COPY_TABLE + DEFERRED_COPY_SIZE * n).b(0, 0x80).b(1, n % 5).b(2, 0x77);
    for (uint32_t n = 0; n < TIMER_SLOT_COUNT; n++)
        Record(m, GM_TIMER_TABLE + TIMER_SLOT_SIZE * n).b(0, 1).b(1, n % 4).w(2, 0x99);
}

TEST(TaskEndOther, EndsTaskThreeAndItsSlots) {
    Machine m;
    // A heap of a single block with no successor, so the search for blocks owned by the task ends
    // at once and finds none.
    Record(m, GM_HEAP_BASE).l(HEAP_SIZE, 32);
    slots_of(m);
    Record(m, task(3)).b(TASK_FLAGS, 0x86);
    m.ram16(GM_TASK_INDEX, 1);
    service(m, {3});
    ASSERT_EQ(m.run(Zq_0E96A2, 0x0E96A2), 0);
    EXPECT_EQ(m.regs.pc, EPILOGUE);
    EXPECT_EQ(m.regs.a[7], m.entry.a[7] + 4);
    // Only the in-use bit goes: 0x86 becomes 0x06. The scheduler passes over such a record
    // although its sleeping and suspended bits are still set.
    EXPECT_EQ(m.peek8(task(3)), 0x06u);
    // Z reflects the in-use bit before it was cleared; it was set, so Z is clear.
    EXPECT_EQ(m.regs.sr & CC_Z, 0);
    // D0 is left holding the record's offset in the table, 3 * 16 = 0x30.
    EXPECT_EQ(m.regs.d[0] & 0xFFFF, 0x30u);
    EXPECT_TRUE(m.kept({A0, D7}));
    for (uint32_t n = 0; n < DEFERRED_COPY_COUNT; n++) {
        const uint32_t s = GM_DEFERRED_COPY_TABLE + DEFERRED_COPY_SIZE * n;
        // Clearing takes the first two bytes of a matching slot, state and task number, and leaves
        // the third.
        EXPECT_EQ(m.peek16(s), n % 5 == 3 ? 0u : 0x8000u | (n % 5)) << "deferred copy " << n;
        EXPECT_EQ(m.peek8(s + 2), 0x77u);
    }
    for (uint32_t n = 0; n < TIMER_SLOT_COUNT; n++)
        EXPECT_EQ(m.peek16(GM_TIMER_TABLE + TIMER_SLOT_SIZE * n), n % 4 == 3 ? 0x0103u : 0u) << "timer " << n;
}

TEST(TaskEndOther, RefusedIdsChangeOnlyTheFlags) {
    // Task 0 can't be ended through this service, and neither can the caller itself, here task 6.
    for (uint32_t id : {0u, 6u}) {
        SCOPED_TRACE(id);
        Machine m;
        slots_of(m);
        Record(m, task(id)).b(TASK_FLAGS, 0x80);
        m.ram16(GM_TASK_INDEX, 6);
        m.regs.sr = 0x201B;
        service(m, {id});
        ASSERT_EQ(m.run(Zq_0E96A2, 0x0E96A2), 0);
        // An equal comparison sets Z and clears N, V and C but leaves X, so 0x1B becomes 0x14.
        EXPECT_EQ(m.regs.sr, 0x2014);
        EXPECT_EQ(m.regs.pc, EPILOGUE);
        EXPECT_TRUE(m.changed_only({}));
    }
}

TEST(TaskEndOther, OwnedHeapBlockOrCyclicHeapBails) {
    for (bool cyclic : {false, true}) {
        SCOPED_TRACE(cyclic ? "cyclic heap" : "task owns a block");
        Machine m;
        Record(m, GM_HEAP_BASE).l(HEAP_SIZE, 32).l(HEAP_NEXT, 0x410020);
        // The second block decides the case: owner 5 is the task being ended, whose memory the
        // native routine does not free, so it bails. Owner 2 does not match, and the walk has to
        // go on.
        Record(m, 0x410020).l(HEAP_PREV, GM_HEAP_BASE).l(HEAP_SIZE, 48).w(HEAP_OWNER, cyclic ? 2 : 5);
        // Linking the second block back to the first gives a list without an end; the walk must
        // notice this and bail instead of looping.
        if (cyclic) m.ram32(field_addr(0x410020, HEAP_NEXT), GM_HEAP_BASE);
        Record(m, task(5)).b(TASK_FLAGS, 0x80);
        service(m, {5});
        EXPECT_EQ(m.run(Zq_0E96A2, 0x0E96A2), -1);
    }
}

// ---- Create
// -------------------------------------------------------------------------------------------------

TEST(TaskCreate, SlotChoice) {
    struct Case {
        const char* name;
        uint32_t request;
        std::vector<uint32_t> used;
        uint32_t slot;
        uint32_t result;
    };
    // Request 0 searches upwards from record 0, 16 downwards from 15, and the numbers tried
    // between them name a record directly. The result's upper word tells the paths apart: 0xFFFF
    // after the upward search, D0's old upper word for a direct request, 0 after the downward one.
    // A used slot gives -1.
    const Case cases[] = {
        {"request 0, all free", 0, {}, 0, 0xFFFF0000},
        {"request 0, first free", 0, {0, 1, 2}, 3, 0xFFFF0003},
        {"request 0, only 15 free", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 15, 0xFFFF000F},
        {"request 5 keeps D0's upper word", 5, {}, 5, 0x12340005},
        {"request 16 searches down", 16, {15}, 14, 14},
        {"request 16, only 0 free", 16, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 0, 0},
        {"request into a used slot", 3, {3}, 3, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        stack_table(m);
        // Used records get an owner and counter of their own, so that overwriting one would show
        // up in the check of changed memory.
        for (uint32_t u : c.used)
            Record(m, task(u)).b(TASK_FLAGS, 0x80).b(TASK_OWNER, 0x44).w(TASK_COUNTER, 9);
        m.ram8(GM_TASK_ID, 7);
        m.regs.d[0] = 0x12340013;
        for (int i = 1; i < 8; i++) m.regs.d[i] = 0xD0 + i;
        for (int i = 1; i < 6; i++) m.regs.a[i] = 0xA0 + i;
        m.regs.a[6] = 0x41F800;
        // The push order is the call's parameter order: request, task parameter, then the entry
        // address lowest, next to the service frame.
        m.push16(c.request);
        m.push16(0x0033);
        m.push32(0x0B0000);
        const uint32_t a6 = m.push_service_frame(RET, 0x2700);
        ASSERT_EQ(m.run(Zq_0E9812, 0x0E9812), 0);
        // PC still holds the routine's own entry; the native return only pops the 4-byte return
        // address.
        EXPECT_EQ(m.regs.pc, 0x0E9812u);
        EXPECT_EQ(m.regs.a[7], m.entry.a[7] + 4);
        EXPECT_TRUE(m.kept({D1, D2, A1, A6}));
        EXPECT_EQ(m.regs.d[0], c.result);
        // The caller gets its result from the D0 saved in the frame, which the epilogue restores,
        // so the register alone would not be enough.
        EXPECT_EQ(m.peek32(a6 + ALINE_SAVED_D0), c.result);
        // N and Z describe the full 32-bit result: 0xFFFF0000 is a success with N set, so a caller
        // can't take N alone as failure.
        EXPECT_EQ((m.regs.sr & CC_N) != 0, (c.result & 0x80000000u) != 0);
        EXPECT_EQ((m.regs.sr & CC_Z) != 0, c.result == 0);
        const uint32_t top = stack_top(c.slot);
        if (c.result == 0xFFFFFFFF) {
            // A refused request touches only the routine's own 12 bytes of stack and the saved D0,
            // not the record or the stack of the slot.
            EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 12, 12}, {a6 - 8, 4}}));
            continue;
        }
        EXPECT_EQ(m.peek8(task(c.slot)), 0x80u);
        EXPECT_EQ(m.peek8(field_addr(task(c.slot), TASK_OWNER)), 7u);
        // The task parameter is stored in the counter field, which a record not marked as sleeping
        // does not use for counting.
        EXPECT_EQ(m.peek16(field_addr(task(c.slot), TASK_COUNTER)), 0x33u);
        // The 80 bytes are 17 longs of context and creator's frame (68), an 8-byte exception frame
        // and the 4-byte exit address.
        EXPECT_EQ(m.peek32(field_addr(task(c.slot), TASK_SAVED_SP)), top - 80);
        EXPECT_TRUE(
            m.changed_only({{m.entry.a[7] - 12, 12}, {a6 - 8, 4}, {task(c.slot), 8}, {top - 80, 80}}));
        // The first context: D1-D7, A1-A5, the new A6, then the creator's frame and an exception
        // frame into the entry address.
        const uint32_t want[] = {0xD1, 0xD2, 0xD3, 0xD4,     0xD5,     0xD6,       0xD7, 0xA1,    0xA2,
                                 0xA3, 0xA4, 0xA5, top - 16, EPILOGUE, 0x12340013, 0,    0x41F800};
        // Long 12 is the new A6, top - 16, which points at long 16, the creator's A6. Saved D0
        // then lies at A6 - 8, as in a real service frame, so the epilogue can start the task the
        // way it ends a service.
        for (uint32_t i = 0; i < 17; i++) EXPECT_EQ(m.peek32(top - 80 + 4 * i), want[i]) << "long " << i;
        // Supervisor mode with interrupt mask 0, so a new task starts with interrupts allowed
        // whatever its creator's mask was.
        EXPECT_EQ(m.peek16(top - 12), 0x2000u);
        EXPECT_EQ(m.peek32(top - 10), 0x0B0000u);
        // Frame format 0 with vector offset 0x28, the A-line vector, as if the task were returning
        // from a service call.
        EXPECT_EQ(m.peek16(top - 6), 0x0028u);
        // The exit address lies where a return address would, so a task whose entry routine simply
        // returns goes on to the exit code.
        EXPECT_EQ(m.peek32(top - 4), GM_TASK_EXIT);
    }
}

// ---- Suspend, resume, set_param, task_info
// ------------------------------------------------------------------

TEST(TaskServices, SuspendAndResume) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry, flags, flags_after;
        bool z;
    };
    // Z tells whether the suspend bit was clear before the call, so a first suspend sets Z and a
    // second one clears it. Suspending the running task also sets Z, from the equal index, but
    // leaves the flags at 0x80; Z alone does not prove that the task was suspended.
    const Case cases[] = {
        {"suspend", Zq_0E96CE, 0x0E96CE, 0x80, 0x84, true},
        {"suspend again", Zq_0E96CE, 0x0E96CE, 0x84, 0x84, false},
        {"suspend the running task", Zq_0E96CE, 0x0E96CE, 0x80, 0x80, true},
        {"resume", Zq_0E96F2, 0x0E96F2, 0x84, 0x80, false},
        {"resume a task not suspended", Zq_0E96F2, 0x0E96F2, 0x80, 0x80, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // The case is picked by its name, so this string must change together with the one in the
        // table.
        const bool self = std::string(c.name) == "suspend the running task";
        m.ram16(GM_TASK_INDEX, self ? 4 : 1);
        Record(m, task(4)).b(TASK_FLAGS, c.flags);
        service(m, {4});
        ASSERT_EQ(m.run(c.fn, c.entry), 0);
        EXPECT_EQ(m.regs.pc, c.entry);
        EXPECT_EQ(m.regs.a[7], m.entry.a[7] + 4);
        EXPECT_EQ(m.peek8(task(4)), c.flags_after);
        EXPECT_EQ((m.regs.sr & CC_Z) != 0, c.z);
        EXPECT_TRUE(m.changed_only({{task(4), 1}}));
    }
}

TEST(TaskServices, SetParamAndTaskInfo) {
    Machine m;
    // Starts non-zero so that the clearing of the acknowledge word can be seen.
    m.ram16(GM_SET_PARAM_ACK, 0xFFFF);
    service(m, {0x1234});
    ASSERT_EQ(m.run(Zq_0E9740, 0x0E9740), 0);
    EXPECT_EQ(m.peek16(GM_SET_PARAM_VALUE), 0x1234u);
    EXPECT_EQ(m.peek16(GM_SET_PARAM_ACK), 0u);
    EXPECT_NE(m.regs.sr & CC_Z, 0);
    // The 4 bytes are the acknowledge word followed by the value word.
    EXPECT_TRUE(m.changed_only({{GM_SET_PARAM_ACK, 4}}));

    Machine info;
    Record(info, task(9)).b(TASK_FLAGS, 0x82).b(TASK_OWNER, 3).w(TASK_COUNTER, 0x55);
    const uint32_t a6 = service(info, {9});
    ASSERT_EQ(info.run(Zq_0E974C, 0x0E974C), 0);
    // The first long of the record in one piece: flags 0x82, owner 0x03, counter 0x0055.
    EXPECT_EQ(info.peek32(a6 + ALINE_SAVED_D0), 0x82030055u);
    // Register D0 holds only the record's offset, 9 * 16 = 0x90; the answer reaches the caller
    // through the saved D0.
    EXPECT_EQ(info.regs.d[0] & 0xFFFF, 0x90u);
    EXPECT_EQ(info.regs.a[0], GM_TASK_TABLE);
    EXPECT_TRUE(info.changed_only({{a6 - 8, 4}}));
}

// ---- Interrupt entry, per-frame service
// ---------------------------------------------------------------------

void exception_frame(Machine& m, uint16_t sr, uint32_t pc, uint16_t format) {
    // Pushed from the top down, so SR ends lowest with PC and the format word above it: 2 + 4 + 2
    // = 8 bytes, as an exception return expects.
    m.push16(format);
    m.push32(pc);
    m.push16(sr);
}

TEST(InterruptEntry, Cases) {
    struct Case {
        const char* name;
        uint32_t hook;
        uint16_t format;
        int rc;
    };
    // The top four bits of the format word give the frame type. Type 2 is longer than the 8 bytes
    // handled here, so the native entry bails, as it does for a hook address it does not know.
    const Case cases[] = {
        {"no hook", 0, 0x0068, 0},
        {"random hook", 0x0E9AEC, 0x0068, 0},
        {"unknown hook", 0x0E0000, 0x0068, -1},
        {"frame of format 2", 0, 0x2068, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram32(GM_VBLANK_HOOK, c.hook);
        exception_frame(m, 0x2011, 0xFF0C0ABC, c.format);
        for (int i = 0; i < 8; i++) m.regs.d[i] = 0x100 + i;
        const int32_t rc = m.run(Zq_0E99E8, 0x0E99E8);
        EXPECT_EQ(rc, c.rc);
        if (rc < 0) continue;
        // Only the lower 24 bits of the stacked PC are kept, so 0xFF0C0ABC returns to 0x0C0ABC.
        EXPECT_EQ(m.regs.pc, 0x0C0ABCu);
        EXPECT_EQ(m.regs.sr, 0x2011);
        EXPECT_EQ(m.regs.a[7], STACK_TOP);
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        if (c.hook) {
            // The entry saves 14 longs, 56 bytes, below the 8-byte frame; calling a hook needs 4
            // more for the return address. The random hook also changes its state, while the D0 it
            // returns must not reach the interrupted code.
            EXPECT_TRUE(m.changed_only({{STACK_TOP - 8 - 60, 60}, {GM_RANDOM_STATE, 4}}));
        } else {
            EXPECT_TRUE(m.changed_only({{STACK_TOP - 8 - 56, 56}}));
        }
    }
}

TEST(InterruptEntry, LowerMaskOnlyOnceEnabled) {
    Machine m;
    m.regs.sr = 0x2715;
    m.push_return();
    // While the enable flag is 0 the native routine refuses to lower the interrupt mask.
    EXPECT_EQ(m.run(Zq_0E9A18, 0x0E9A18), -1);
    m.ram8(GM_IRQ_ENABLE_FLAG, 1);
    // Puts back the registers of the first call so that the second starts from the same stack and
    // SR; memory keeps the enable flag just set.
    m.regs = m.entry;
    ASSERT_EQ(m.run(Zq_0E9A18, 0x0E9A18), 0);
    // Only the mask goes from 7 to 0; the condition codes 0x15 are kept.
    EXPECT_EQ(m.regs.sr, 0x2015);
    EXPECT_EQ(m.regs.a[7], STACK_TOP);
}

// The coin routine is not native yet: the per-frame service must pass its bail on before any effect.
TEST(PerFrameService, CoinRoutineBailIsPassedOn) {
    Machine m;
    m.push_return();
    // A bare board reads as the test switch held, which the coin routine leaves to the interpreter.
    EXPECT_EQ(Zq_0ECF58(m.fm, &m.regs), -1);
    // The direct call above may have changed the registers, so they are rebuilt. A7 points again
    // at the return address pushed at the start.
    m.regs = native_regs_t{};
    m.regs.a[5] = A5_BASE;
    m.regs.a[7] = STACK_TOP - 4;
    EXPECT_EQ(m.run(Zq_0E9A48, 0x0E9A48), -1);
    EXPECT_EQ(m.peek16(GM_FRAME_COUNTER), 0u);
}

// ---- Random numbers and hooks
// --------------------------------------------------------------------------------

TEST(RandomNumbers, VblankGenerators) {
    struct Case {
        uint16_t s1, s2, s1_after, s2_after;
        uint32_t d0;
    };
    // For a non-zero state the steps are s1 * 154 % 12749 + 5 and s2 * 196 % 13719 + 7, in signed
    // arithmetic: 0xFFFF counts as -1 and gives -149 and -189. D0 holds the second quotient above
    // the new s2: 19600 is 1 * 13719 + 5881, so 100 gives 0x0001 over 5888. Zero states do not
    // give 5 and 7 but start from replacement values.
    const Case cases[] = {
        {0, 0, 3239, 1380, 0x00010564},
        {1, 1, 159, 203, 0x000000CB},
        {100, 100, 15400 % 12749 + 5, 19600 % 13719 + 7, 0x00010000 | (19600 % 13719 + 7)},
        {0xFFFF, 0xFFFF, uint16_t(-154 + 5), uint16_t(-196 + 7), uint16_t(-196 + 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s1);
        Machine m;
        m.ram16(GM_RANDOM_S1, c.s1);
        m.ram16(GM_RANDOM_S2, c.s2);
        m.regs.sr = 0x201F;
        m.push_return();
        ASSERT_EQ(m.run(Zq_0E9AEC, 0x0E9AEC), 0);
        EXPECT_EQ(m.peek16(GM_RANDOM_S1), c.s1_after);
        EXPECT_EQ(m.peek16(GM_RANDOM_S2), c.s2_after);
        EXPECT_EQ(m.regs.d[0], c.d0);
        // The routine also runs as the vblank hook and gives back SR with every condition code
        // intact.
        EXPECT_EQ(m.regs.sr, 0x201F);
        // Both words lie in the long at GM_RANDOM_STATE, the same state that the random service
        // multiplies, so each generator disturbs the other.
        EXPECT_TRUE(m.changed_only({{GM_RANDOM_STATE, 4}}));
    }
}

TEST(RandomNumbers, ServiceAndSeed) {
    for (uint32_t state : {1u, 0x40000000u, 0xAA55AA55u}) {
        Machine m;
        m.ram32(GM_RANDOM_STATE, state);
        const uint32_t a6 = service(m);
        ASSERT_EQ(m.run(Zq_0E9B1E, 0x0E9B1E), 0);
        EXPECT_EQ(m.regs.d[1], state);
        // The product keeps only its lower 32 bits: 0x40000000 * 5 is 0x140000000 and leaves
        // 0x40000000, so that state repeats itself. D1 returns the state from before the step.
        EXPECT_EQ(m.regs.d[0], state * 5u);
        EXPECT_EQ(m.peek32(GM_RANDOM_STATE), state * 5u);
        EXPECT_EQ(m.peek32(a6 + ALINE_SAVED_D0), state * 5u);
    }
    Machine seed;
    seed.regs.sr = 0x2017;
    seed.push_return();
    ASSERT_EQ(seed.run(Zq_0E9B56, 0x0E9B56), 0);
    EXPECT_EQ(seed.peek32(GM_RANDOM_STATE), 0xAA55AA55u);
    // X stays, N comes from the top bit of the seed, and Z, V and C are cleared: 0x17 becomes
    // 0x18.
    EXPECT_EQ(seed.regs.sr, 0x2018);
}

TEST(HookExchange, Cases) {
    struct Case {
        native_routine_fn fn;
        uint32_t entry, hook;
    };
    for (const Case c : {Case{Zq_0E9B60, 0x0E9B60, GM_VBLANK_HOOK}, Case{Zq_0E9B74, 0x0E9B74, GM_AUX_HOOK}}) {
        // The values cover a cleared hook, a usable address and a negative long, which give Z,
        // neither flag and N in turn. The exchange stores each one without checking it.
        for (uint32_t next : {0u, 0x0E9AECu, 0x80000000u}) {
            Machine m;
            m.ram32(c.hook, 0x00ABCDEF);
            m.push32(next);
            const uint32_t a6 = m.push_service_frame(RET, 0x2000);
            ASSERT_EQ(m.run(c.fn, c.entry), 0);
            // The caller receives the old hook in D0, so it can put it back later with the same
            // service.
            EXPECT_EQ(m.peek32(a6 + ALINE_SAVED_D0), 0x00ABCDEFu);
            EXPECT_EQ(m.peek32(c.hook), next);
            // The call came with mask 0, but the routine leaves with mask 7, so no interrupt can
            // come between reading the old hook and storing the new one.
            EXPECT_EQ(m.regs.sr & 0x0700, 0x0700);
            EXPECT_EQ((m.regs.sr & CC_Z) != 0, next == 0);
            EXPECT_EQ((m.regs.sr & CC_N) != 0, next == 0x80000000u);
            EXPECT_TRUE(m.changed_only({{c.hook, 4}, {a6 - 8, 4}}));
        }
    }
}

} // namespace
