// Plorb set-ups called on their own, plain and special, and the special plorb's states: the
// flight, the burst by the owner, the pop, and the burst's end that starts the effect of the
// plorb's kind through its spawner.
#include "plorb_support.h"
#include "recompiled/plorbs_shots/gm_plorb_effects.h"
#include "recompiled/zq.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace recfix;
using namespace plorbfix;

namespace {

// Runs single plorb routines on a simulated machine and compares the return code, registers, stack
// traces and written memory with fixed expectations. Each case builds a fresh Machine, lays out
// ROM tables and records through helpers, sets the input registers and makes one call. The helpers
// build on one another: special() prepares a plorb of kind 2, and burst_over() adds an ended burst
// script and an effect row on top of it. Order matters, because distinct_registers() overwrites
// A6, A0 and D7, which the routines take as inputs. A result of -1 means the routine gave up, so
// the checks on a finished call are skipped.
const ram_range_t STACK{STACK_TOP - 0x200, 0x200};
constexpr uint32_t FIRER = 0x404948; // player 1
constexpr uint32_t P = 3;            // the plorb's pool index

// Gives each register its own value, D2 for instance 0xD0D02222, so that a clobbered or swapped
// register shows up in kept(). A5 and A7 are left as the Machine set them. Call it before loading
// inputs, since it overwrites A0, A6 and D7.
void distinct_registers(Machine& m) {
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0D00000u + 0x1111u * static_cast<uint32_t>(i);
    for (int i = 0; i < 7; i++)
        if (i != 5) m.regs.a[i] = 0xA0A00000u + 0x1111u * static_cast<uint32_t>(i);
}

// ---- Set-ups -------------------------------------------------------------------------------------

// Player 2 as the firer: colour row 1, speed level 2, range level 3.
void firer(Machine& m, uint32_t speed, uint32_t range) {
    // The player index 1 picks the second byte of the speed and range level arrays, and the
    // character base 1 picks the second colour, 0x71.
    Record(m, FIRER).b(SPR_FLAGS, 0x80).w(ACT_CHARACTER_BASE, 1).w(ACT_PLAYER_INDEX, 1);
    m.ram8(PLORB_SPEED_LEVEL + 1, 2);
    m.ram8(PLORB_RANGE_LEVEL + 1, 3);
    // Speeds are longs and ranges are words, so speed level 2 lies at +8 and range level 3 at +6.
    m.rom32(PLORB_ROM_SPEED + 8, speed);
    m.rom16(PLORB_ROM_RANGE + 6, range);
    m.rom_bytes(PLORB_ROM_COLOUR, {0x70, 0x71, 0x72});
}

// The step count is the range in 1/256 pixels divided by the speed without its low byte: 96 * 256
// / 0x300 = 32, stored in both timer bytes as 0x2020. Kind 5 takes its speeds and length from the
// kind tables instead.
TEST(PlorbFlyingSetUp, PlainAndKindSteps) {
    struct Case {
        const char* name;
        uint32_t kind, speed, range;
        int32_t rc;
        uint32_t d0, d1, d2, timer;
    };
    // The last case has kind 5 and still expects -1: the division has to succeed even where the
    // kind tables supply the length. A speed of 0xFF shifts down to a divisor of 0, and 300 * 256
    // / 1 = 76800 does not fit in 16 bits.
    const Case cases[] = {
        {"plain: 32 steps of the speed", 3, 0x00030000, 96, 0, 0x00030000, 3, 0x300, 0x2020},
        {"kind 5: row 1 + 20 of the kind tables", 5, 0x00030000, 96, 0, 0x00021000, 21, 0xFFFF8000, 0x0909},
        {"a zero divisor", 3, 0x000000FF, 96, -1, 0, 0, 0, 0},
        {"a quotient beyond a word", 5, 0x00000100, 300, -1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        firer(m, c.speed, c.range);
        // Row 21 is colour row 1 plus 4 * kind 5. The two speed tables step 8 bytes a row, the
        // length table one byte.
        m.rom32(PLORB_ROM_KIND_SPEED_X + 8 * 21, 0x00021000);
        m.rom32(PLORB_ROM_KIND_SPEED_Y + 8 * 21, 0xFFFF8000);
        m.rom8(PLORB_ROM_KIND_LENGTH + 21, 9);
        Record(m, plorb(P)).b(OBJ_KIND, c.kind).b(SPR_MISC, 0x01);
        m.regs.a[6] = plorb(P), m.regs.a[0] = FIRER, m.regs.d[7] = P;
        ASSERT_EQ(m.call(Zq_042C46, 0x042C46), c.rc);
        if (c.rc < 0) {
            // An empty list means that no memory may differ, so a refused call must leave the
            // state as it was before the call.
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(m.reg(D1, c.d1));
        EXPECT_TRUE(m.reg(D2, c.d2));
        // D0 to D2 carry results and are checked above; the other listed registers must come back
        // with their distinct values.
        EXPECT_TRUE(m.kept({D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A6}));
        // The starting value 0x01 has to survive: the routine sets bit 6 and keeps the bits
        // already there.
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_MISC), 0x41));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(P), OBJ_SCRIPT), PLORB_SCRIPT_FLIGHT));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(P), OBJ_PARENT), FIRER));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), OBJ_PLORB_STATE), PLORB_FLYING));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_COLOUR), 0x71));
        EXPECT_TRUE(m.ram16_is(plorb_timer(P), c.timer));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), OBJ_DRIFT_BITS), PLORB_DRIFT_FLYING));
        // The timer lies outside the plorb's record, in an array found by pool index, so it needs
        // a range of its own.
        EXPECT_TRUE(m.changed_only({{plorb(P), OBJECT_SIZE}, {plorb_timer(P), 2}}));
    }
}

