// Timers, deferred copies and the block copy: the slot passes of the per-frame service, the
// clearing services, queueing a deferred copy, carrying it out, and the immediate copy and fill.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq_routines.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// Slots are 8 bytes: active byte, owner byte, countdown word, routine long. Eight of them fill the
// 64-byte table, so n runs from 0 to 7; it is not checked.
uint32_t timer(uint32_t n) {
    return GM_TIMER_TABLE + TIMER_SLOT_SIZE * n;
}
// 64 slots of 16 bytes fill the 1024-byte table. The timer table follows directly, so n = 64
// already points at the first timer.
uint32_t dcopy(uint32_t n) {
    return GM_DEFERRED_COPY_TABLE + DEFERRED_COPY_SIZE * n;
}

struct timer_row_t {
    uint32_t n, active, owner, countdown, routine;
};
// Writes just the listed slots, so a test can rely on the others keeping what the machine started
// with.
void timers(Machine& m, const std::vector<timer_row_t>& rows) {
    for (const timer_row_t& t : rows)
        Record(m, timer(t.n))
            .b(TIMER_ACTIVE, t.active)
            .b(TIMER_SLOT_OWNER, t.owner)
            .w(TIMER_COUNTDOWN, t.countdown)
            .l(TIMER_ROUTINE, t.routine);
}

// Both strides are stored as single bytes, so a negative one is given as its byte value: 0xFE is
// -2.
struct dcopy_row_t {
    uint32_t n, active, countdown, src_stride, dst_stride, size, count, source, dest;
};
// The owner is fixed at 5, a nonzero value that lets the tests tell a pass that clears the owner
// from one that leaves it.
void dcopies(Machine& m, const std::vector<dcopy_row_t>& rows) {
    for (const dcopy_row_t& s : rows)
        Record(m, dcopy(s.n))
            .b(DCOPY_ACTIVE, s.active)
            .b(DCOPY_OWNER, 0x05)
            .b(DCOPY_COUNTDOWN, s.countdown)
            .b(DCOPY_SRC_STRIDE, s.src_stride)
            .b(DCOPY_DST_STRIDE, s.dst_stride)
            .b(DCOPY_ITEM_SIZE, s.size)
            .w(DCOPY_COUNT, s.count)
            .l(DCOPY_SOURCE, s.source)
            .l(DCOPY_DEST, s.dest);
}

// Source bytes 0x00, 0x01, 0x02 .. at the given address.
void ramp(Machine& m, uint32_t address, uint32_t length) {
    // Each byte equals its offset from the start, so an expected value names the source byte it
    // came from: 0x06 was read at SRC + 6. Lengths up to 0x100 keep the values distinct.
    for (uint32_t i = 0; i < length; i++) m.ram8(address + i, i);
}

constexpr uint32_t SRC = 0x410000;
constexpr uint32_t DST = 0x412000;
constexpr uint32_t PALETTE = 0x440100;

} // namespace

// ---- Timers ----------------------------------------------------------------------------------------

