// Attached parts of a large enemy: sticking to the place on the parent (with the script starts and
// the parent's hook), parking, the empty steps, and flying home at speed 96 with the snap within
// 10 pixels and the arrival reports.
#include "recompiled/enemies/gm_attached_parts.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace recfix;

namespace {

// Record 3 of the table, with the parent in record 0 and 128 bytes to a record, so a routine that
// wrote to the wrong record would be caught by the changed_only checks.
constexpr uint32_t PART = GM_ENEMY_TABLE + 128 * 3;
constexpr uint32_t PARENT = GM_ENEMY_TABLE;
constexpr uint32_t PX = 80, PY = 80; // the place: parent (100, 50) + offsets (-20, 30)
// Differs from the scripts that the routines start, so a started script shows in the script field,
// in the cursor and in the copy.
constexpr uint32_t OLD_SCRIPT = 0x0CE000;

// Each part routine by its entry address, so that the tables below can name rows by address.
const std::map<uint32_t, native_routine_fn> PART_ROUTINES = {
    {0x0D0D4A, Zq_0D0D4A}, {0x0D0D64, Zq_0D0D64}, {0x0D0D7E, Zq_0D0D7E}, {0x0D0E36, Zq_0D0E36},
    {0x0D10EE, Zq_0D10EE}, {0x0D115A, Zq_0D115A}, {0x0D0D0E, Zq_0D0D0E}, {0x0D10B2, Zq_0D10B2},
    {0x0D1108, Zq_0D1108}, {0x0D114C, Zq_0D114C}, {0x0D114E, Zq_0D114E}, {0x0D1150, Zq_0D1150},
    {0x0D1152, Zq_0D1152}, {0x0D1154, Zq_0D1154}, {0x0D1156, Zq_0D1156}, {0x0D1158, Zq_0D1158},
    {0x0CD5FC, Zq_0CD5FC}, {0x0D0C86, Zq_0D0C86}, {0x0D102A, Zq_0D102A}, {0x0D15D2, Zq_0D15D2},
    {0x0D0D98, Zq_0D0D98}, {0x0D1174, Zq_0D1174}, {0x0D0DE2, Zq_0D0DE2}, {0x0D11BE, Zq_0D11BE},
    {0x0D0CAC, Zq_0D0CAC}, {0x0D1050, Zq_0D1050},
};

// Sets up one parent and one part before a routine runs. The offset word 0xFFEC is -20 in 16 bits,
// so the place is x = 100 - 20 = 80 and y = 50 + 30 = 80. The part starts elsewhere, with non-zero
// fractions, a cursor 8 bytes into its script, delay 3 and number 2, so that a moved fraction or a
// restarted script is visible.
struct PartMachine : Machine {
    PartMachine() {
        Record(*this, PARENT).b(0, 0x80).w(SPR_X_INT, 100).w(SPR_Y_INT, 50);
        Record(*this, PART)
            .b(0, 0x80)
            .l(SPR_X, 0x00101234)
            .l(SPR_Y, 0x00205678)
            .l(ACT_ANIM_SCRIPT, OLD_SCRIPT)
            .l(ACT_ANIM_CURSOR, OLD_SCRIPT + 8)
            .w(ACT_ANIM_DELAY, 3)
            .w(ACT_ANIM_NUMBER, 2)
            .w(PARTS_OFFSET_X, 0xFFEC)
            .w(PARTS_OFFSET_Y, 30)
            .l(PARTS_SCRIPT_COPY, OLD_SCRIPT);
        // The high halves are non-zero on purpose: a routine that writes just the low word of D0
        // leaves 0xD000 above it, while one that writes the whole long clears it.
        for (uint32_t k = 0; k < 8; k++) regs.d[k] = 0xD0000000u + 0x1111 * k;
        for (uint32_t k = 0; k < 7; k++) regs.a[k] = 0xA0000000u + k;
        // Has to follow the loops, which fill A0 to A6 with markers. The routines take the parent
        // in A0 and the part in A6.
        regs.a[0] = PARENT;
        regs.a[6] = PART;
    }
    // The address serves both as the key and as the entry handed to the call. An address without a
    // row in PART_ROUTINES makes at() throw, so a new case needs its row there first.
    int32_t step(uint32_t entry) { return call(PART_ROUTINES.at(entry), entry); }
};

// Runs the nine following routines from the same start. They differ in whether they start a
// script, whether they clear the animation number and how wide their write to D0 is; the place
// they reach is the same.
TEST(AttachedParts, FollowersStickToTheirPlace) {
    struct Case {
        uint32_t entry;
        uint32_t script; // started, or 0
        bool number_cleared;
        uint32_t d0; // the whole register after
    };
    // The low word of D0 ends as 0x50, which is 80, a coordinate of the place. The high word tells
    // the width of the write: 0xD000 survives a word write, and 0x0D1108 leaves zero there.
    const Case cases[] = {
        {0x0D0D4A, 0, false, 0xD0000050},       {0x0D0D64, 0, false, 0xD0000050},
        {0x0D0D7E, 0, false, 0xD0000050},       {0x0D0E36, 0, false, 0xD0000050},
        {0x0D10EE, 0, false, 0xD0000050},       {0x0D115A, 0, false, 0xD0000050},
        {0x0D0D0E, 0x0CDE5C, true, 0xD0000050}, {0x0D10B2, 0x0CDE64, false, 0xD0000050},
        {0x0D1108, 0, false, 0x00000050}, // zero-extended
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.entry));
        PartMachine m;
        ASSERT_EQ(m.step(c.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(m.kept({D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        // Only the integer word is replaced: 0x00101234 becomes 0x00501234, that is x 16 to 80
        // with the fraction 0x1234 untouched.
        EXPECT_TRUE(m.ram32_is(field_addr(PART, SPR_X), (PX << 16) | 0x1234)); // the fractions stay
        EXPECT_TRUE(m.ram32_is(field_addr(PART, SPR_Y), (PY << 16) | 0x5678));
        // A started script goes into both the script field and the copy. Where none is started,
        // both must still hold OLD_SCRIPT.
        const uint32_t s = c.script ? c.script : OLD_SCRIPT;
        EXPECT_TRUE(m.ram32_is(field_addr(PART, ACT_ANIM_SCRIPT), s));
        // A start puts the cursor on the script's first byte and the delay at 0; otherwise the
        // cursor stays 8 bytes in and the delay stays 3.
        EXPECT_TRUE(m.ram32_is(field_addr(PART, ACT_ANIM_CURSOR), c.script ? c.script : OLD_SCRIPT + 8));
        EXPECT_TRUE(m.ram16_is(field_addr(PART, ACT_ANIM_DELAY), c.script ? 0 : 3));
        // Starting a script does not imply clearing the number: 0x0D0D0E does both, while 0x0D10B2
        // starts its script and leaves the number at 2.
        EXPECT_TRUE(m.ram16_is(field_addr(PART, ACT_ANIM_NUMBER), c.number_cleared ? 0 : 2));
        EXPECT_TRUE(m.ram32_is(field_addr(PART, PARTS_SCRIPT_COPY), s));
        EXPECT_TRUE(m.port_writes().empty());
        // The ranges are an upper limit shared by the cases, so a routine that starts no script
        // passes too. Twelve bytes from the script field take in the number that 0x0D0D0E clears.
        // The four bytes under the entry A7 are for the return address of a nested call.
        EXPECT_TRUE(m.changed_only({{field_addr(PART, SPR_X_INT), 2},
                                    {field_addr(PART, SPR_Y_INT), 2},
                                    {field_addr(PART, ACT_ANIM_SCRIPT), 12},
                                    {field_addr(PART, PARTS_SCRIPT_COPY), 4},
                                    {m.entry.a[7] - 4, 4}}));
    }
}

// A start is skipped when the script field already names the wanted script. The part still moves
// to its place, but the cursor stays 8 bytes in, and delay, number and copy stay as they were.
// Without this rule the animation would begin again on every frame.
TEST(AttachedParts, AScriptAlreadyRunningIsNotRestarted) {
    for (uint32_t entry : {0x0D0D0Eu, 0x0D10B2u}) {
        SCOPED_TRACE(hex(entry));
        PartMachine m;
        const uint32_t script = entry == 0x0D0D0E ? 0x0CDE5C : 0x0CDE64;
        // Only the script field is set; the copy still holds OLD_SCRIPT. The routine must
        // therefore compare the field, since a comparison with the copy would restart the script.
        m.ram32(field_addr(PART, ACT_ANIM_SCRIPT), script);
        ASSERT_EQ(m.step(entry), 0);
        EXPECT_TRUE(m.ram32_is(field_addr(PART, ACT_ANIM_CURSOR), OLD_SCRIPT + 8));
        EXPECT_TRUE(m.changed_only({{field_addr(PART, SPR_X_INT), 2}, {field_addr(PART, SPR_Y_INT), 2}}));
    }
}

// Tries the parent's hook byte from 0 to 8. Values 0 to 6 run and the part then follows; 7 and 8
// bail with -1.
TEST(AttachedParts, ParentHookThenFollow) {
    for (uint32_t hook = 0; hook <= 8; hook++) {
        SCOPED_TRACE(hook);
        PartMachine m;
        m.ram8(field_addr(PARENT, PARTS_PARENT_HOOK), hook);
        const int32_t rc = m.call(Zq_0D1108, 0x0D1108);
        // The bail has to come before the coordinates are written, so a rejected hook leaves RAM
        // exactly as it was.
        if (hook > 6) {
            EXPECT_EQ(rc, -1);
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        ASSERT_EQ(rc, 0);
        EXPECT_TRUE(m.returned());
        // The return address that the nested hook call pushed stays in the stack memory just below
        // the entry A7, even though A7 itself has moved back up.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, 0x0D1114));
        EXPECT_TRUE(m.ram16_is(field_addr(PART, SPR_X_INT), PX));
    }
}

TEST(AttachedParts, EmptyStepsOnlyReturn) {
    for (uint32_t entry :
         {0x0D114Cu, 0x0D114Eu, 0x0D1150u, 0x0D1152u, 0x0D1154u, 0x0D1156u, 0x0D1158u, 0x0CD5FCu}) {
        SCOPED_TRACE(hex(entry));
        PartMachine m;
        ASSERT_EQ(m.step(entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        EXPECT_TRUE(m.changed_only({}));
    }
}

// Parking ignores the parent: the part goes to fixed coordinates instead of the place at (80, 80),
// and a script starts there.
TEST(AttachedParts, ParkingSpots) {
    struct Case {
        uint32_t entry, y, script;
    };
    const Case cases[] = {{0x0D0C86, 72, 0x0CDEB4}, {0x0D102A, 142, 0x0CDEC8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.entry));
        PartMachine m;
        ASSERT_EQ(m.step(c.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        // The integer word 0xFFE0 is -32 in 16 bits, so x lies left of zero. The fraction 0x1234
        // is kept, as in the following routines.
        EXPECT_TRUE(m.ram32_is(field_addr(PART, SPR_X), 0xFFE01234));
        EXPECT_TRUE(m.ram32_is(field_addr(PART, SPR_Y), (c.y << 16) | 0x5678));
        EXPECT_TRUE(m.ram32_is(field_addr(PART, ACT_ANIM_SCRIPT), c.script));
        EXPECT_TRUE(m.ram32_is(field_addr(PART, ACT_ANIM_CURSOR), c.script));
        EXPECT_TRUE(m.ram16_is(field_addr(PART, ACT_ANIM_DELAY), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(PART, ACT_ANIM_NUMBER), 2));
        EXPECT_TRUE(m.ram32_is(field_addr(PART, PARTS_SCRIPT_COPY), c.script));
        // Ten bytes from the script field, not twelve: script, cursor and delay are rewritten, but
        // parking must leave the number at 2.
        EXPECT_TRUE(m.changed_only({{field_addr(PART, SPR_X_INT), 2},
                                    {field_addr(PART, SPR_Y_INT), 2},
                                    {field_addr(PART, ACT_ANIM_SCRIPT), 10},
                                    {field_addr(PART, PARTS_SCRIPT_COPY), 4}}));
    }
}

// Every direction is 0x40 here (each octant's base, no threshold passed); its velocity at speed 96
// is (+1.5, -1.5) pixels a frame.
constexpr uint32_t VX = 0x18000, VY = 0xFFFE8000;
// Fills the ROM tables that turn a direction into a velocity. The 32 threshold words run from
// 0x0BDC9C up to the octant bases at 0x0BDCDC. The pair of longs for direction 0x40 lies 0x200
// bytes below the two base addresses: 0x100 for x gives VX, and its negative for y gives VY.
void fly_tables(Machine& m) {
    for (uint32_t k = 0; k < 8; k++) m.rom16(0x0BDCDC + 4 * k, 0x40);
    for (uint32_t n = 1; n <= 32; n++) m.rom16(0x0BDC9A + 2 * n, 0x7FFF);
    m.rom32(0x0BE572 - 8 * 0x40, 0x100);
    m.rom32(0x0BE576 - 8 * 0x40, 0xFFFFFF00);
}

// Covers four kinds of routine: the step alone, the step with a snap, the snap that reports
// arrival by a bit, and the returning form that also turns the part visible and starts a script on
// arrival.
TEST(AttachedParts, FlyingHome) {
    enum Kind { alone, snap, report, returning };
    struct Case {
        const char* name;
        uint32_t entry;
        Kind kind;
        // Offsets are taken before the step. With dx -11 the part starts at x 69.25 and moves to
        // 70.75, whose integer word 70 is 10 away, so it arrives. With dx -12 it is 11 away and
        // does not. On y, 13 gives 93.25 - 1.5 = 91.75, again 11 away.
        int32_t dx, dy; // integer start offset from the place (the fraction is 0x4000)
        bool arrives;
        uint32_t step_return, home_flags, script;
    };
    const Case cases[] = {
        {"the step alone", 0x0D15D2, alone, -30, 30, false, 0, 0, 0},
        {"snap: 10 and 9 pixels after the step", 0x0D0D98, snap, -11, 11, true, 0x0D0D9C, 0, 0},
        {"snap: 11 pixels on x is not there", 0x0D0D98, snap, -12, 11, false, 0x0D0D9C, 0, 0},
        {"snap: 11 pixels on y is not there", 0x0D1174, snap, -11, 13, false, 0x0D1178, 0, 0},
        {"snap, the second routine", 0x0D1174, snap, -11, 11, true, 0x0D1178, 0, 0},
        {"report: bit 9 & 7", 0x0D0DE2, report, -11, 11, true, 0x0D0DE6, 0x03, 0},
        {"report, not there", 0x0D11BE, report, -30, 11, false, 0x0D11C2, 0x01, 0},
        {"report, the second routine", 0x0D11BE, report, -11, 11, true, 0x0D11C2, 0x03, 0},
        {"returning part A: visible before it arrives", 0x0D0CAC, returning, -30, 11, false, 0x0D0CB4, 0x01,
         0},
        {"returning part A arrives", 0x0D0CAC, returning, -11, 11, true, 0x0D0CB4, 0x41, 0x0CDE5C},
        {"returning part B arrives", 0x0D1050, returning, -11, 11, true, 0x0D1058, 0x81, 0x0CDE64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PartMachine m;
        fly_tables(m);
        m.ram8(GM_PARTS_HOME_FLAGS, 0x01);
        // The bit number is deliberately above 7. A bit set in a memory byte uses the number
        // modulo 8, so 9 sets bit 1 and the flags go from 0x01 to 0x03.
        m.ram8(field_addr(PART, PARTS_HOME_BIT), 9);
        // A negative offset wraps as unsigned and the sum wraps back: 80 + (-30) gives 50.
        const uint32_t x0 = ((PX + static_cast<uint32_t>(c.dx)) << 16) | 0x4000;
        const uint32_t y0 = ((PY + static_cast<uint32_t>(c.dy)) << 16) | 0x4000;
        m.ram32(field_addr(PART, SPR_X), x0);
        m.ram32(field_addr(PART, SPR_Y), y0);
        ASSERT_EQ(m.step(c.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        const uint32_t x1 = x0 + VX, y1 = y0 + VY;
        // Both fractions are 0x4000 + 0x8000 = 0xC000 after the step, so a part that snapped
        // stands at 0x0050C000 on each axis, 80.75 and not exactly 80.
        if (c.arrives) {
            // Snapped: the integer words on the place, the fractions as the step left them.
            EXPECT_TRUE(m.ram32_is(field_addr(PART, SPR_X), (PX << 16) | (x1 & 0xFFFF)));
            EXPECT_TRUE(m.ram32_is(field_addr(PART, SPR_Y), (PY << 16) | (y1 & 0xFFFF)));
        } else {
            EXPECT_TRUE(m.ram32_is(field_addr(PART, SPR_X), x1));
            EXPECT_TRUE(m.ram32_is(field_addr(PART, SPR_Y), y1));
        }
        // The report form takes its bit from PARTS_HOME_BIT, while returning parts A and B set
        // bits 6 and 7 whatever that field holds. The bit 0 that was set beforehand must survive.
        EXPECT_TRUE(
            m.ram8_is(GM_PARTS_HOME_FLAGS, c.kind == report || c.kind == returning ? c.home_flags : 0x01));
        // The returning routines add 0x04 to the first byte even when the part has not arrived
        // yet; the other kinds leave it at 0x80.
        EXPECT_TRUE(m.ram8_is(PART, c.kind == returning ? 0x84 : 0x80));
        EXPECT_TRUE(m.ram32_is(field_addr(PART, ACT_ANIM_SCRIPT), c.script ? c.script : OLD_SCRIPT));
        EXPECT_TRUE(m.ram32_is(field_addr(PART, PARTS_SCRIPT_COPY), c.script ? c.script : OLD_SCRIPT));
        if (c.step_return) {
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, c.step_return));
        }
        // The registers the steps leave: the velocities, the place's y, the last distance.
        switch (c.kind) {
            case alone:
                EXPECT_TRUE(m.reg(D0, VX));
                EXPECT_TRUE(m.reg(D1, VY));
                EXPECT_TRUE(m.reg(D2, PY << 16));
                break;
            case snap:
            case report:
                if (c.arrives) {
                    // The x distance is tested first, and a miss there leaves it in the low word
                    // of D0: dx -12 gives 11 and dx -30 gives 29. The case that misses on y alone
                    // has no check on D0.
                    EXPECT_TRUE(m.reg(D0, c.kind == snap ? (VX & 0xFFFF0000u) | PY : 9));
                } else if (c.dx < -11) {
                    EXPECT_TRUE(m.reg(D0, (VX & 0xFFFF0000u) | static_cast<uint32_t>(-c.dx - 1)));
                }
                EXPECT_TRUE(m.reg(D1, VY));
                EXPECT_TRUE(m.reg(D2, PY << 16));
                break;
            case returning:
                // The place is written into the low words after the flight, arrived or not, so D1
                // is 0xFFFE0050 and D2 is 0x00500050.
                EXPECT_TRUE(m.reg(D1, (VY & 0xFFFF0000u) | PX));
                EXPECT_TRUE(m.reg(D2, (PY << 16) | PY));
                break;
        }
        std::vector<ram_range_t> changed = {
            {PART, 1}, {field_addr(PART, SPR_X), 8}, {GM_PARTS_HOME_FLAGS, 1}, {m.entry.a[7] - 64, 64}};
        // The script fields may change only in the cases that expect a start, so a returning part
        // that started its script before arriving would fail the range check.
        if (c.script) {
            changed.push_back({field_addr(PART, ACT_ANIM_SCRIPT), 10});
            changed.push_back({field_addr(PART, PARTS_SCRIPT_COPY), 4});
            EXPECT_TRUE(m.ram32_is(field_addr(PART, ACT_ANIM_CURSOR), c.script));
            EXPECT_TRUE(m.ram16_is(field_addr(PART, ACT_ANIM_DELAY), 0));
            EXPECT_TRUE(m.ram16_is(field_addr(PART, ACT_ANIM_NUMBER), 2));
        }
        EXPECT_TRUE(m.changed_only(changed));
    }
}

} // namespace