// The ring has four slots and its index runs on as a free 16-bit counter. Index 6 uses slot 2 and
// becomes 7; index 0xFFFF uses slot 3 and wraps to 0.
TEST(PlorbFloatingSetUp, ColourDriftTimeAndRing) {
    for (uint32_t index : {6u, 0xFFFFu}) {
        SCOPED_TRACE(index);
        Machine m;
        distinct_registers(m);
        m.rom_bytes(PLORB_ROM_COLOUR, {0x70, 0x71, 0x72});
        m.ram16(PLORB_FLOAT_TIME, 500);
        m.ram16(GM_PLORB_RING_INDEX, index);
        Record(m, plorb(P)).b(SPR_STATUS, 0x01).b(SPR_MISC, 0x02);
        // The creation routine's parameter words lie 66 bytes above this routine's entry A7.
        std::vector<arg_t> args(31, W(0));
        // The 31 filler words take 62 bytes and the return address 4, which puts the first of
        // these words at A7 + 66. The word 2 selects colour 0x72, and the low byte of 0x0137
        // becomes the drift bits 0x37.
        args.insert(args.end(), {W(2), W(0x0137)});
        m.regs.a[6] = plorb(P), m.regs.d[7] = P;
        ASSERT_EQ(m.call(Zq_042DB6, 0x042DB6, args), 0);
        EXPECT_TRUE(m.returned());
        const uint32_t slot = index % 4;
        EXPECT_TRUE(m.reg(D0, slot));
        EXPECT_TRUE(m.reg(D2, 0));
        EXPECT_TRUE(m.kept({D1, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A6}));
        // Status gains bit 6 and the misc byte bit 5; the bits set beforehand, 0x01 and 0x02, must
        // stay.
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_STATUS), 0x41));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_MISC), 0x22));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(P), OBJ_SCRIPT), PLORB_SCRIPT_FLOATING));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), OBJ_PLORB_STATE), PLORB_FLOATING));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_COLOUR), 0x72));
        EXPECT_TRUE(m.ram16_is(plorb_timer(P), 500));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), OBJ_DRIFT_BITS), 0x37));
        EXPECT_TRUE(m.ram32_is(GM_PLORB_RING + 4 * slot, plorb(P)));
        EXPECT_TRUE(m.ram16_is(GM_PLORB_RING_INDEX, (index + 1) & 0xFFFF));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(P), OBJ_PARENT), 0)); // no parent
        EXPECT_TRUE(m.changed_only({{plorb(P), OBJECT_SIZE},
                                    {plorb_timer(P), 2},
                                    {GM_PLORB_RING + 4 * slot, 4},
                                    {GM_PLORB_RING_INDEX, 2}}));
    }
}

