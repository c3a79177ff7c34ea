// The kernel heap: sentinel, first-fit allocation, freeing and the owner check, with bounded walks.
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

constexpr uint32_t RET = 0x0A1234; // return PC of the A-line call site
constexpr uint32_t FAILED = 0xFFFFFFFF;

// Writes the list head by hand so a test need not run the boot routine first. Offsets 0, 4, 8 and
// 12 hold the back link, size, next link and owner; the zero owner makes id 0 match the sentinel
// in the owner check.
void sentinel(Machine& m) {
    Record(m, GM_HEAP_BASE).l(HEAP_PREV, 0).l(HEAP_SIZE, 32).l(HEAP_NEXT, 0).l(12, 0);
}

// Calls svc_alloc through a service frame and returns the saved D0 slot; -2 when it bailed.
int64_t alloc(Machine& m, uint32_t size) {
    // A7 goes back to STACK_TOP before each call, so several allocations can follow one another on
    // one machine. The size is pushed before the service frame because the routine finds its
    // argument above that frame.
    m.regs.a[7] = STACK_TOP;
    m.push32(size);
    const uint32_t a6 = m.push_service_frame(RET, 0x2700);
    if (m.run(Zq_0E93FC, 0x0E93FC) < 0) return -2;
    // The slot is widened from 32 bits without a sign, so FAILED comes back as 4294967295 and
    // cannot be mistaken for the -2 of a bail.
    return m.peek32(a6 + ALINE_SAVED_D0);
}

// The ASSERT needs a function that returns void, and a failure leaves only this helper: the
// calling test goes on to its own checks.
void release(Machine& m, uint32_t data) {
    m.regs.a[7] = STACK_TOP;
    m.push32(data);
    m.push_service_frame(RET, 0x2700);
    ASSERT_EQ(m.run(Zq_0E94D4, 0x0E94D4), 0);
}

TEST(KernelHeap, SentinelIsWrittenAtBoot) {
    Machine m;
    // The size long starts as garbage and the other three start clear, so the expected 32 must
    // have been written by the routine.
    m.ram32(GM_HEAP_BASE + 4, 0x12345678); // left-over RAM
    m.push_return();
    ASSERT_EQ(m.run(Zq_0E93E8, 0x0E93E8), 0);
    EXPECT_EQ(m.regs.pc, 0x0E93E8u);
    EXPECT_EQ(m.regs.a[7], STACK_TOP);
    EXPECT_EQ(m.regs.a[0], 0x410010u);
    for (uint32_t i = 0; i < 4; i++) EXPECT_EQ(m.peek32(GM_HEAP_BASE + 4 * i), i == 1 ? 32u : 0u) << i;
    EXPECT_TRUE(m.changed_only({{GM_HEAP_BASE, 16}}));
}