TEST(Timers, ExpiryPass) {
    struct Case {
        const char* name;
        std::vector<timer_row_t> slots;
        int result;
        // Unused entries have length 0 and are skipped in the check; they also add nothing to the
        // permitted changes.
        ram_range_t ended[2]; // active bytes made 0
    };
    // A slot is due when its active byte is nonzero and its countdown is 0. Any nonzero active
    // value will do, as 1 and 0x80 show. A due slot with a routine makes the whole call return -1,
    // while the same routine in a slot still at 1 has no effect.
    const Case cases[] = {
        {"nothing active", {{0, 0, 1, 0, 0}}, 0, {}},
        {"due without a routine: inactive, no call",
         {{2, 0xFF, 1, 0, 0}, {5, 0xFF, 1, 3, 0}},
         0,
         {{timer(2), 1}}},
        {"every due slot in one pass",
         {{0, 1, 1, 0, 0}, {7, 0x80, 2, 0, 0}},
         0,
         {{timer(0), 1}, {timer(7), 1}}},
        {"due with a routine bails", {{1, 0xFF, 1, 0, 0}, {4, 0xFF, 1, 0, 0x0C1234}}, -1, {}},
        {"a routine on a slot not due is not looked at", {{3, 0xFF, 1, 1, 0x0C1234}}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        timers(m, c.slots);
        // The high word must survive, while the low word serves as the slot counter and ends at
        // 0xFFFF.
        m.regs.d[7] = 0xABCD0003;
        ASSERT_EQ(m.call(Zq_0ED7EA, 0x0ED7EA), c.result);
        // After a bail the registers and memory are not compared, which is why that case lists no
        // ended slot.
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D7, 0xABCDFFFF));
        EXPECT_TRUE(m.reg(A0, GM_TIMER_TABLE_END));
        EXPECT_TRUE(m.kept({D0, D1, D6, A1, A6}));
        for (const ram_range_t& e : c.ended) {
            if (e.length) {
                EXPECT_TRUE(m.ram8_is(e.address, 0));
            }
        }
        // Just the active bytes may change; owner, countdown and routine stay in an ended slot.
        EXPECT_TRUE(m.changed_only({c.ended[0], c.ended[1]}));
    }
}