// The same division as in the plain set-up, but here D1 still holds its whole result: quotient in
// the low word, remainder in the high word. For a range of 97, 0x6100 / 0x300 gives 32 with 0x100
// left over, hence 0x01000020.
TEST(SpecialPlorbFlyingSetUp, FlightLengthFromRangeAndSpeed) {
    struct Case {
        const char* name;
        uint32_t speed, range;
        int32_t rc;
        uint32_t d1, timer;
    };
    // With 300 steps the quotient 0x12C fits a word but not a timer byte, so both bytes keep 0x2C
    // and the flight is timed as 44 steps.
    const Case cases[] = {
        {"3 pixels a step over 96: 32 steps", 0x00030000, 96, 0, 32, 0x2020},
        {"a remainder in the high word", 0x00030000, 97, 0, 0x01000020, 0x2020},
        {"300 steps: the timer bytes keep the low byte", 0x00010000, 300, 0, 300, 0x2C2C},
        {"a step below 1/256 pixel: zero divisor", 0x000000FF, 96, -1, 0, 0},
        {"a quotient beyond a word", 0x00000100, 300, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        firer(m, c.speed, c.range);
        // The flight script is chosen by colour row alone, one long a row, so row 1 lies at +4.
        m.rom32(PLORB_ROM_SPECIAL_FLIGHT + 4, 0x0C5000);
        m.regs.a[6] = plorb(P), m.regs.a[0] = FIRER, m.regs.d[7] = P;
        ASSERT_EQ(m.call(Zq_043CD8, 0x043CD8), c.rc);
        if (c.rc < 0) {
            EXPECT_TRUE(m.changed_only({})); // decided before any write
            continue;
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, c.speed));
        // This is the divisor, the speed without its low byte, left in D2.
        EXPECT_TRUE(m.reg(D2, c.speed >> 8));
        EXPECT_TRUE(m.reg(D1, c.d1));
        EXPECT_TRUE(m.kept({D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A6}));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(P), OBJ_PARENT), FIRER));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), OBJ_PLORB_STATE), PLORB_FLYING));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_COLOUR), 0x71));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(P), OBJ_SCRIPT), 0x0C5000));
        EXPECT_TRUE(m.ram16_is(plorb_timer(P), c.timer));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), OBJ_DRIFT_BITS), PLORB_DRIFT_FLYING));
        EXPECT_TRUE(m.changed_only({{plorb(P), OBJECT_SIZE}, {plorb_timer(P), 2}}));
    }
}