TEST(KernelHeap, AllocationCases) {
    struct Case {
        const char* name;
        std::vector<uint32_t> before; // earlier requests
        uint32_t request;
        uint32_t data;
        uint32_t size_field;
    };
    // The size fields agree with request + 32 rounded down to a multiple of 16: 47 gives 79, then
    // 64, and 8 gives 40, then 32. Blocks lie end to end, so requests of 32 and 16 take 64 and 48
    // bytes from 0x410020, and the third header lands at 0x410090 with its data 16 bytes later.
    const Case cases[] = {
        {"first 32 bytes after boot", {}, 32, 0x410030, 64},
        {"zero bytes take a 32-byte block", {}, 0, 0x410030, 32},
        {"size field rounds down", {}, 47, 0x410030, 64},
        {"appended after two blocks", {32, 16}, 8, 0x4100A0, 32},
        {"largest block that fits", {}, 0x3FCF, 0x410030, 0x3FE0},
        {"one byte too many", {}, 0x3FD0, FAILED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        sentinel(m);
        m.ram16(GM_TASK_INDEX, 7);
        for (uint32_t s : c.before) ASSERT_GT(alloc(m, s), 0);
        m.regs.d[1] = 0x11111111;
        m.regs.a[1] = 0x22222222;
        m.regs.a[2] = 0x33333333;
        const uint32_t a7 = m.regs.a[7];
        (void)a7;
        ASSERT_EQ(alloc(m, c.request), int64_t(c.data));
        EXPECT_EQ(m.regs.pc, 0x0E93FCu);
        EXPECT_TRUE(m.kept({D1, A1, A2, A6}));
        EXPECT_EQ(m.regs.a[7], m.entry.a[7] + 4);
        const uint32_t stack_low = m.entry.a[7] - 12;
        // A request that doesn't fit must leave the list alone: A0 is still at the sentinel and no
        // header or link is among the allowed writes.
        if (c.data == FAILED) {
            EXPECT_EQ(m.regs.a[0], GM_HEAP_BASE);
            EXPECT_TRUE(m.changed_only({{stack_low, 12}, {m.regs.a[6] - 8, 4}}));
            continue;
        }
        const uint32_t h = c.data - 16;
        EXPECT_EQ(m.peek32(field_addr(h, HEAP_SIZE)), c.size_field);
        EXPECT_EQ(m.peek16(field_addr(h, HEAP_OWNER)), 7u);
        EXPECT_EQ(m.peek32(field_addr(h, HEAP_NEXT)), 0u);
        EXPECT_EQ(m.peek32(field_addr(m.regs.a[0], HEAP_NEXT)), h);
        EXPECT_EQ(m.peek32(field_addr(h, HEAP_PREV)), m.regs.a[0]);
        // A new last block costs its own 14 header bytes (the owner word ends at offset 14) and
        // the next link of the block before it.
        EXPECT_TRUE(m.changed_only({{stack_low, 12}, {m.regs.a[6] - 8, 4}, {m.regs.a[0] + 8, 4}, {h, 14}}));
    }
}

// A request of 48 plus the 16-byte header exactly fills the 64 bytes from 0x410020 to 0x410060 and
// reuses the gap. With 49 it is one byte over, so the walk goes on and the block goes behind B,
// with its header at 0x410090.
TEST(KernelHeap, FreedGapIsReusedWhenTheRequestFits) {
    struct Case {
        uint32_t request;
        uint32_t data;
    };
    // Blocks A (header 0x410020, 64 bytes) and B (0x410060); A freed leaves a gap of 48 data bytes.
    for (const Case c : {Case{16, 0x410030}, Case{48, 0x410030}, Case{49, 0x4100A0}}) {
        SCOPED_TRACE(c.request);
        Machine m;
        sentinel(m);
        ASSERT_EQ(alloc(m, 32), 0x410030);
        ASSERT_EQ(alloc(m, 16), 0x410070);
        m.regs.a[1] = 0x5A5A5A5A;
        release(m, 0x410030);
        EXPECT_EQ(m.regs.a[0], 0x410020u);
        EXPECT_EQ(m.regs.d[0], 0x410060u);
        EXPECT_TRUE(m.kept({A1, A2}));
        EXPECT_EQ(m.peek32(field_addr(GM_HEAP_BASE, HEAP_NEXT)), 0x410060u);
        EXPECT_EQ(m.peek32(field_addr(0x410060, HEAP_PREV)), GM_HEAP_BASE);
        // Freeing only unlinks: the sentinel's next link and B's back link change, while the freed
        // header keeps its old contents. The two earlier allocations are absent because changes
        // are counted from the latest run.
        EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 8, 8}, {GM_HEAP_BASE + 8, 4}, {0x410060, 4}}));
        EXPECT_EQ(alloc(m, c.request), int64_t(c.data));
    }
}

TEST(KernelHeap, FreeingTheLastBlockLeavesNoBackLink) {
    Machine m;
    sentinel(m);
    ASSERT_EQ(alloc(m, 32), 0x410030);
    release(m, 0x410030);
    EXPECT_EQ(m.regs.d[0], 0u);
    EXPECT_EQ(m.peek32(field_addr(GM_HEAP_BASE, HEAP_NEXT)), 0u);
    // With no following block there is no back link to mend, so the sentinel's next link is the
    // one heap write.
    EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 8, 8}, {GM_HEAP_BASE + 8, 4}}));
}

TEST(KernelHeap, OwnerCheck) {
    struct Case {
        const char* name;
        uint32_t id;
        bool bails;
    };
    const Case cases[] = {
        {"no block of the task", 4, false},
        {"a block of the task", 9, true},
        {"id 0 matches the sentinel", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        sentinel(m);
        m.ram16(GM_TASK_INDEX, 3);
        ASSERT_GT(alloc(m, 16), 0);
        m.ram16(GM_TASK_INDEX, 9);
        ASSERT_GT(alloc(m, 16), 0);
        m.regs.a[7] = STACK_TOP;
        // The upper half of D0 is filled with junk to show that the id is compared as a word.
        m.regs.d[0] = 0xABCD0000 | c.id;
        m.push_return();
        const int32_t rc = m.run(Zq_0E94FC, 0x0E94FC);
        EXPECT_EQ(rc, c.bails ? -1 : 0);
        if (c.bails) continue;
        EXPECT_EQ(m.regs.a[7], STACK_TOP);
        // Without a match the walk ends on the last block: a 16-byte request takes 48 bytes, so
        // the second header is at 0x410020 + 0x30 = 0x410050.
        EXPECT_EQ(m.regs.a[0], 0x410050u);
        EXPECT_EQ(m.regs.d[1], 0x410050u);
        EXPECT_TRUE(m.changed_only({}));
    }
}

// A next link that leads back into the list never ends the walk: the routines bail.
TEST(KernelHeap, CyclicListBails) {
    Machine m;
    sentinel(m);
    ASSERT_GT(alloc(m, 16), 0);
    m.ram32(field_addr(0x410020, HEAP_NEXT), GM_HEAP_BASE); // the block points back at the sentinel
    EXPECT_EQ(alloc(m, 0x100), -2);
    m.regs.a[7] = STACK_TOP;
    // Id 5 matches no block here, so the owner walk can't end early on a match and has to run into
    // its bound.
    m.regs.d[0] = 5;
    m.push_return();
    EXPECT_EQ(m.run(Zq_0E94FC, 0x0E94FC), -1);
}

} // namespace