TEST(Timers, CountdownPass) {
    struct Case {
        const char* name;
        uint32_t active, countdown;
        uint32_t countdown_after, active_after;
    };
    // The pass subtracts 1 and then looks at the sign of the 16-bit result, not at whether it
    // passed 0. So 0x8001 becomes 0x8000, which is negative, and the timer ends, while 0x8000
    // becomes 0x7FFF and runs on. Reaching 0 keeps the slot active, which is the state the expiry
    // pass looks for.
    const Case cases[] = {
        {"counts down", 0xFF, 5, 4, 0xFF},
        {"1 reaches 0 and stays active", 0xFF, 1, 0, 0xFF},
        {"0 passes to -1 and ends", 0xFF, 0, 0xFFFF, 0},
        {"0x8001 becomes negative at once and ends", 1, 0x8001, 0x8000, 0},
        {"0x8000 becomes positive and stays", 1, 0x8000, 0x7FFF, 1},
        {"inactive slots are not counted", 0, 5, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // The routine is nonzero on purpose: this pass returns 0 even when it ends the slot, so
        // the routine plays no part here.
        timers(m, {{6, c.active, 3, c.countdown, 0x0C0000}});
        ASSERT_EQ(m.call(Zq_0ED81E, 0x0ED81E), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(field_addr(timer(6), TIMER_COUNTDOWN), c.countdown_after));
        EXPECT_TRUE(m.ram8_is(field_addr(timer(6), TIMER_ACTIVE), c.active_after));
        EXPECT_TRUE(m.changed_only({{timer(6), 4}}));
        // D7 and A0 come back unchanged, unlike in the expiry pass, which leaves its counter and
        // table pointer in them.
        EXPECT_TRUE(m.kept({D0, D7, A0, A1}));
    }
}

TEST(Timers, ClearingByOwnerKeepsTheOwnersTimers) {
    Machine m;
    // Slots 0 and 7 belong to owner 3 and stay. Slot 1 has another owner, and slot 2 is inactive
    // but still carries an owner byte, which must go as well.
    timers(m,
           {{0, 0xFF, 3, 10, 0x0C0000}, {1, 0xFF, 5, 11, 0x0C0004}, {2, 0, 4, 12, 0}, {7, 0xFF, 3, 13, 0}});
    // The owner to keep is the low byte, 3. The upper bytes hold other values to show that they
    // are ignored.
    m.regs.d[0] = 0x12345603;
    m.regs.d[7] = 0x77;
    m.regs.a[0] = 0x400ABC;
    ASSERT_EQ(m.call(Zq_0ED7B6, 0x0ED7B6), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.saved_below({D7, A0}));
    EXPECT_TRUE(m.kept({D0, D7, A0}));
    for (uint32_t n : {1u, 2u, 3u, 4u, 5u, 6u}) EXPECT_TRUE(m.ram16_is(timer(n), 0));
    EXPECT_TRUE(m.ram16_is(timer(0), 0xFF03));
    EXPECT_TRUE(m.ram16_is(timer(7), 0xFF03));
    EXPECT_TRUE(m.ram16_is(field_addr(timer(1), TIMER_COUNTDOWN), 11)); // only the first two bytes go
    EXPECT_TRUE(m.changed_only({{timer(1), 2}, {timer(2), 2}, {m.entry.a[7] - 8, 8}}));
}

TEST(Timers, ClearAllService) {
    Machine m;
    timers(m, {{0, 0xFF, 3, 10, 0x0C0000}, {7, 0xFF, 5, 11, 0x0C0004}});
    // Guards the end of the table: a loop that clears one long too many would wipe this byte.
    m.ram8(GM_INPUT_CHANNEL, 0x5A); // the record just behind the table
    m.regs.d[1] = 0x1111;
    ASSERT_EQ(m.call_service(Zq_0ED7D8, 0x0ED7D8), 0);
    EXPECT_TRUE(m.returned());
    for (uint32_t a = GM_TIMER_TABLE; a < GM_TIMER_TABLE_END; a += 4) EXPECT_TRUE(m.ram32_is(a, 0));
    EXPECT_TRUE(m.reg(D0, 0x0000FFFF));
    // The table start plus 64, one past the last slot.
    EXPECT_TRUE(m.reg(A0, 0x4006E4));
    EXPECT_TRUE(m.kept({D1, D7, A1, A6}));
    EXPECT_TRUE(m.changed_only({{GM_TIMER_TABLE, 64}}));
    EXPECT_TRUE(m.ram8_is(GM_INPUT_CHANNEL, 0x5A));
}

// ---- Deferred copies ---------------------------------------------------------------------------------

TEST(DeferredCopies, ClearAllService) {
    Machine m;
    // The first and last slots are filled, so a loop that misses either end fails.
    dcopies(m, {{0, 0xFF, 1, 2, 2, 2, 4, SRC, DST}, {63, 0xFF, 0, 1, 1, 1, 1, SRC, DST}});
    m.ram8(GM_TIMER_TABLE, 0xFF); // just behind the table
    m.regs.d[0] = 0xABCD001D;
    ASSERT_EQ(m.call_service(Zq_0ED838, 0x0ED838), 0);
    EXPECT_TRUE(m.returned());
    for (uint32_t a = GM_DEFERRED_COPY_TABLE; a < GM_DEFERRED_COPY_END; a += 4) ASSERT_TRUE(m.ram32_is(a, 0));
    // The high word of D0 passes through and the low word is a spent loop counter; the service
    // does not restore D0.
    EXPECT_TRUE(m.reg(D0, 0xABCDFFFF));
    EXPECT_TRUE(m.reg(A0, 0x4006A4));
    EXPECT_TRUE(m.changed_only({{GM_DEFERRED_COPY_TABLE, 1024}}));
    EXPECT_TRUE(m.ram8_is(GM_TIMER_TABLE, 0xFF));
}

TEST(DeferredCopies, Queueing) {
    struct Case {
        const char* name;
        // The slot expected to be used is the one numbered taken. With 64 there is none, and the
        // call has to answer -1.
        uint32_t taken; // slots 0 .. taken-1 in use
        uint32_t count;
        uint32_t answer;
    };
    // Count is refused at 0 alone; 0x8000 is accepted, so it is not treated as a negative number.
    // A refused request leaves the whole table untouched.
    const Case cases[] = {
        {"into slot 0", 0, 16, 0},
        {"into the first free slot", 3, 1, 0},
        {"into the last slot", 63, 0x8000, 0},
        {"every slot taken", 64, 16, 0xFFFFFFFF},
        {"a count of 0 is refused", 0, 0, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // The active byte alone marks a slot as taken, so nothing else has to be filled in.
        for (uint32_t n = 0; n < c.taken; n++) m.ram8(dcopy(n), 0xFF);
        // The current task's number becomes the owner byte of the new slot.
        m.ram8(GM_TASK_ID, 0x07);
        m.regs.d[1] = 0x1234;
        // Size 0x0104, then one long over the two strides: destination 2, source -2.
        ASSERT_EQ(
            m.call_service(Zq_0ED85C, 0x0ED85C, {W(0x0104), L(0x0002FFFE), W(c.count), L(PALETTE), L(SRC)}),
            0);
        EXPECT_TRUE(m.returned());
        // The answer is read through service_result(), since D0 is among the registers the service
        // has to keep.
        EXPECT_EQ(m.service_result(), c.answer);
        EXPECT_TRUE(m.kept({D0, D1, D7, A0, A1, A6}));
        // For 64 taken slots this address lies behind the table, but the refusal branch below does
        // not use it.
        const uint32_t slot = dcopy(c.taken);
        if (c.answer == 0) {
            EXPECT_TRUE(m.ram32_is(slot, 0xFF0701FE)); // active, owner, countdown 1, source stride
            EXPECT_TRUE(m.ram16_is(slot + 4, 0x0204)); // destination stride, size: the low bytes
            EXPECT_TRUE(m.ram16_is(field_addr(slot, DCOPY_COUNT), c.count));
            EXPECT_TRUE(m.ram32_is(field_addr(slot, DCOPY_SOURCE), SRC));
            EXPECT_TRUE(m.ram32_is(field_addr(slot, DCOPY_DEST), PALETTE));
            EXPECT_TRUE(m.changed_only({{slot, 16}, {m.service_a6() - 8, 4}}));
        } else {
            EXPECT_TRUE(m.changed_only({{m.service_a6() - 8, 4}}));
        }
    }
}

TEST(DeferredCopies, CountdownPass) {
    struct Case {
        const char* name;
        uint32_t active, countdown;
        uint32_t countdown_after, active_after;
    };
    // As with the timers, the sign after the subtraction decides, here on a byte: 0x81 becomes
    // 0x80 and the slot is freed, 0x80 becomes 0x7F and it is kept. A slot already at 0 is dropped
    // without its copy, so the pass that carries out copies has to run between two countdowns.
    const Case cases[] = {
        {"queued copy reaches 0", 0xFF, 1, 0, 0xFF},
        {"past 0: freed without copying", 0xFF, 0, 0xFF, 0},
        {"0x81 turns negative: freed", 0xFF, 0x81, 0x80, 0},
        {"0x80 turns positive: kept", 0xFF, 0x80, 0x7F, 0xFF},
        {"free slots are not counted", 0, 3, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        dcopies(m, {{9, c.active, c.countdown, 2, 2, 2, 4, SRC, DST}});
        ASSERT_EQ(m.call(Zq_0ED8DA, 0x0ED8DA), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(dcopy(9), DCOPY_COUNTDOWN), c.countdown_after));
        EXPECT_TRUE(m.ram8_is(field_addr(dcopy(9), DCOPY_ACTIVE), c.active_after));
        EXPECT_TRUE(m.ram8_is(field_addr(dcopy(9), DCOPY_OWNER), 0x05)); // the owner stays
        EXPECT_TRUE(m.changed_only({{dcopy(9), 1}, {field_addr(dcopy(9), DCOPY_COUNTDOWN), 1}}));
        EXPECT_TRUE(m.kept({D0, D7, A0}));
    }
}

TEST(DeferredCopies, CarryingOut) {
    struct Case {
        const char* name;
        dcopy_row_t slot;
        // Both are 0 for a slot that must write nothing, which turns the range into an empty one.
        uint32_t dest, length;                            // bytes the copy may write
        std::vector<std::pair<uint32_t, uint32_t>> bytes; // address, value after
    };
    // Count is the exact number of items here, and 0 copies none. Sizes 2 and 4 move words and
    // longs; size 3 falls back to bytes. In that case three bytes from SRC + 1 land at DST, DST +
    // 2 and DST + 4, a span of 5 in which DST + 1 keeps its filler. With stride 0xFE the second
    // word goes 2 bytes below the first.
    const Case cases[] = {
        {"16 longs with strides 4 write exactly 64 bytes",
         {0, 0xFF, 0, 4, 4, 4, 16, SRC, PALETTE},
         PALETTE,
         64,
         {{PALETTE, 0x00}, {PALETTE + 63, 0x3F}, {PALETTE + 64, 0xEE}, {PALETTE - 1, 0xEE}}},
        {"a fill of words: source stride 0",
         {5, 0xFF, 0, 0, 2, 2, 3, SRC + 6, DST},
         DST,
         6,
         {{DST, 0x06}, {DST + 1, 0x07}, {DST + 4, 0x06}, {DST + 5, 0x07}, {DST + 6, 0xEE}}},
        {"words downward: negative destination stride",
         {1, 0xFF, 0, 2, 0xFE, 2, 2, SRC, DST + 2},
         DST,
         4,
         {{DST + 2, 0x00}, {DST + 3, 0x01}, {DST, 0x02}, {DST + 1, 0x03}}},
        {"any other size copies bytes",
         {2, 0xFF, 0, 1, 2, 3, 3, SRC + 1, DST},
         DST,
         5,
         {{DST, 1}, {DST + 2, 2}, {DST + 4, 3}, {DST + 1, 0xEE}}},
        {"a countdown of 1 waits", {3, 0xFF, 1, 1, 1, 1, 4, SRC, DST}, 0, 0, {{DST, 0xEE}}},
        {"a free slot at countdown 0 is not copied", {4, 0, 0, 1, 1, 1, 4, SRC, DST}, 0, 0, {{DST, 0xEE}}},
        {"a count of 0 copies nothing and frees the slot",
         {6, 0xFF, 0, 1, 1, 1, 0, SRC, DST},
         0,
         0,
         {{DST, 0xEE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        ramp(m, SRC, 0x80);
        // Filler starts 8 bytes before both destinations, so a write too early, too late or into a
        // gap between items replaces a 0xEE.
        for (uint32_t i = 0; i < 0x80; i++) m.ram8(DST - 8 + i, 0xEE), m.ram8(PALETTE - 8 + i, 0xEE);
        dcopies(m, {c.slot});
        ASSERT_EQ(m.call(Zq_0ED8F6, 0x0ED8F6), 0);
        EXPECT_TRUE(m.returned());
        for (auto [a, v] : c.bytes) EXPECT_TRUE(m.ram8_is(a, v));
        const bool due = c.slot.active != 0 && c.slot.countdown == 0;
        // A slot that was carried out loses its active and owner bytes together, while the
        // countdown pass clears the active byte and leaves the owner. A slot that was not due
        // keeps both.
        EXPECT_TRUE(m.ram16_is(dcopy(c.slot.n), due ? 0 : (c.slot.active << 8 | 0x05)));
        EXPECT_TRUE(
            m.ram8_is(field_addr(dcopy(c.slot.n), DCOPY_COUNTDOWN), c.slot.countdown)); // the rest stays
        EXPECT_TRUE(m.changed_only({{dcopy(c.slot.n), 2}, {c.dest, c.length}}));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D7, A0, A1, A2}));
        // The palette is reached through ordinary memory writes, so no port write may be recorded.
        EXPECT_TRUE(m.port_writes().empty());
    }
}

TEST(DeferredCopies, DueSlotsRunInSlotOrder) {
    Machine m;
    m.ram_words(SRC, {0x1111, 0x2222});
    // Slots 3 and 10 write the same palette word, and slot 7 rewrites slot 10's source address in
    // between: in slot order the palette ends with the word from the rewritten source.
    dcopies(m, {{10, 0xFF, 0, 2, 2, 2, 1, SRC, PALETTE}, {3, 0xFF, 0, 2, 2, 2, 1, SRC, PALETTE}});
    // Slot 7 copies one long over the source field of slot 10. If slot 10 ran first, or its source
    // had been read before slot 7 ran, the palette would end with 0x1111.
    dcopies(m, {{7, 0xFF, 0, 4, 4, 4, 1, 0x410100, field_addr(dcopy(10), DCOPY_SOURCE)}});
    m.ram32(0x410100, SRC + 2);
    ASSERT_EQ(m.call(Zq_0ED8F6, 0x0ED8F6), 0);
    EXPECT_TRUE(m.ram16_is(PALETTE, 0x2222)); // slot 10 copied from the source slot 7 gave it
    for (uint32_t n : {3u, 7u, 10u}) EXPECT_TRUE(m.ram16_is(dcopy(n), 0));
    EXPECT_TRUE(m.changed_only({{dcopy(3), 2},
                                {dcopy(7), 2},
                                {dcopy(10), 2},
                                {field_addr(dcopy(10), DCOPY_SOURCE), 4},
                                {PALETTE, 2}}));
}

TEST(DeferredCopies, QueuedCopyIsCarriedOutOneFrameLater) {
    Machine m;
    m.ram_words(SRC, {0x0ABC, 0x0DEF});
    m.ram8(GM_TASK_ID, 2);
    // The four words are size, destination stride, source stride and count: two items of two
    // bytes, packed closely.
    ASSERT_EQ(m.call_service(Zq_0ED85C, 0x0ED85C, {W(2), W(2), W(2), W(2), L(PALETTE), L(SRC)}), 0);
    ASSERT_EQ(m.service_result(), 0u);
    // Each later call starts again from the same stack top.
    m.regs.a[7] = STACK_TOP;
    ASSERT_EQ(m.call(Zq_0ED8F6, 0x0ED8F6), 0); // same frame: countdown 1, not yet
    EXPECT_TRUE(m.ram32_is(PALETTE, 0));
    m.regs.a[7] = STACK_TOP;
    // Queueing stores a countdown of 1, and this pass lowers it to 0. The next carrying-out pass
    // then finds the slot due; calling it earlier changes nothing.
    ASSERT_EQ(m.call(Zq_0ED8DA, 0x0ED8DA), 0);
    m.regs.a[7] = STACK_TOP;
    ASSERT_EQ(m.call(Zq_0ED8F6, 0x0ED8F6), 0);
    EXPECT_TRUE(m.ram32_is(PALETTE, 0x0ABC0DEF));
    EXPECT_TRUE(m.ram16_is(dcopy(0), 0));
}

// ---- Block copy ----------------------------------------------------------------------------------------

TEST(BlockCopy, Service) {
    struct Case {
        const char* name;
        uint32_t size, dst_stride, src_stride, count, dest, source;
        // With a negative destination stride this is the lowest address written, not the address
        // passed in: for DST + 1 and two bytes downward it is DST.
        uint32_t from, length;                            // the bytes the copy may write
        std::vector<std::pair<uint32_t, uint32_t>> bytes; // address, value after
    };
    // Count is the number of items minus 1, unlike in a deferred copy, so 0 copies one item and 1
    // with size 4 copies 8 bytes. Strides are full words here, 0xFFFF being -1. In the last case
    // 0x8000 + 1 = 0x8001 bytes run from 0x408000 to 0x410000, so the final byte lands on SRC
    // itself, and the ramp byte behind it must still be 0x01.
    const Case cases[] = {
        {"count 0 copies one item",
         2,
         2,
         2,
         0,
         DST,
         SRC + 4,
         DST,
         2,
         {{DST, 4}, {DST + 1, 5}, {DST + 2, 0xEE}}},
        {"longs", 4, 4, 4, 1, DST, SRC, DST, 8, {{DST, 0}, {DST + 7, 7}, {DST + 8, 0xEE}}},
        {"bytes with size 1",
         1,
         1,
         2,
         2,
         DST,
         SRC,
         DST,
         3,
         {{DST, 0}, {DST + 1, 2}, {DST + 2, 4}, {DST + 3, 0xEE}}},
        {"other sizes copy bytes",
         8,
         1,
         1,
         1,
         DST,
         SRC + 9,
         DST,
         2,
         {{DST, 9}, {DST + 1, 10}, {DST + 2, 0xEE}}},
        {"only the size's low byte counts",
         0x0102,
         2,
         2,
         0,
         DST,
         SRC,
         DST,
         2,
         {{DST, 0}, {DST + 1, 1}, {DST + 2, 0xEE}}},
        {"a fill: source stride 0",
         2,
         2,
         0,
         2,
         DST,
         SRC + 2,
         DST,
         6,
         {{DST, 2}, {DST + 1, 3}, {DST + 4, 2}, {DST + 5, 3}}},
        {"negative strides",
         1,
         0xFFFF,
         0xFFFE,
         1,
         DST + 1,
         SRC + 4,
         DST,
         2,
         {{DST + 1, 4}, {DST, 2}, {DST + 2, 0xEE}}},
        {"0x8000 copies 32769 items",
         1,
         1,
         0,
         0x8000,
         0x408000,
         SRC + 0x11,
         0x408000,
         0x8001,
         {{0x408000, 0x11}, {0x410000, 0x11}, {0x410001, 0x01}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        ramp(m, SRC, 0x80);
        for (uint32_t i = 0; i < 0x20; i++) m.ram8(DST - 8 + i, 0xEE);
        // Every register gets its own value, so one restored from the wrong stack position would
        // be noticed.
        m.regs.d[1] = 0x11111111, m.regs.d[2] = 0x22222222, m.regs.d[3] = 0x33333333;
        m.regs.d[4] = 0x44444444, m.regs.a[1] = 0x0A1A1A1A, m.regs.a[2] = 0x0A2A2A2A;
        ASSERT_EQ(
            m.call_service(Zq_0ED962, 0x0ED962,
                           {W(c.size), W(c.dst_stride), W(c.src_stride), W(c.count), L(c.dest), L(c.source)}),
            0);
        EXPECT_TRUE(m.returned());
        for (auto [a, v] : c.bytes) EXPECT_TRUE(m.ram8_is(a, v));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D7, A0, A1, A2, A6}));
        EXPECT_TRUE(m.saved_below({D1, D2, D3, D4, A1, A2}));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 28, 0x0ED982)); // the copy loop's return address
        // Six saved registers take 24 bytes and the return address of the copy loop 4 more, which
        // makes 28.
        EXPECT_TRUE(m.changed_only({{c.from, c.length}, {m.entry.a[7] - 28, 28}}));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

// Calls the loop directly to fix its register use: A1 source, A2 destination, D1 source stride, D2
// destination stride, D3 count minus 1, D4 size. The high words hold junk that must neither affect
// the copy nor change. A count of 2 moves three longs, so A1 ends 12 bytes higher and A2 12 bytes
// lower.
TEST(BlockCopy, CopyLoopRegisters) {
    Machine m;
    ramp(m, SRC, 0x40);
    m.regs.a[1] = SRC, m.regs.a[2] = DST;
    m.regs.d[1] = 0xAAAA0004, m.regs.d[2] = 0xBBBBFFFC; // source +4, destination -4
    m.regs.d[3] = 0xCCCC0002, m.regs.d[4] = 0xDDDD1204; // longs: the size is D4's low byte
    ASSERT_EQ(m.call(Zq_0ED98A, 0x0ED98A), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram32_is(DST, 0x00010203));
    EXPECT_TRUE(m.ram32_is(DST - 4, 0x04050607));
    EXPECT_TRUE(m.ram32_is(DST - 8, 0x08090A0B));
    EXPECT_TRUE(m.reg(A1, SRC + 12));
    EXPECT_TRUE(m.reg(A2, DST - 12));
    EXPECT_TRUE(m.reg(D3, 0xCCCCFFFF));
    EXPECT_TRUE(m.kept({D0, D1, D2, D4}));
    EXPECT_TRUE(m.changed_only({{DST - 8, 12}}));
}

// ---- The per-frame service -------------------------------------------------------------------------------

TEST(FrameService, Cases) {
    struct Case {
        const char* name;
        uint32_t meter;
        uint32_t routine; // of the due timer in slot 2
        int result;
    };
    const Case cases[] = {
        {"timers, copies and inputs", 0, 0, 0},
        {"with the CPU meter: marker back to 0", 1, 0, 0},
        {"a due timer routine bails", 1, 0x0C0000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_CPU_METER_FLAG, c.meter);
        m.ram32(GM_PALETTE_MARKER, 0x12345678);
        // Slot 2 is due and slot 3 still has 4 to go. Slot 3 is missing from the permitted changes
        // below, so this service ends due timers but does not count the others down.
        timers(m, {{2, 0xFF, 1, 0, c.routine}, {3, 0xFF, 1, 4, 0}});
        ramp(m, SRC, 4);
        // The first copy is due and moves 4 bytes to the palette. The second is at 1 and must stay
        // as it is, with nothing written at DST.
        dcopies(m, {{0, 0xFF, 0, 2, 2, 2, 2, SRC, PALETTE}, {1, 0xFF, 1, 2, 2, 2, 2, SRC, DST}});
        // Four records reading their directions and buttons from RAM bytes.
        for (uint32_t n = 0; n < INPUT_CHANNEL_COUNT; n++) {
            const uint32_t rec = GM_INPUT_CHANNEL + INPUT_CHANNEL_SIZE * n;
            Record(m, rec)
                .b(INCH_START_ROTATE, n)
                .l(INCH_DIR_PORT, 0x40F000 + 2 * n)
                .l(INCH_BUTTON_PORT, 0x40F001 + 2 * n);
            // Inputs are active low. Record n has direction bit n pulled to 0 and no button
            // pressed, so its result is 1 << n, a different value for each record.
            m.ram8(0x40F000 + 2 * n, 0xFF & ~(1u << n)), m.ram8(0x40F001 + 2 * n, 0xFF);
        }
        // Bit 8 is low, which reaches record 0 as bit 7: 0x01 from its direction and 0x80 from
        // start give 0x81. The other records do not see it.
        m.board->input_buttons = 0xFEFF; // start of record 0 held
        m.board->input_coins = 0x30;
        m.regs.d[7] = 0x70000000;
        ASSERT_EQ(m.call(Zq_0ED754, 0x0ED754), c.result);
        if (c.result < 0) {
            // The marker is set before the timers run and put back to 0 after them, so a bail in
            // the timer pass leaves it set.
            EXPECT_TRUE(m.ram32_is(GM_PALETTE_MARKER, 0x00FFFFFF)); // the hook rolls it back
            continue;
        }
        EXPECT_TRUE(m.returned());
        // With the meter off the marker must not be touched at all, hence the nonzero start value.
        EXPECT_TRUE(m.ram32_is(GM_PALETTE_MARKER, c.meter ? 0 : 0x12345678));
        EXPECT_TRUE(m.ram8_is(timer(2), 0));
        EXPECT_TRUE(m.ram16_is(PALETTE, 0x0001));
        EXPECT_TRUE(m.ram16_is(dcopy(0), 0));
        EXPECT_TRUE(m.ram8_is(GM_INPUT_MISC, 0x3D));
        EXPECT_TRUE(m.ram8_is(GM_INPUT_CHANNEL, 0x81));
        for (uint32_t n = 1; n < INPUT_CHANNEL_COUNT; n++)
            EXPECT_TRUE(m.ram8_is(GM_INPUT_CHANNEL + INPUT_CHANNEL_SIZE * n, 1u << n));
        EXPECT_TRUE(m.reg(D7, 0x7000FFFF));
        EXPECT_TRUE(m.reg(A0, 0x400720));
        // The direction address of the last record, 0x40F000 + 2 * 3, stays behind in A1.
        EXPECT_TRUE(m.reg(A1, 0x40F006));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, A2, A6}));
        EXPECT_TRUE(m.changed_only({{timer(2), 1},
                                    {dcopy(0), 2},
                                    {PALETTE, 4},
                                    {GM_PALETTE_MARKER, 4},
                                    {GM_INPUT_CHANNEL, INPUT_CHANNEL_SIZE * INPUT_CHANNEL_COUNT + 1},
                                    {m.entry.a[7] - 8, 8}}));
        EXPECT_TRUE(m.port_writes().empty());
    }
}