// The script comes from a table of longs with four colour rows to a kind: row 1 of kind 2 is entry
// 1 + 4 * 2 = 9, at byte 36.
TEST(SpecialPlorbFloatingSetUp, ScriptTimerAndDriftFromTheParameters) {
    struct Case {
        uint32_t row, drift, kind;
    };
    const Case cases[] = {{1, 0x0123, 2}, {0, 0x00F0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Machine m;
        distinct_registers(m);
        m.rom32(PLORB_ROM_SPECIAL_FLOAT + 4 * (c.row + 4 * c.kind), 0x0C5100 + c.kind);
        Record(m, plorb(P)).b(SPR_STATUS, 0x01).b(SPR_MISC, 0x02).b(SPR_COLOUR, 0x55);
        // The creation routine's parameter words lie 50 bytes above this routine's entry A7.
        std::vector<arg_t> args(23, W(0));
        // After 23 filler words (46 bytes) and the 4-byte return address, these words start at A7
        // + 50, in the order row, drift, kind.
        args.insert(args.end(), {W(c.row), W(c.drift), W(c.kind)});
        m.regs.a[6] = plorb(P), m.regs.d[7] = P;
        ASSERT_EQ(m.call(Zq_043D3A, 0x043D3A, args), 0);
        EXPECT_TRUE(m.returned());
        // The whole register is compared, so the upper half 0xD0D0 from distinct_registers() must
        // have been cleared.
        EXPECT_TRUE(m.reg(D0, c.drift));
        EXPECT_TRUE(m.kept({D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A6}));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_STATUS), 0x41));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_MISC), 0x22));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), OBJ_PLORB_STATE), PLORB_FLOATING));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(P), OBJ_SCRIPT), 0x0C5100 + c.kind));
        // The time is a fixed 600 here, while the plain floating set-up reads its time from
        // PLORB_FLOAT_TIME.
        EXPECT_TRUE(m.ram16_is(plorb_timer(P), 600));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), OBJ_DRIFT_BITS), c.drift & 0xFF));
        // The record starts with colour 0x55 to show that the routine clears it: the row picks the
        // script here and does not end up as a colour.
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_COLOUR), 0));
        EXPECT_TRUE(m.changed_only({{plorb(P), OBJECT_SIZE}, {plorb_timer(P), 2}}));
    }
}

// ---- The special plorb's own states ------------------------------------------------------------

// A special plorb of kind 2 from player 1 (colour row 1) at (100, 100), its burst script running.
void special(Machine& m) {
    Record(m, FIRER).b(SPR_FLAGS, 0x80).w(ACT_CHARACTER_BASE, 1);
    floating_plorb(m, P, 100, 100, PLORB_FLOATING);
    Record(m, plorb(P)).l(OBJ_PARENT, FIRER).l(OBJ_FLIGHT_SPEED, 0x18000);
    m.ram16(PLORB_SPECIAL_KIND + 2 * P, 2);
    // Both counters start at 5, so that freeing the plorb later shows as 4 in each.
    m.ram8(PLORB_SPECIAL_LIVE, 5);
    m.ram16(GM_PLORB_LIVE_COUNT, 5);
    m.rom32(PLORB_ROM_SPECIAL_FLOAT + 4 * (1 + 4 * 2), PLORB_SCRIPT_FLOATING);
    // A script frame is a sprite word followed by its delay; a zero word after the last frame ends
    // the script.
    m.rom_words(PLORB_SCRIPT_FLOATING, {0x0202, 6, 0});
    // Seven sprites cover the flight indices 0 to 6, which the flight scales from the steps left
    // and the total.
    for (uint32_t k = 0; k < 7; k++) m.rom16(PLORB_ROM_FLIGHT_SPRITES + 2 * k, 0x0500 + k);
    m.regs.a[6] = plorb(P), m.regs.d[7] = P;
}

