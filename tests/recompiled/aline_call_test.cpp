// A-line call sites of recompiled code and service 0x42, which ends a task and the tasks it created.
#include "recompiled/aline.h"
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace recfix;

namespace {

// What a service routine found on entry.
struct seen_t {
    native_regs_t regs;
    uint32_t longs[4]; // A6-12, A6-8, A6-4, A6
    uint16_t sr_word, format;
    uint32_t return_pc;
};
seen_t seen;
int32_t service_result;

int32_t fake_service(native_mem_t* fm, native_regs_t* r) {
    seen.regs = *r;
    for (int i = 0; i < 4; i++) seen.longs[i] = rd32(fm, r->a[6] - 12 + 4 * i);
    seen.sr_word = static_cast<uint16_t>(rd16(fm, r->a[6] + 4));
    seen.return_pc = rd32(fm, r->a[6] + 6);
    seen.format = static_cast<uint16_t>(rd16(fm, r->a[6] + 10));
    wr32(fm, r->a[6] + ALINE_SAVED_D0, 0x5EED0001); // the result
    r->d[0] = 0xDEAD;
    r->a[0] = 0xBEEF;
    r->sr = 0x2700;
    r->a[7] += 4;
    return service_result;
}

TEST(AlineCall, FrameSeenByTheServiceAndItsUndoing) {
    Machine m;
    m.regs.d[0] = 0x11112222;
    m.regs.a[0] = 0x33334444;
    m.regs.a[6] = 0x41F900;
    m.regs.sr = 0x2008;
    service_result = 0;
    ASSERT_EQ(line_a(m.fm, &m.regs, 0x0C1004, 0xA0C5, 0x2004, fake_service), 0);
    EXPECT_EQ(seen.regs.a[6], STACK_TOP - 12);
    EXPECT_EQ(seen.regs.a[7], STACK_TOP - 24);
    EXPECT_EQ(seen.regs.d[0], 0x11110045u); // number = opcode AND 0x7F in the low word
    EXPECT_EQ(seen.regs.a[0], 0x0C1004u);
    EXPECT_EQ(seen.longs[0], GM_ALINE_EPILOGUE);
    EXPECT_EQ(seen.longs[1], 0x11112222u);
    EXPECT_EQ(seen.longs[2], 0x33334444u);
    EXPECT_EQ(seen.longs[3], 0x41F900u);
    EXPECT_EQ(seen.sr_word, 0x2004);
    EXPECT_EQ(seen.return_pc, 0x0C1004u);
    EXPECT_EQ(seen.format, 0x0028);
    // The epilogue and RTE: D0 from the slot, A0 and A6 back, SR from the frame, A7 at the start.
    EXPECT_EQ(m.regs.d[0], 0x5EED0001u);
    EXPECT_EQ(m.regs.a[0], 0x33334444u);
    EXPECT_EQ(m.regs.a[6], 0x41F900u);
    EXPECT_EQ(m.regs.sr, 0x2004);
    EXPECT_EQ(m.regs.a[7], STACK_TOP);
}

TEST(AlineCall, VariantsAndBail) {
    Machine m;
    m.regs.d[0] = 0x11112222;
    m.regs.a[0] = 0x33334444;
    m.regs.sr = 0x2008;
    service_result = 0;
    ASSERT_EQ(aline_call(m.fm, &m.regs, 0x0C2000, 0x2700, 0x38, ALINE_D0_WHOLE, fake_service), 0);
    EXPECT_EQ(seen.regs.d[0], 0x38u);
    EXPECT_EQ(seen.regs.a[0], 0x33334444u);
    EXPECT_EQ(m.regs.sr, 0x2700); // SR not restored: as the service left it
    EXPECT_EQ(m.regs.a[7], STACK_TOP);

    service_result = -1;
    EXPECT_EQ(aline_call(m.fm, &m.regs, 0x0C2000, 0x2700, 0x38, ALINE_D0_WHOLE, fake_service), -1);
}

// ---- Service 0x42 -----------------------------------------------------------------------------------------

uint32_t task(uint32_t n) {
    return GM_TASK_TABLE + TASK_SIZE * n;
}

int32_t end_tree(Machine& m, uint32_t n) {
    m.push16(n);
    m.push_service_frame(0x000500, 0x2700);
    return m.run(h_0E975E, 0x0E975E);
}

void heap(Machine& m) {
    Record(m, GM_HEAP_BASE).l(HEAP_SIZE, 32);
}

TEST(EndTaskTree, EndsTheTaskAndItsDescendants) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> tasks; // live tasks: n, creator
        uint32_t n;
        std::vector<uint32_t> ended;
    };
    const Case cases[] = {
        {"a tree of three levels", {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {6, 1}}, 2, {2, 3, 4, 5}},
        {"a task created by itself is ended once", {{1, 1}, {7, 7}}, 7, {7}},
        {"the running task's children go, it stays", {{1, 0}, {8, 1}}, 1, {8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        heap(m);
        m.ram16(GM_TASK_INDEX, 1);
        for (auto& t : c.tasks) Record(m, task(t.first)).b(TASK_FLAGS, 0x80).b(TASK_OWNER, t.second);
        m.regs.d[1] = 0x0D1D1D1D;
        m.regs.d[2] = 0x0D2D2D2D;
        ASSERT_EQ(end_tree(m, c.n), 0);
        EXPECT_TRUE(m.kept({D1, D2, A6}));
        EXPECT_EQ(m.regs.a[7], m.entry.a[7] + 4);
        EXPECT_EQ(m.regs.pc, c.ended.empty() ? 0x0E975Eu : GM_ALINE_EPILOGUE);
        for (auto& t : c.tasks) {
            const bool gone = std::find(c.ended.begin(), c.ended.end(), t.first) != c.ended.end();
            EXPECT_EQ(m.peek8(task(t.first)), gone ? 0u : 0x80u) << "task " << t.first;
        }
    }
}

TEST(EndTaskTree, TaskNotLiveChangesOnlyTheStack) {
    Machine m;
    Record(m, task(4)).b(TASK_OWNER, 4);
    ASSERT_EQ(end_tree(m, 4), 0);
    EXPECT_EQ(m.regs.pc, 0x0E975Eu);
    EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 4, 4}}));
}

// A callee bail (task 3 still owns a heap block) makes the whole call bail.
TEST(EndTaskTree, BailOfEndTaskIsPassedOn) {
    Machine m;
    Record(m, GM_HEAP_BASE).l(HEAP_SIZE, 32).l(HEAP_NEXT, 0x410020);
    Record(m, 0x410020).l(HEAP_PREV, GM_HEAP_BASE).l(HEAP_SIZE, 48).w(HEAP_OWNER, 3);
    m.ram16(GM_TASK_INDEX, 1);
    Record(m, task(2)).b(TASK_FLAGS, 0x80).b(TASK_OWNER, 1);
    Record(m, task(3)).b(TASK_FLAGS, 0x80).b(TASK_OWNER, 2);
    EXPECT_EQ(end_tree(m, 2), -1);
}

// Task 0 is never ended, so task 0 listed as its own creator would recurse without end.
TEST(EndTaskTree, EndlessRecursionBails) {
    Machine m;
    heap(m);
    m.ram16(GM_TASK_INDEX, 1);
    Record(m, task(0)).b(TASK_FLAGS, 0x80).b(TASK_OWNER, 0);
    EXPECT_EQ(end_tree(m, 0), -1);
}

} // namespace
