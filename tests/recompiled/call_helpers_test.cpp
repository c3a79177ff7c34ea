// The call conventions every routine builds on: the table wrapper's stack rule, JSR and tail
// calls, indirect calls through a list of known targets, the argument view and MOVEM lists.
#include "native/kz_native_table.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

// The same address serves as the routine's table row and as the pc on entry, so a pc still at ROW
// reads as a return and ELSEWHERE as a continuation.
constexpr uint32_t ROW = 0x0C0000;
constexpr uint32_t ELSEWHERE = 0x0C0010;

// A routine whose ending the table says: where it leaves pc and A7, and its result.
uint32_t g_pc;
// Signed, so a push is negative. The cast to uint32_t makes -8 wrap and subtract 8 from A7.
int32_t g_a7_step;
int32_t g_rc;
// The routine signature has no room for test parameters, so the globals carry them and must be set
// before each call.
int32_t ending(native_mem_t*, native_regs_t* r) {
    r->pc = g_pc;
    r->a[7] += static_cast<uint32_t>(g_a7_step);
    return g_rc;
}

// The extra 4 needs three things at once: result 0, pc equal to the row and A7 as on entry. With a
// step of 4 the routine has popped its own return address, and another 4 would drop a long of the
// caller's stack.
TEST(TableWrapper, AddsFourOnlyForAnUnmovedReturnAtTheRowAddress) {
    struct Case {
        const char* name;
        uint32_t pc;
        int32_t a7_step;
        int32_t rc;
        int32_t a7_after; // relative to the entry A7
    };
    const Case cases[] = {
        {"returned without moving A7", ROW, 0, 0, 4},
        {"returned after popping itself", ROW, 4, 0, 4},
        {"returned with A7 elsewhere", ROW, -8, 0, -8},
        {"continuation with A7 unmoved", ELSEWHERE, 0, 0, 0},
        {"continuation with A7 moved", ELSEWHERE, -2, 0, -2},
        {"bail with A7 unmoved", ROW, 0, -1, 0},
        {"bail with A7 moved", ROW, -12, -1, -12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_pc = c.pc;
        g_a7_step = c.a7_step;
        g_rc = c.rc;
        native_regs_t r{};
        r.a[7] = 0x41F000;
        r.pc = ROW;
        EXPECT_EQ(kz_native_rts(ending, ROW, nullptr, &r), c.rc);
        EXPECT_EQ(r.a[7], 0x41F000u + static_cast<uint32_t>(c.a7_after));
    }
}

// ---- JSR, tail calls and indirect calls ------------------------------------------------------------

int32_t pops(native_mem_t* fm, native_regs_t* r) {
    // On entry A7 points at the 4-byte return address, so the caller's own top word sits at +4.
    r->d[1] = rd32(fm, r->a[7]); // what the call pushed
    r->d[2] = rd16(fm, r->a[7] + 4);
    zq_rts(r);
    return 0;
}
int32_t bails(native_mem_t*, native_regs_t*) {
    return -1;
}
// One body shared by several entry points. It tells them apart by the address passed in and
// refuses one it does not know.
int32_t multi_at(native_mem_t*, native_regs_t* r, uint32_t entry) {
    if (entry != 0x0D0000 && entry != 0x0D0004) return -1;
    r->d[3] = entry;
    zq_rts(r);
    return 0;
}

TEST(RoutineCalls, CallPushesTheReturnAddressAndPassesBailsOn) {
    Machine m;
    // A marker word that pops() must find just above the pushed return address.
    m.push16(0x1234);
    const uint32_t a7 = m.regs.a[7];
    EXPECT_EQ(zq_call(m.fm, &m.regs, 0x0C1234, pops), 0);
    EXPECT_EQ(m.regs.d[1], 0x0C1234u);
    EXPECT_EQ(m.regs.d[2], 0x1234u);
    EXPECT_EQ(m.regs.a[7], a7);
    EXPECT_EQ(zq_call(m.fm, &m.regs, 0x0C1234, bails), -1);
    EXPECT_EQ(m.regs.a[7], a7 - 4) << "a bail leaves the pushed return address";
    // The bail left A7 four bytes low, so it is put back by hand before the next call.
    m.regs.a[7] = a7;
    // The return address is pushed here because a tail call reuses the one already on the stack.
    m.push32(0x0C5678);
    EXPECT_EQ(zq_tail(m.fm, &m.regs, pops), 0);
    EXPECT_EQ(m.regs.d[1], 0x0C5678u) << "a tail call pushes nothing";
}

TEST(RoutineCalls, IndirectCallsRunOnlyListedTargets) {
    static constexpr zq_target_t targets[] = {
        zq_target(0x0C2000, pops),
        zq_target_at(0x0D0000, multi_at),
        zq_target_at(0x0D0004, multi_at),
    };
    struct Case {
        uint32_t addr;
        int32_t rc;
        uint32_t d3;
    };
    // The last address is two bytes past a listed target, so a near match must fail too.
    const Case cases[] = {
        {0x0C2000, 0, 0}, {0x0D0004, 0, 0x0D0004}, {0x0D0000, 0, 0x0D0000}, {0x0C2002, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.addr));
        Machine m;
        m.push16(0);
        const uint32_t a7 = m.regs.a[7];
        EXPECT_EQ(zq_call_indirect(m.fm, &m.regs, 0x0C3000, c.addr, targets), c.rc);
        EXPECT_EQ(m.regs.d[3], c.d3);
        if (c.rc == 0) {
            EXPECT_EQ(m.regs.a[7], a7);
        } else {
            EXPECT_EQ(m.regs.a[7], a7) << "an unknown target bails before pushing";
            // The long just below A7 is where a return address would have landed; it still holds
            // 0.
            EXPECT_EQ(m.peek32(a7 - 4), 0u);
        }
    }
}