// The timer's high byte counts the steps left and its low byte holds the total, which is the
// divisor for the sprite. From 0x0303 one step leaves 0x0203 and sprite index 2 * 6 / 3 = 4. A
// stop bit or a high byte of 0 turns the plorb to floating instead.
TEST(SpecialPlorbFlight, StraightOnThenFloats) {
    struct Case {
        const char* name;
        uint32_t timer, misc;
        int32_t rc;
        bool floats;
    };
    const Case cases[] = {
        {"a step: 2 of 3 left", 0x0303, 0, 0, false},
        {"no flight length: a zero divisor", 0x0300, 0, -1, false},
        {"stopped by a wall", 0x0303, PLORB_MISC_STOPPED_H, 0, true},
        {"no steps left", 0x0003, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        special(m);
        m.ram8(field_addr(plorb(P), SPR_MISC), c.misc);
        m.ram8(field_addr(plorb(P), OBJ_PLORB_STATE), PLORB_FLYING);
        m.ram16(plorb_timer(P), c.timer);
        m.regs.a[4] = 0xA4A4A4A4;
        ASSERT_EQ(m.call(Zq_043E1C, 0x043E1C), c.rc);
        if (c.rc < 0) {
            EXPECT_TRUE(m.changed_only({})); // decided before the step
            continue;
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(A4, 0xA4A4A4A4));
        EXPECT_TRUE(m.reg(A6, plorb(P)));
        if (!c.floats) {
            EXPECT_TRUE(m.ram16_is(plorb_timer(P), 0x0203));
            EXPECT_TRUE(m.ram16_is(field_addr(plorb(P), SPR_SPRITE), 0x0504)); // step 2 x 6 / 3
            // Positions are 16.16 fixed point, so the speed 0x18000 moves the plorb 1.5 pixels to
            // the right.
            EXPECT_TRUE(m.ram32_is(field_addr(plorb(P), SPR_X), (100u << 16) + 0x18000));
            EXPECT_TRUE(m.ram32_is(field_addr(plorb(P), SPR_Y), 100u << 16)); // no vertical move
            EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), OBJ_PLORB_STATE), PLORB_FLYING));
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 12, 0x043E5E)); // the scan, below the saves
            continue;
        }
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), OBJ_PLORB_STATE), PLORB_FLOATING));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_STATUS), SPR_STATUS_NO_MOVE_TEST));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_MISC), c.misc | PLORB_MISC_FLOATING));
        EXPECT_TRUE(m.ram16_is(field_addr(plorb(P), OBJ_MOVE_KIND), PLORB_MOVE_KIND));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(P), OBJ_SCRIPT), PLORB_SCRIPT_FLOATING));
        // The floating script's first frame is already on the sprite when the call returns, so the
        // change of state shows at once.
        EXPECT_TRUE(m.ram16_is(field_addr(plorb(P), SPR_SPRITE), 0x0202));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_COLOUR), 0));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(P), SPR_X), 100u << 16)); // no flight step
    }
}

// The burst takes its script and facing from the owner, credits the owner with one burst and one
// point, and passes the ownership on to the plorb next to it.
TEST(SpecialPlorbBurst, ByTheOwner) {
    struct Case {
        const char* name;
        uint32_t player_flags;
        bool ends_at_once;
        int32_t rc;
    };
    const Case cases[] = {
        {"burst script running", 0x80, false, 0},
        {"the owner drawn mirrored: facing bit 7", 0x82, false, 0},
        {"the burst script ends at once: the effect start is the game's", 0x80, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        special(m);
        hit_boxes(m);
        m.ram8(GM_GAME_MODE, 2);
        m.ram8(field_addr(plorb(P), OBJ_OWNER), 1);
        // Facing starts with bit 7 set, so the unmirrored case proves that the bit is cleared and
        // not merely left alone.
        m.ram8(field_addr(plorb(P), SPR_FACING), 0x80);
        const uint32_t owner = GM_PLAYER_TABLE + ACTOR_SIZE;
        Record(m, owner).b(SPR_FLAGS, c.player_flags).w(ACT_CHARACTER_BASE, 2);
        // Burst scripts are longs indexed by the owner's character base; base 2 gives +8.
        m.rom32(PLORB_ROM_SPECIAL_BURST + 8, 0x0C5200);
        if (!c.ends_at_once) m.rom_words(0x0C5200, {0x0301, 9, 0});
        floating_plorb(m, 6, 100, 100); // a floating neighbour: it goes off too
        ASSERT_EQ(m.call(Zq_043EDC, 0x043EDC), c.rc);
        if (c.rc < 0) continue;
        const bool mirrored = c.player_flags & SPR_FLAG_DRAWN_MIRRORED;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(A0, owner));
        EXPECT_TRUE(m.reg(D0, mirrored ? SPR_FLAG_DRAWN_MIRRORED : 0));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_FACING), mirrored ? 0x80 : 0x00));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_COLOUR), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_MISC), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), OBJ_PLORB_STATE), PLORB_BURSTING));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(P), OBJ_SCRIPT), 0x0C5200));
        EXPECT_TRUE(m.ram16_is(field_addr(plorb(P), OBJ_FRAME_INDEX), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(plorb(P), OBJ_FRAME_DELAY), 8)); // two steps
        // Only the special plorb is counted here, although the neighbour goes off too.
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_BURST_COUNT + 1, 1));
        EXPECT_TRUE(m.ram32_is(GM_PLAYER_SCORE + 4, 1));
        // The neighbour is just marked: of its record only the owner and state bytes may change in
        // this call.
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(6), OBJ_PLORB_STATE), PLORB_BURST_BY_NEIGHBOUR));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(6), OBJ_OWNER), 1));
        EXPECT_TRUE(m.changed_only({{plorb(P), OBJECT_SIZE},
                                    {field_addr(plorb(6), OBJ_OWNER), 1},
                                    {field_addr(plorb(6), OBJ_PLORB_STATE), 1},
                                    {GM_PLAYER_BURST_COUNT + 1, 1},
                                    {GM_PLAYER_SCORE + 4, 4},
                                    {GM_TOP_SCORE, 4},
                                    {GM_TOP_SCORE_STAGE, 2},
                                    STACK}));
    }
}

// The pop starts the burst script and steps it twice. A delay of 9 is loaded by the first step and
// counted to 8 by the second; a delay of 0 is used up at once, so the second step reaches the
// script's end and the call gives up.
TEST(SpecialPlorbPop, TwoStepsOfTheBurstScript) {
    for (bool ends : {false, true}) {
        SCOPED_TRACE(ends ? "a one-frame script ends in the second step" : "a long frame");
        Machine m;
        special(m);
        distinct_registers(m);
        // distinct_registers() has just overwritten the plorb pointer from special(). D7 is not
        // restored, so the pop has to work without the pool index.
        m.regs.a[6] = plorb(P);
        m.rom_words(PLORB_SCRIPT_BURST, {0x0103, ends ? 0u : 9u, 0});
        ASSERT_EQ(m.call(Zq_043F5E, 0x043F5E), ends ? -1 : 0);
        if (ends) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A6}));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_COLOUR), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), OBJ_PLORB_STATE), PLORB_BURSTING));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(P), OBJ_SCRIPT), PLORB_SCRIPT_BURST));
        EXPECT_TRUE(m.ram16_is(field_addr(plorb(P), SPR_SPRITE), 0x0103));
        EXPECT_TRUE(m.ram16_is(field_addr(plorb(P), OBJ_FRAME_DELAY), 8));
        // The argument slot holds the plorb again for the second step.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, plorb(P)));
        // This return address lies six bytes past 0x043F88, the bursting state's entry in
        // burst_over(), so the second step is made by that state's own code.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x043F8E));
        EXPECT_TRUE(m.changed_only({{plorb(P), OBJECT_SIZE}, STACK}));
    }
}

// ---- From the burst's end through the effect spawner ---------------------------------------------

constexpr uint32_t DATA = 0x0C3000;

// A spawner's address for the dispatcher row, with the hit box and contact bits that its new
// object must carry.
struct Spawner {
    const char* name;
    uint32_t routine, hitbox, hit_class;
};