// ---- Argument view and MOVEM lists -----------------------------------------------------------------

TEST(RoutineArgs, OffsetsStayFixedAtTheEntryStack) {
    Machine m;
    m.push32(0x00400123); // +10
    m.push16(0xFF80);     // +8
    m.push32(0x80000001); // +4
    m.push_return();
    // The view is taken with the return address on top, so arguments start at +4: a long at +4, a
    // word at +8 and a long at +10.
    const ZqArgs a(m.fm, &m.regs);
    m.push32(0xDEADBEEF); // later pushes do not move the offsets
    EXPECT_EQ(a.l(4), 0x80000001u);
    EXPECT_EQ(a.sl(4), -0x7FFFFFFF);
    EXPECT_EQ(a.w(8), 0xFF80u);
    EXPECT_EQ(a.sw(8), -128);
    // Memory is big-endian, so +9 is the low byte of the word 0xFF80 at +8.
    EXPECT_EQ(a.b(9), 0x80u);
    EXPECT_EQ(a.sb(9), -128);
    EXPECT_EQ(a.l(10), 0x00400123u);
    a.set_w(8, 0x12345);
    EXPECT_EQ(m.peek16(a.addr(8)), 0x2345u);
    a.set_l(10, 7);
    EXPECT_EQ(a.l(10), 7u);
    // The value is cut to 0xFF and replaces the top byte of 0x80000001 alone.
    a.set_b(4, 0x1FF);
    EXPECT_EQ(m.peek32(a.addr(4)), 0xFF000001u);
}

TEST(RoutineStack, MovemListsSaveLowestRegisterLowestAndRestore) {
    Machine m;
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0x1000 + i;
    for (int i = 0; i < 7; i++) m.regs.a[i] = 0x2000 + i;
    const native_regs_t before = m.regs;
    // Eight registers: D0, D3, D5, D6, A1, A4, A5 and A6, which makes 32 bytes on the stack.
    const uint16_t list = ZQ_D0 | ZQ_D3 | ZQ_DN(5, 6) | ZQ_A1 | ZQ_AN(4, 6);
    zq_save(m.fm, &m.regs, list);
    EXPECT_EQ(m.regs.a[7], before.a[7] - 4 * 8);
    const uint32_t want[] = {0x1000, 0x1003, 0x1005, 0x1006, 0x2001, 0x2004, 0x2005, 0x2006};
    for (int i = 0; i < 8; i++) EXPECT_EQ(m.peek32(m.regs.a[7] + 4 * i), want[i]) << i;
    // Cleared so that a register left out of the list stays 0 and shows that restore did not touch
    // it.
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0;
    for (int i = 0; i < 7; i++) m.regs.a[i] = 0;
    zq_restore(m.fm, &m.regs, list);
    EXPECT_EQ(m.regs.a[7], before.a[7]);
    for (int i = 0; i < 8; i++) {
        const bool in = list & (1u << i);
        EXPECT_EQ(m.regs.d[i], in ? before.d[i] : 0u) << "D" << i;
    }
    EXPECT_EQ(m.regs.a[1], 0x2001u);
    EXPECT_EQ(m.regs.a[2], 0u);

    // The word form restores sign-extended.
    m.regs.d[2] = 0x00018000;
    // Bit 15 decides the upper half: 0x8000 comes back as 0xFFFF8000 and loses the old 0x0001
    // above it, while 0x7FFF stays positive.
    m.regs.a[0] = 0x00007FFF;
    zq_save_w(m.fm, &m.regs, ZQ_D2 | ZQ_A0);
    EXPECT_EQ(m.peek16(m.regs.a[7]), 0x8000u);
    EXPECT_EQ(m.peek16(m.regs.a[7] + 2), 0x7FFFu);
    zq_restore_w(m.fm, &m.regs, ZQ_D2 | ZQ_A0);
    EXPECT_EQ(m.regs.d[2], 0xFFFF8000u);
    EXPECT_EQ(m.regs.a[0], 0x00007FFFu);
    EXPECT_EQ(m.regs.a[7], before.a[7]);
}

} // namespace