// The burst's end of the special plorb: its script over, the effect of kind 9 through row 9 of the
// shot dispatcher's table, whose routine is `routine`.
void burst_over(Machine& m, uint32_t routine) {
    special(m);
    // The state table holds one routine address per state; the call under test finds the bursting
    // routine through it.
    m.rom32(PLORB_ROM_SPECIAL_STATES + 4 * PLORB_BURSTING, 0x043F88);
    m.ram8(field_addr(plorb(P), OBJ_PLORB_STATE), PLORB_BURSTING);
    m.ram8(field_addr(plorb(P), OBJ_OWNER), 1);
    m.ram8(field_addr(plorb(P), SPR_FACING), 0x80);
    // Frame 0 with no delay left makes the next step move past the only frame to the ending zero,
    // so the burst is over in the first step.
    Record(m, plorb(P)).l(OBJ_SCRIPT, PLORB_SCRIPT_BURST).w(OBJ_FRAME_INDEX, 0).w(OBJ_FRAME_DELAY, 0);
    m.rom_words(PLORB_SCRIPT_BURST, {0x0103, 9, 0});
    // Effect numbers are words indexed by plorb kind, so kind 2 reads row number 9 at +4.
    m.rom16(PLORB_ROM_SPECIAL_EFFECT + 2 * 2, 9);
    // A row is 8 bytes, a data address followed by the routine's address.
    m.rom_longs(GM_ROM_CLASS_METHOD_TABLE + 8 * 9, {DATA, routine});
    // The spawned objects read their animation from these scripts. Each begins with sprite 0x0601,
    // so one expectation serves the four spawners.
    for (uint32_t s : {0x0B299Au, 0x0B2A04u, 0x0B2A38u, 0x0B2A70u}) m.rom_words(s, {0x0601, 5, 0});
    m.ram8(GM_DEMO_SOUND_OFF, 0xFF); // no sound outside a game
}

// One call goes the whole way: state dispatch, last script step, freeing the plorb, effect lookup,
// spawner, and the first animation step of the new object. The rows differ only in the routine and
// in the hit box and contact bits expected.
TEST(SpecialPlorbEffect, TheBurstEndRunsTheSpawnerOfItsKind) {
    const Spawner spawners[] = {{"walking object", 0x0B1138, 0x1212, 9},
                                {"falling object", 0x0B1234, 0x1515, 8},
                                {"grid object", 0x0B1BE8, 0x1616, 0},
                                {"rolling object", 0x0B1FC6, 0x1616, 16}};
    for (const Spawner& s : spawners) {
        SCOPED_TRACE(s.name);
        Machine m;
        burst_over(m, s.routine);
        distinct_registers(m);
        // Both inputs are loaded again because distinct_registers() replaced the values set by
        // special().
        m.regs.a[6] = plorb(P), m.regs.d[7] = P;
        ASSERT_EQ(m.call(Zq_043DF4, 0x043DF4), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, 9));
        EXPECT_TRUE(m.kept({D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A6}));
        // The plorb is freed and no longer counted.
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_FLAGS), 0x04));
        EXPECT_TRUE(m.ram8_is(PLORB_SPECIAL_LIVE, 4));
        EXPECT_TRUE(m.ram16_is(GM_PLORB_LIVE_COUNT, 4));
        // The block the effect start hands the spawner: owner, count 1, x, y, the plorb, the kind.
        const uint32_t top = m.entry.a[7];
        // The stack grows downward, so the block is read from its first pushed word: 18 bytes of
        // arguments, then the 4-byte return address at top - 22.
        EXPECT_TRUE(m.ram16_is(top - 2, 1));
        EXPECT_TRUE(m.ram16_is(top - 4, 1));
        EXPECT_TRUE(m.ram32_is(top - 8, 100u << 16));
        EXPECT_TRUE(m.ram32_is(top - 12, 100u << 16));
        EXPECT_TRUE(m.ram32_is(top - 16, plorb(P)));
        EXPECT_TRUE(m.ram16_is(top - 18, 9));
        EXPECT_TRUE(m.ram32_is(top - 22, 0x043FBE));
        // The spawner's object, facing right like the plorb, after its first animation step.
        const uint32_t o = shot(42);
        EXPECT_TRUE(m.ram8_is(field_addr(o, SPR_FLAGS), 0x8C));
        EXPECT_TRUE(m.ram16_is(field_addr(o, OBJ_HITBOX), s.hitbox));
        EXPECT_TRUE(m.ram8_is(field_addr(o, OBJ_CONTACT_BITS), s.hit_class));
        EXPECT_TRUE(m.ram16_is(field_addr(o, SPR_SPRITE), 0x0601));
        EXPECT_TRUE(m.ram16_is(field_addr(o, SPR_DEPTH), 0xFE00));
        EXPECT_TRUE(m.changed_only({{plorb(P), OBJECT_SIZE},
                                    {PLORB_SPECIAL_LIVE, 1},
                                    {GM_PLORB_LIVE_COUNT, 2},
                                    {o, OBJECT_SIZE},
                                    STACK}));
    }
}

// Two spawners that do not end in a single ordinary object: one leaves no object behind, the other
// builds twelve. In both cases the plorb itself must still be freed.
TEST(SpecialPlorbEffect, HomingShotAndChain) {
    {
        SCOPED_TRACE("homing shot without a target: dropped after its sound counter");
        Machine m;
        burst_over(m, 0x0B2276);
        ASSERT_EQ(m.call(Zq_043DF4, 0x043DF4), 0);
        EXPECT_TRUE(m.returned());
        // The slot's first long is zero, so no object is left there, yet the sprite counter has
        // already moved on.
        EXPECT_TRUE(m.ram32_is(shot(42), 0));
        EXPECT_TRUE(m.ram16_is(PFX_HOMING_SPRITE_COUNTER, 1));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_FLAGS), 0x04));
    }
    {
        SCOPED_TRACE("chain: base, ten pieces and a head, once for the owner");
        Machine m;
        burst_over(m, 0x0B168C);
        // Rows 15 and 16 of this table, each a data address and a routine, have to be filled for
        // the chain to be built.
        m.rom_longs(0x0426DE + 8 * 15, {0x0C3100, 0x0B1A44, 0x0C3200, 0x0B1AF2});
        // A marked upper half shows that only the low word is replaced: with one argument word, 2
        // * 1 + 18 = 20 turns D4 into 0xD0D00014 inside the call.
        m.regs.d[4] = 0xD0D04444;
        ASSERT_EQ(m.call(Zq_043DF4, 0x043DF4), 0);
        EXPECT_TRUE(m.returned());
        // The method call sets only D4's low word, to 2n + 18 for its one argument word; the chain
        // spawner saves D4 as it was given, 12 bytes into its save area below its entry A7 (the
        // 22-byte block, the call's 36 bytes of saves, the argument word and the 22-byte frame).
        const uint32_t spawner_a7 = m.entry.a[7] - 22 - 36 - 2 - 22;
        // The save area is 24 bytes long, so D4 sits at spawner_a7 - 12.
        EXPECT_TRUE(m.ram32_is(spawner_a7 - 24 + 12, 0xD0D00014));
        EXPECT_TRUE(m.reg(D4, 0xD0D04444));
        // The owner's number picks the bit: owner 1 sets bit 1, which marks the chain as used for
        // that player.
        EXPECT_TRUE(m.ram8_is(GM_ROUND_PLAYER_BITS, 0x02));
        EXPECT_TRUE(m.ram16_is(field_addr(shot(42), SPR_SPRITE), 0x449));
        // Slots run downward from the base: 42 is the base, 41 to 32 are the ten pieces and 31 is
        // the head. The first piece is linked to the base.
        EXPECT_TRUE(m.ram32_is(field_addr(shot(41), PFX_FOLLOWS), shot(42)));
        EXPECT_TRUE(m.ram16_is(field_addr(shot(31), SPR_SPRITE), 0x443));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(P), SPR_FLAGS), 0x04));
    }
}

// A failure deep in the spawner must come back through the whole call as -1. Only the return code
// is checked, so these cases promise nothing about memory.
TEST(SpecialPlorbEffect, Bails) {
    {
        SCOPED_TRACE("a row naming no spawner");
        Machine m;
        burst_over(m, 0x0B1300);
        EXPECT_EQ(m.call(Zq_043DF4, 0x043DF4), -1);
    }
    {
        SCOPED_TRACE("the spawner's sound request bails");
        Machine m;
        burst_over(m, 0x0B1138);
        // This undoes the silence set by burst_over(), so the spawner really makes its sound
        // request and meets the probe.
        m.ram8(GM_DEMO_SOUND_OFF, 0);
        sound_probe(m, 0);
        EXPECT_EQ(m.call(Zq_043DF4, 0x043DF4), -1);
    }
}

} // namespace
