// Enemy shots: the class methods that set shot_pool records up next to the firing enemy (which
// record the pool search takes, every field of the shot, the full pool, the fan, the burst and
// their listed offsets and directions, the sounds) and the frame steps of a shot and of the
// hit-point bar's sweep object.
#include "recompiled/enemy_shots/gm_enemy_shots.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// Runs the firing methods and the two step routines on a prepared memory image and compares the
// bytes they leave, not just a result code. ShotMachine lays out an enemy, ROM tables and a pool
// of filled records, then fire() pushes the arguments and calls one method. The expected record is
// built from common(), extended through with(), and checked by record_is(), so a stray write fails
// as surely as a wrong value. expect_method_end() and changed_only() then cover the registers, the
// stack and the rest of memory. Set-up has to come before the call, because the comparisons refer
// to the state at entry.
constexpr uint32_t E = GM_ENEMY_TABLE; // the firing enemy
constexpr uint32_t PLAYER = 0x404E00;  // its target
constexpr uint32_t SPEED_S = 0x12000;  // the class walking speed of class 2
// Positions are 16.16 fixed point: whole pixels 0x40 and 0x30, with fractions 0x4000 and 0x8000.
// The fractions are non-zero so that a method that drops or rewrites the low word is noticed. Both
// differ from the enemy's own position (0x50, 0x60), so taking the wrong source shows too.
constexpr uint32_t FX = 0x00404000, FY = 0x00308000;
constexpr uint32_t TABLE_LONG = 0x0C9000;
constexpr uint32_t METHOD = 0x011E; // its low byte is the shot's tag
constexpr uint8_t FILL = 0x55;      // every byte of a free record before the call
// Bytes below the entry A7 that a call may change freely; the changed_only() checks allow this
// window for saved registers, arguments and return addresses.
constexpr uint32_t STACK = 256;

// Record i of the pool search's range: -1 is the last plorb record, 42 the first one it looks at.
uint32_t rec(int i) {
    // For i = -1 the cast product wraps to 0xFFFFFFC0, and the unsigned addition then lands 64
    // bytes before GM_SHOT_POOL, which is intended.
    return GM_SHOT_POOL + static_cast<uint32_t>(64 * i);
}

// One expected value in a record: byte offset, width in bytes and the number, which record_is()
// spreads high byte first. Offset plus size must stay within the 64 bytes of a record.
struct Field {
    uint32_t offset;
    int size;
    uint32_t value;
};

// A machine ready to fire: an enemy of class 2 at E, aimed at PLAYER, and a pool in which every
// record is free. The tests pass 152 as colour to get the alternative scripts; the default 0x10
// gives the normal ones. Byte 94 holds 0x21, the colour that the zoomed shot and the pair are
// expected to copy.
struct ShotMachine : Machine {
    ShotMachine(bool left = false, uint32_t colour = 0x10) {
        Record(*this, E)
            .b(SPR_FLAGS, 0x80)
            .b(SPR_FACING, left ? 1 : 0)
            .l(SPR_X, 0x00500000)
            .l(SPR_Y, 0x00600000)
            .b(SPR_COLOUR, colour)
            .w(SPR_DEPTH, 0x0040)
            .w(ACT_CLASS, 2)
            .b(94, 0x21)
            .l(ACT_TARGET, PLAYER);
        // The table has one long per class, so class 2 is found at +8.
        rom32(GM_ROM_CLASS_SPEED_TABLE + 8, SPEED_S);
        ram8(GM_DEMO_SOUND_OFF, 0xFF); // the sound gate closed unless a test opens it
        // 0x55 has bit 7 clear, which leaves a record free for the search, while its other bits
        // make untouched bytes recognisable. The range goes one record past both ends of 0 to 42,
        // so that the last plorb record and record 43 can be watched as well.
        for (int i = -1; i < 44; i++)
            for (uint32_t b = 0; b < 64; b++) ram8(rec(i) + b, FILL);
        // Velocity factors: direction d gives x factor d and y factor 0x100 + d.
        for (uint32_t d = 0; d < 256; d++) {
            // The table runs downwards, 8 bytes per direction. Giving x and y different factors
            // exposes a swapped pair or a wrong index: direction 3 must yield 3 for x and 0x103
            // for y, before the speed is multiplied in.
            rom32(0x0BE572 - 8 * d, d);
            rom32(0x0BE576 - 8 * d, 0x100 + d);
        }
        // Every register gets its own value, so a lost or swapped one is caught by kept() and by
        // the saved-register check. A7 is left out because it is the stack pointer.
        for (uint32_t k = 0; k < 8; k++) regs.d[k] = 0xD0000000u + k;
        for (uint32_t k = 0; k < 7; k++) regs.a[k] = 0xA0000000u + k;
    }
    // Only the first byte changes, to 0x80: bit 7 alone is enough to make the search pass over the
    // record.
    void take(int i) { ram8(rec(i), 0x80); }
    // Marks records -1 to 43 as taken except the listed ones. An empty list therefore takes the
    // whole pool, which is why callers that want everything free skip the call instead.
    void take_all_but(std::initializer_list<int> free) {
        for (int i = -1; i < 44; i++) {
            bool keep_free = false;
            for (int f : free) keep_free |= f == i;
            if (!keep_free) take(i);
        }
    }
    // This opens the gate even while GM_DEMO_SOUND_OFF still holds 0xFF from the constructor.
    void sound_gate_open() { ram8(GM_COIN_INHIBIT, 1); }
    // A sound entry of an unknown type makes the sound request bail.
    void bad_sound_entry(uint32_t code) {
        // The limit of 200 lets the code through the range check, so the request gets as far as
        // the table entry; the type byte 5 it finds there is what makes it bail.
        rom16(GM_ROM_SOUND_LIMIT, 200);
        ram32(GM_SOUND_TABLE_PTR, GM_ROM_SOUND_TABLE);
        rom32(GM_ROM_SOUND_TABLE + 4 * code, 0x0E9F00);
        rom8(0x0E9F00, 5);
    }
    // Pushes the method word, y, x, the table long and the enemy address as the callers in the
    // game do, and passes on the call's result: 0 for a normal end, -1 when the sound request
    // bails.
    int32_t fire(native_routine_fn fn, uint32_t entry, uint32_t x = FX, uint32_t y = FY) {
        return call(fn, entry, {W(METHOD), L(y), L(x), L(TABLE_LONG), L(E)});
    }
};

// What every method writes into the record it took, after the first animation step of a script
// that ends at once (status bit 7 set, frame index -1, delay 0).
std::vector<Field> common(uint32_t hitbox, uint32_t kind, uint32_t colour, uint32_t script) {
    // OBJ_KIND is 0x1E because that is the low byte of METHOD. The long at 48 ties the shot to the
    // enemy that fired it and the one at 52 is the table argument unchanged. Velocity and position
    // are missing here since they differ by method; a test that doesn't add them demands that
    // those bytes still hold the fill.
    return {{0, 1, 0x8C},
            {1, 1, 0},
            {2, 1, 0x80},
            {3, 1, 0},
            {4, 2, 0},
            {SPR_COLOUR.off, 1, colour},
            {15, 1, 0},
            {16, 2, 0},
            {18, 2, 0},
            {OBJ_KIND.off, 1, 0x1E},
            {22, 2, 0},
            {24, 2, hitbox},
            {OBJ_CONTACT_BITS.off, 1, kind},
            {48, 4, E},
            {52, 4, TABLE_LONG},
            {56, 4, script},
            {60, 2, 0},
            {62, 2, 0xFFFF}};
}

// The record exactly: the listed fields (a later one overrides an earlier), every other byte as
// it was before the call.
::testing::AssertionResult record_is(const Machine& m, uint32_t o, const std::vector<Field>& fields) {
    uint8_t want[64];
    for (uint8_t& b : want) b = FILL;
    // Values are laid out big-endian: 0x004C4000 with size 4 becomes 00 4C 40 00. Going through
    // the list in order is what lets a later field win over an earlier one.
    for (const Field& f : fields)
        for (int i = 0; i < f.size; i++)
            want[f.offset + static_cast<uint32_t>(i)] =
                static_cast<uint8_t>(f.value >> (8 * (f.size - 1 - i)));
    for (uint32_t i = 0; i < 64; i++)
        if (m.peek8(o + i) != want[i])
            return ::testing::AssertionFailure() << "record " << hex(o) << " +" << i << ": "
                                                 << hex(m.peek8(o + i)) << ", want " << hex(want[i]);
    return ::testing::AssertionSuccess();
}

// The additions must go at the end: record_is() applies fields in order, so {3, 1, 1} placed after
// common() replaces its {3, 1, 0}. The base is taken by value, so the caller's list isn't altered.
std::vector<Field> with(std::vector<Field> base, std::initializer_list<Field> more) {
    base.insert(base.end(), more);
    return base;
}

// Returned with every register kept, the listed ones saved just below the entry A7 (lowest
// register lowest, as MOVEM leaves them).
void expect_method_end(const Machine& m, const std::vector<int>& saved) {
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
    // The list has to be in MOVEM order, data registers first. With {D0, D1, A0, A6} the base is
    // A7 - 16, so D0 is expected there and A6 at A7 - 4. Numbers from 8 up stand for address
    // registers.
    const uint32_t base = m.entry.a[7] - 4 * static_cast<uint32_t>(saved.size());
    for (size_t i = 0; i < saved.size(); i++) {
        const int n = saved[i];
        const uint32_t want = n < 8 ? m.entry.d[n] : m.entry.a[n - 8];
        EXPECT_TRUE(m.ram32_is(base + 4 * static_cast<uint32_t>(i), want)) << "saved register " << n;
    }
}

TEST(EnemyShots, SingleShotMethodsSetUpRecord42) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry;
        bool left;
        uint32_t colour;
        std::vector<Field> fields;
        std::vector<int> saved;
    };
    const std::vector<int> small = {D0, D1, A0, A6};
    // Expected positions are the given point plus a fixed offset, with x negated when facing left:
    // the straight shot goes to 0x40 + 12 = 0x4C or 0x40 - 12 = 0x34, and to y 0x30 - 2 = 0x2E.
    // Its x velocity is the class speed plus a constant, 0x12000 + 0x8000 = 0x1A000, and
    // 0xFFFE6000 is the same value negated. Method 30 adds 0x20000 instead, the zoomed shot
    // 0xC000, the fast shot and method 21 0x18000. Where offsets 40 or 44 aren't listed, the
    // method must leave the old bytes there.
    const Case cases[] = {
        {"straight shot", Zq_0C3C58, 0x0C3C58, false, 0x10,
         with(common(0x1717, 7, 0, 0x0C3054),
              {{SPR_X.off, 4, 0x004C4000}, {SPR_Y.off, 4, 0x002E8000}, {44, 4, 0x1A000}}),
         small},
        {"straight shot facing left, alternative colour", Zq_0C3C58, 0x0C3C58, true, 152,
         with(common(0x1717, 7, 0, 0x0C306C),
              {{3, 1, 1}, {SPR_X.off, 4, 0x00344000}, {SPR_Y.off, 4, 0x002E8000}, {44, 4, 0xFFFE6000}}),
         small},
        {"method 30, alternative colour", Zq_0C451C, 0x0C451C, false, 152,
         with(common(0x2828, 4, 0, 0x0C30C0),
              {{36, 2, 96}, {44, 4, 0x32000}, {SPR_X.off, 4, FX}, {SPR_Y.off, 4, 0x002E8000}}),
         small},
        // The animation step comes last here, so it already sees the facing bit.
        {"method 30 facing left", Zq_0C451C, 0x0C451C, true, 0x10,
         with(common(0x2828, 4, 0, 0x0C30A8), {{0, 1, 0x8E},
                                               {3, 1, 1},
                                               {36, 2, 96},
                                               {44, 4, 0xFFFCE000},
                                               {SPR_X.off, 4, FX},
                                               {SPR_Y.off, 4, 0x002E8000}}),
         small},
        {"zoomed shot in the kind colour",
         Zq_0C5FE8,
         0x0C5FE8,
         false,
         0x10,
         with(common(0x2828, 6, 0x21, 0x0C33FC), {{16, 2, 0x7070},
                                                  {3, 1, 0x40},
                                                  {38, 1, 3},
                                                  {SPR_X.off, 4, 0x00484000},
                                                  {SPR_Y.off, 4, FY},
                                                  {35, 1, 10},
                                                  {44, 4, 0x1E000},
                                                  {40, 4, 0x4000}}),
         {D0, D1, D2, D3, D4, A0, A1, A2, A6}},
        {"zoomed shot facing left, alternative colour",
         Zq_0C5FE8,
         0x0C5FE8,
         true,
         152,
         with(common(0x2828, 6, 0x21, 0x0C33FC), {{16, 2, 0x7070},
                                                  {3, 1, 0x40},
                                                  {38, 1, 6},
                                                  {SPR_X.off, 4, 0x00384000},
                                                  {SPR_Y.off, 4, FY},
                                                  {35, 1, 10},
                                                  {44, 4, 0xFFFE2000},
                                                  {40, 4, 0x4000}}),
         {D0, D1, D2, D3, D4, A0, A1, A2, A6}},
        {"fast shot",
         Zq_0C684A,
         0x0C684A,
         false,
         0x10,
         with(common(0x2828, 5, 0, 0x0C34D0),
              {{2, 1, 0xC0}, {44, 4, 0x2A000}, {SPR_X.off, 4, 0x004C4000}, {SPR_Y.off, 4, 0x00248000}}),
         {D0, D1, D2, D3, D4, A0, A6}},
        {"fast shot facing left",
         Zq_0C684A,
         0x0C684A,
         true,
         0x10,
         with(common(0x2828, 5, 0, 0x0C34D0),
              {{2, 1, 0xC0}, {44, 4, 0xFFFD6000}, {SPR_X.off, 4, 0x00344000}, {SPR_Y.off, 4, 0x00248000}}),
         {D0, D1, D2, D3, D4, A0, A6}},
        {"method 21", Zq_0C7116, 0x0C7116, false, 0x10,
         with(common(0x2828, 4, 0, 0x0C351C),
              {{44, 4, 0x2A000}, {SPR_X.off, 4, 0x00424000}, {SPR_Y.off, 4, FY}}),
         small},
        {"method 21 facing left: drawn mirrored", Zq_0C7116, 0x0C7116, true, 0x10,
         with(common(0x2828, 4, 0, 0x0C351C),
              {{0, 1, 0x8E}, {44, 4, 0xFFFD6000}, {SPR_X.off, 4, 0x003E4000}, {SPR_Y.off, 4, FY}}),
         small},
        {"shot left in place", Zq_0C78B6, 0x0C78B6, true, 0x10,
         with(common(0x1717, 0, 0, 0x0C35AC), {{1, 1, 0x80}, {SPR_X.off, 4, FX}, {SPR_Y.off, 4, FY}}), small},
        {"bar sweep at the bar's end, not at the given place", Zq_0C8DEA, 0x0C8DEA, false, 0x10,
         with(common(0x2828, 4, 220, 0x0C8ED4), {{18, 2, 254},
                                                 {3, 1, 0x40},
                                                 {2, 1, 0xC0},
                                                 {1, 1, 0x80},
                                                 {SPR_X.off, 4, 0x00280000},
                                                 {SPR_Y.off, 4, 0x00200000},
                                                 {35, 1, 0},
                                                 {37, 1, 1},
                                                 {38, 1, 1}}),
         small},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShotMachine m(c.left, c.colour);
        // Starting from 7 rather than 0 makes the bar sweep's clearing of this flag visible, and
        // shows that the other methods leave it alone.
        m.ram8(GM_BAR_SWEEP_DONE, 7);
        ASSERT_EQ(m.fire(c.fn, c.entry), 0);
        expect_method_end(m, c.saved);
        EXPECT_TRUE(record_is(m, rec(42), c.fields));
        EXPECT_TRUE(m.port_writes().empty());
        // One record and the stack window are all a single shot may touch; in particular the
        // enemy's own record has to stay as it was.
        std::vector<ram_range_t> changed = {{rec(42), 64}, {m.entry.a[7] - STACK, STACK}};
        if (c.fn == Zq_0C8DEA) {
            EXPECT_TRUE(m.ram8_is(GM_BAR_SWEEP_DONE, 0));
            changed.push_back({GM_BAR_SWEEP_DONE, 1});
        }
        EXPECT_TRUE(m.changed_only(changed));
    }
}

// The pool search runs down from record 42 and takes the last plorb record too; record 43 is
// never taken.
TEST(EnemyShots, PoolSearchOrderAndAFullPool) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry;
    };
    const Case methods[] = {
        {"straight shot", Zq_0C3C58, 0x0C3C58}, {"aimed fan", Zq_0C3EFE, 0x0C3EFE},
        {"method 30", Zq_0C451C, 0x0C451C},     {"method 49", Zq_0C5994, 0x0C5994},
        {"burst", Zq_0C5AB0, 0x0C5AB0},         {"zoomed shot", Zq_0C5FE8, 0x0C5FE8},
        {"pair", Zq_0C66C0, 0x0C66C0},          {"fast shot", Zq_0C684A, 0x0C684A},
        {"turning fan", Zq_0C6D50, 0x0C6D50},   {"method 21", Zq_0C7116, 0x0C7116},
        {"shot in place", Zq_0C78B6, 0x0C78B6}, {"falling four", Zq_0C831E, 0x0C831E},
        {"bar sweep", Zq_0C8DEA, 0x0C8DEA},
    };
    for (const Case& c : methods) {
        SCOPED_TRACE(c.name);
        ShotMachine m;
        m.take_all_but({43}); // the search never reaches record 43: the pool is full without it
        // Selects the facing fan for the aimed-fan method; the other methods are run with the same
        // flag set.
        m.ram8(field_addr(E, ACT_FLAGS2), 0x04);
        // With the gate open, a silent result can only come from the failed search, not from a
        // closed gate.
        m.sound_gate_open();
        // The turning fan must not advance its counter when it finds no record, so the 9 has to
        // survive.
        m.ram8(GM_SHOTS_FAN_COUNTER, 9);
        ASSERT_EQ(m.fire(c.fn, c.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6}));
        // Bit 5 of the enemy's status marks that a shot found no free record. It is the only
        // change to the enemy that is accepted here.
        EXPECT_TRUE(m.ram8_is(field_addr(E, SPR_STATUS), 0x20));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 0)); // no sound
        EXPECT_TRUE(m.ram8_is(GM_SHOTS_FAN_COUNTER, 9));
        std::vector<ram_range_t> changed = {{field_addr(E, SPR_STATUS), 1}, {m.entry.a[7] - STACK, STACK}};
        if (c.fn == Zq_0C8DEA) {
            // With no sweep object to run, the method reports the sweep as done at once. On
            // success it clears the flag instead, and the object's own step sets it at the end.
            EXPECT_TRUE(m.ram8_is(GM_BAR_SWEEP_DONE, 1));
            changed.push_back({GM_BAR_SWEEP_DONE, 1});
        }
        EXPECT_TRUE(m.changed_only(changed));
    }
    // Only the last plorb record and record 43 free: the plorb record is taken.
    ShotMachine m;
    // Record 43 is left free on purpose: the method still has to go all the way down to -1, and
    // finding a record there must not set the full-pool mark.
    m.take_all_but({-1, 43});
    ASSERT_EQ(m.fire(Zq_0C78B6, 0x0C78B6), 0);
    EXPECT_TRUE(m.ram8_is(rec(-1), 0x8C));
    EXPECT_TRUE(m.ram8_is(rec(43), FILL));
    EXPECT_TRUE(m.ram8_is(field_addr(E, SPR_STATUS), 0));
}

TEST(EnemyShots, SoundsThroughTheGate) {
    // sound_return is the address the request returns to inside the method. It is left 0 in the
    // cases that never compare it, those with a closed gate or a bailing request.
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry, sound_return;
        bool open, bad_entry;
        int32_t rc;
    };
    const Case cases[] = {
        {"fast shot, gate open", Zq_0C684A, 0x0C684A, 0x0C696A, true, false, 0},
        {"fast shot, gate closed", Zq_0C684A, 0x0C684A, 0, false, false, 0},
        {"fast shot, the sound request bails", Zq_0C684A, 0x0C684A, 0, true, true, -1},
        {"method 21, gate open", Zq_0C7116, 0x0C7116, 0x0C7224, true, false, 0},
        {"method 21, the sound request bails", Zq_0C7116, 0x0C7116, 0, true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShotMachine m;
        m.ram8(GM_DEMO_SOUND_OFF, 0xFF);
        if (c.open) m.sound_gate_open();
        if (c.bad_entry) m.bad_sound_entry(65);
        ASSERT_EQ(m.fire(c.fn, c.entry), c.rc);
        EXPECT_TRUE(m.port_writes().empty());
        // After a bail the method hasn't run to its end, so registers, stack and last sound say
        // nothing useful.
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.open ? 65 : 0));
        if (c.open) {
            // The code word below the request's return address, under the saved registers.
            const uint32_t saved = c.fn == Zq_0C684A ? 28 : 16;
            // The fast shot saves seven registers (28 bytes) and method 21 four (16 bytes). Below
            // them come the code word and then the return long, so for the fast shot the code is
            // at A7 - 30 and the return address at A7 - 34.
            EXPECT_TRUE(m.ram32_is(m.entry.a[7] - saved - 6, c.sound_return));
            EXPECT_TRUE(m.ram16_is(m.entry.a[7] - saved - 2, 65));
        }
    }
}

TEST(EnemyShots, PairGoesBothWays) {
    for (uint32_t colour : {0x10u, 152u}) {
        SCOPED_TRACE(colour);
        // The enemy faces left, yet the right-going shot still comes first, in record 42, with
        // velocity 0x12000 + 0x18000 = 0x2A000. Its partner in record 41 has the same speed and
        // the same 12-pixel offset, both negated.
        ShotMachine m(true, colour); // facing plays no part
        ASSERT_EQ(m.fire(Zq_0C66C0, 0x0C66C0), 0);
        expect_method_end(m, {D0, D1, D2, D3, D4, A0, A6});
        const bool alt = colour == 152;
        EXPECT_TRUE(
            record_is(m, rec(42),
                      with(common(0x6868, 7, 0x21, alt ? 0x0C34B8 : 0x0C3464),
                           {{44, 4, 0x2A000}, {SPR_X.off, 4, 0x004C4000}, {SPR_Y.off, 4, 0x002E8000}})));
        EXPECT_TRUE(
            record_is(m, rec(41),
                      with(common(0x6868, 7, 0x21, alt ? 0x0C34A0 : 0x0C344C),
                           {{44, 4, 0xFFFD6000}, {SPR_X.off, 4, 0x00344000}, {SPR_Y.off, 4, 0x002E8000}})));
        EXPECT_TRUE(m.changed_only({{rec(41), 128}, {m.entry.a[7] - STACK, STACK}}));
    }
    // One free record: the first shot only.
    ShotMachine m;
    m.take_all_but({7});
    ASSERT_EQ(m.fire(Zq_0C66C0, 0x0C66C0), 0);
    // 0x0C3464 is the script of the right-going shot in the normal colour, which proves which of
    // the two got the single record. The failed second search then leaves the mark on the enemy.
    EXPECT_TRUE(m.ram32_is(field_addr(rec(7), OBJ_SCRIPT), 0x0C3464));
    EXPECT_TRUE(m.ram8_is(field_addr(E, SPR_STATUS), 0x20));
}

// Method 49: ROM offsets (x, y) for c = 0 and 1; the shot of c = 1 comes first.
TEST(EnemyShots, TwoShotsAtListedOffsets) {
    struct Case {
        const char* name;
        bool left;
        std::initializer_list<int> free; // empty: all free
        uint32_t x1, x0;                 // x words of the shots c = 1 and c = 0
        bool second, status_bit5;
    };
    const Case cases[] = {{"facing right", false, {}, 0x39, 0x45, true, false},
                          {"facing left: x offsets mirrored", true, {}, 0x47, 0x3B, true, false},
                          {"one free record: one shot, the mark stays", false, {3}, 0x39, 0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShotMachine m(c.left);
        // Two (x, y) pairs: (5, -3) for c = 0 and (-7, 9) for c = 1. Facing right, c = 1 lands at
        // x 0x40 - 7 = 0x39 and y 0x30 + 9 = 0x39, and c = 0 at 0x45, 0x2D. Facing left turns the
        // x offsets round, to 0x47 and 0x3B, and keeps y.
        m.rom_words(0x0C5A84, {5, 0xFFFD, 0xFFF9, 9});
        // The mark is set beforehand to show that a volley with enough room clears it, rather than
        // merely never setting it.
        m.ram8(field_addr(E, SPR_STATUS), 0x20); // a full pool last time
        if (c.free.size()) m.take_all_but(c.free);
        ASSERT_EQ(m.fire(Zq_0C5994, 0x0C5994), 0);
        expect_method_end(m, {D0, D1, D2, D3, A0, A1, A2, A6});
        const uint32_t first = c.free.size() ? rec(3) : rec(42);
        // Only the y word is written: the fraction keeps the record's old bytes.
        const auto shot = [](uint32_t xw, uint32_t yw) {
            return with(
                common(0x1717, 0, 0, 0x0C3374),
                {{1, 1, 0x80}, {2, 1, 0xC0}, {SPR_X.off, 4, (xw << 16) | 0x4000}, {SPR_Y_INT.off, 2, yw}});
        };
        EXPECT_TRUE(record_is(m, first, shot(c.x1, 0x39)));
        if (c.second) {
            EXPECT_TRUE(record_is(m, rec(41), shot(c.x0, 0x2D)));
        }
        EXPECT_TRUE(m.ram8_is(field_addr(E, SPR_STATUS), c.status_bit5 ? 0x20 : 0));
    }
}

// The burst: offsets (x, y) and a direction by c, placed c = 5 first, at speed 128.
TEST(EnemyShots, BurstOfSix) {
    struct Case {
        const char* name;
        std::initializer_list<int> free;
        int placed;
    };
    const Case cases[] = {{"all free", {}, 6}, {"three free records: c = 5, 4, 3", {0, 10, 20}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Facing left is chosen because it would expose mirroring: the x offsets below are still
        // expected to be added as they stand.
        ShotMachine m(true); // no mirroring
        // Each entry gets values derived from its own index, so a shot built from the wrong entry
        // can't match. For k = 5 the offset is (6, -12) and the direction 0xA3, giving x word
        // 0x46, y word 0x24 and an x velocity of 0xA3 * 128 * 4 = 0x14600.
        for (uint32_t k = 0; k < 6; k++) {
            m.rom16(0x0C5BC0 + 4 * k, k + 1);
            m.rom16(0x0C5BC2 + 4 * k, 0x10000 - 2 * (k + 1));
            m.rom8(0x0C5BD8 + k, 0x20 * k + 3);
        }
        if (c.free.size()) m.take_all_but(c.free);
        ASSERT_EQ(m.fire(Zq_0C5AB0, 0x0C5AB0), 0);
        expect_method_end(m, {D0, D1, D2, D3, A0, A1, A2, A6});
        std::vector<uint32_t> order;
        if (c.free.size()) {
            // The search runs downwards, so the three free records are used from the highest to
            // the lowest.
            order = {rec(20), rec(10), rec(0)};
        } else {
            for (int i = 42; i > 36; i--) order.push_back(rec(i));
        }
        for (int i = 0; i < c.placed; i++) {
            const uint32_t k = static_cast<uint32_t>(5 - i), d = 0x20 * k + 3;
            SCOPED_TRACE(k);
            EXPECT_TRUE(
                record_is(m, order[static_cast<size_t>(i)],
                          with(common(0x1717, 0, 0, 0x0C3384), {{1, 1, 0x80},
                                                                {2, 1, 0xC0},
                                                                {SPR_X.off, 4, FX + ((k + 1) << 16)},
                                                                {SPR_Y_INT.off, 2, 0x30 - 2 * (k + 1)},
                                                                {44, 4, d * 128 * 4},
                                                                {40, 4, (0x100 + d) * 128 * 4}})));
        }
        EXPECT_TRUE(m.ram8_is(field_addr(E, SPR_STATUS), c.placed == 6 ? 0 : 0x20));
    }
}

TEST(EnemyShots, TurningFanOfFive) {
    struct Case {
        const char* name;
        uint32_t speed_s, counter;
        uint32_t speed; // the velocity's speed word
        std::vector<uint32_t> directions;
    };
    // Each shot adds 5 to the counter, wrapping at 32: from 30 the first direction is 35 - 32 = 3.
    // The speed word is the size of class speed + 0x18000, shifted right by 11. The sign is
    // dropped before the shift: -0x18001 leaves -1, which becomes 1 and then 0, where an
    // arithmetic shift of -1 would have stayed -1. Likewise -0x20000 leaves -0x8000 and gives 16.
    const Case cases[] = {
        {"counter 30 wraps", SPEED_S, 30, 0x2A000 >> 11, {3, 8, 13, 18, 23}},
        {"class speed -0x18000 gives speed 0", 0xFFFE8000, 0, 0, {5, 10, 15, 20, 25}},
        {"-0x18001 gives 1 >> 11 = 0", 0xFFFE7FFF, 0, 0, {5, 10, 15, 20, 25}},
        {"-0x20000 gives 16", 0xFFFE0000, 0, 16, {5, 10, 15, 20, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShotMachine m;
        m.rom32(GM_ROM_CLASS_SPEED_TABLE + 8, c.speed_s);
        m.ram8(GM_SHOTS_FAN_COUNTER, c.counter);
        ASSERT_EQ(m.fire(Zq_0C6D50, 0x0C6D50), 0);
        expect_method_end(m, {D0, D1, D2, D3, D4, A0, A6});
        for (int i = 0; i < 5; i++) {
            const uint32_t d = c.directions[static_cast<size_t>(i)];
            SCOPED_TRACE(d);
            EXPECT_TRUE(
                record_is(m, rec(42 - i),
                          with(common(0x2828, 0, 0, 0x0C3508), {{1, 1, 0x80},
                                                                {2, 1, 0xC0},
                                                                {SPR_X.off, 4, FX},
                                                                {SPR_Y.off, 4, FY},
                                                                {44, 4, d * c.speed * 4},
                                                                {40, 4, (0x100 + d) * c.speed * 4}})));
        }
        // The last direction used is stored back, so the next fan carries on turning from there.
        EXPECT_TRUE(m.ram8_is(GM_SHOTS_FAN_COUNTER, c.directions[4]));
        EXPECT_TRUE(
            m.changed_only({{rec(38), 5 * 64}, {GM_SHOTS_FAN_COUNTER, 1}, {m.entry.a[7] - STACK, STACK}}));
    }
}

// Four falling shots: offsets from the table the ROM long points at, mirrored with the enemy's
// drawn-mirrored flag; c = 3 first.
TEST(EnemyShots, FallingFour) {
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        ShotMachine m;
        // Bit 1 of the flags is the drawn-mirrored bit. The facing byte stays 0 here, so only the
        // flag can account for the mirrored offsets.
        if (mirrored) m.ram8(field_addr(E, SPR_FLAGS), 0x82);
        // The offsets are reached through a pointer, while the x speeds written below are read
        // from a fixed address.
        m.rom32(0x0C847E, 0x0C8600);
        for (uint32_t k = 0; k < 4; k++) {
            m.rom16(0x0C8600 + 4 * k, 3 * (k + 1));
            m.rom16(0x0C8602 + 4 * k, k);
            m.rom16(0x0C848E + 2 * k, 0x10000 - (k + 1));
        }
        ASSERT_EQ(m.fire(Zq_0C831E, 0x0C831E), 0);
        expect_method_end(m, {D0, D1, D2, D3, D4, D5, A0, A1, A6});
        for (int i = 0; i < 4; i++) {
            const uint32_t k = static_cast<uint32_t>(3 - i);
            // Only the x offset changes sign with mirroring. The speed word, -(k + 1) whole
            // pixels, is used unchanged in both cases: k = 3 starts 12 pixels to either side but
            // moves by -4 both times. The depth 0x42 is the enemy's 0x40 plus 2.
            const int32_t dx = static_cast<int32_t>(3 * (k + 1)) * (mirrored ? -1 : 1);
            SCOPED_TRACE(k);
            EXPECT_TRUE(record_is(
                m, rec(42 - i),
                with(common(0x2828, 0, 0, 0x0C3708), {{1, 1, 0x80},
                                                      {2, 1, 0xC0},
                                                      {3, 1, 0x40},
                                                      {18, 2, 0x42},
                                                      {SPR_X.off, 4, FX + (static_cast<uint32_t>(dx) << 16)},
                                                      {SPR_Y.off, 4, FY + (k << 16)},
                                                      {36, 2, 120},
                                                      {44, 4, (0x10000 - (k + 1)) << 16},
                                                      {40, 4, 0x50000}})));
        }
    }
}

// The aimed fan: the direction to the target is 0x20 here (every octant's base, no threshold
// passed), the count, start and step come from the tables of spread level 1.
TEST(EnemyShots, AimedFan) {
    struct Case {
        const char* name;
        uint32_t flags2;
        bool left;
        uint32_t player_x; // the enemy is at x word 0x50
        std::vector<uint32_t> directions;
    };
    // With start 0x10, step 8 and direction 0x20, a target ahead gives 0x10 + 0x20 = 0x30, then
    // 0x38 and 0x40. Behind, the direction isn't added; facing left then adds 0x80, hence 0x90. An
    // equal x counts as behind when facing right but as ahead when facing left, so 0x50 appears in
    // both and 0x51 is the nearest point behind for the left side.
    const Case cases[] = {
        {"facing fan, target ahead: turned by the direction", 0x04, false, 0x60, {0x30, 0x38, 0x40}},
        {"facing fan, target behind: the start as it is", 0x04, false, 0x50, {0x10, 0x18, 0x20}},
        {"facing left, target ahead at the same x", 0x04, true, 0x50, {0x30, 0x38, 0x40}},
        {"facing left, target behind: turned half round", 0x04, true, 0x51, {0x90, 0x98, 0xA0}},
        {"aimed fan", 0x08, false, 0x10, {0x24, 0x29}},
        {"aimed fan facing left: no turn either way", 0x08, true, 0x10, {0x24, 0x29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShotMachine m(c.left);
        // Makes the aim independent of the octant: each one has base 0x20, and the thresholds of
        // 0x7FFF on the next line are too high to be passed.
        for (uint32_t k = 0; k < 8; k++) m.rom16(0x0BDCDC + 4 * k, 0x20);
        for (uint32_t n = 1; n <= 32; n++) m.rom16(0x0BDC9A + 2 * n, 0x7FFF);
        m.ram8(GM_SHOT_SPREAD_LEVEL, 1);
        // Each table is indexed by spread level, and the level 0 entries (count 9, start and step
        // 0) are there to fail the test if the wrong level is read. Level 1 gives 3 shots from
        // 0x10 in steps of 8 for the facing fan, and 2 shots from 0x04 in steps of 5 for the aimed
        // one.
        m.rom_bytes(0x0C40AC, {9, 3});
        m.rom_bytes(0x0C40EC, {0, 0, 0x10, 0x08});
        m.rom_bytes(0x0C40CC, {9, 2});
        m.rom_bytes(0x0C412C, {0, 0, 0x04, 0x05});
        m.ram8(field_addr(E, ACT_FLAGS2), c.flags2);
        m.ram16(field_addr(PLAYER, SPR_X_INT), c.player_x);
        m.ram16(field_addr(PLAYER, SPR_Y_INT), 0x60);
        ASSERT_EQ(m.fire(Zq_0C3EFE, 0x0C3EFE), 0);
        expect_method_end(m, {D0, D1, D2, D3, D4, D5, A0, A1, A6});
        const size_t n = c.directions.size();
        for (size_t i = 0; i < n; i++) {
            const uint32_t d = c.directions[i];
            SCOPED_TRACE(d);
            EXPECT_TRUE(record_is(
                m, rec(42 - static_cast<int>(i)),
                with(common(0x2828, 7, 0, 0x0C3338), {{2, 1, 0xC0},
                                                      {3, 1, c.left ? 1u : 0u},
                                                      {44, 4, d * 64 * 4},
                                                      {40, 4, (0x100 + d) * 64 * 4},
                                                      {SPR_X.off, 4, c.left ? FX - 0x160000 : FX + 0x160000},
                                                      {SPR_Y.off, 4, FY}})));
        }
        // Records are filled from 42 downwards, so n shots occupy 43 - n to 42; three shots make
        // that 40 to 42.
        EXPECT_TRUE(m.changed_only(
            {{rec(43 - static_cast<int>(n)), static_cast<uint32_t>(64 * n)}, {m.entry.a[7] - STACK, STACK}}));
    }
}

// A count of 0 (here: neither fan flag) runs 65536 passes, which fill the pool and stop there.
TEST(EnemyShots, AimedFanWithCountZeroFillsThePool) {
    ShotMachine m;
    for (uint32_t k = 0; k < 8; k++) m.rom16(0x0BDCDC + 4 * k, 0x20);
    // A taken record in the middle shows that the search steps over it and goes on, instead of
    // treating it as the end of the pool.
    m.take(5);
    ASSERT_EQ(m.fire(Zq_0C3EFE, 0x0C3EFE), 0);
    EXPECT_TRUE(m.returned());
    for (int i = -1; i <= 42; i++)
        if (i != 5) {
            EXPECT_TRUE(m.ram32_is(field_addr(rec(i), OBJ_SCRIPT), 0x0C3338)) << i;
        }
    EXPECT_TRUE(m.ram8_is(rec(43), FILL));
    EXPECT_TRUE(m.ram8_is(field_addr(E, SPR_STATUS), 0x20));
}

TEST(EnemyShotStep, MovesUntilItsScriptEnds) {
    struct Case {
        const char* name;
        uint32_t status;
        bool freed;
    };
    // Bit 7 of the status byte is what the animation sets when a script has ended. The step then
    // frees the record in place of moving it.
    const Case cases[] = {{"moving", 0x01, false}, {"script ended: freed", 0x81, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        const uint32_t o = rec(12);
        Record(m, o)
            .b(0, 0x8C)
            .b(1, 0x02)
            .b(2, c.status)
            .b(3, 0x01)
            .l(SPR_X, 0x00400000)
            .l(SPR_Y, 0x00300000)
            .l(40, 0xFFFF8000)
            .l(44, 0x00018000)
            .l(OBJ_SCRIPT, 0x0C3508)
            .w(OBJ_FRAME_DELAY, 3);
        m.regs.a[6] = o;
        m.regs.d[0] = 0xD0;
        m.regs.d[1] = 0xD1;
        ASSERT_EQ(m.call(Zq_0C5BDE, 0x0C5BDE), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, A6}));
        EXPECT_TRUE(m.saved_below({D0, D1}));
        if (c.freed) {
            // Freeing clears the first long, and with it the in-use bit. The position is left as
            // it was, so no move is made in the frame that frees the shot.
            EXPECT_TRUE(m.ram32_is(o, 0));
            EXPECT_TRUE(m.ram32_is(field_addr(o, SPR_X), 0x00400000));
        } else {
            EXPECT_TRUE(m.ram32_is(o, 0x8E824141)); // drawn mirrored by the animation step's facing
            // The long at 44 is the x velocity and the one at 40 the y velocity: 0x00400000 +
            // 0x18000 = 0x00418000, and 0x00300000 - 0x8000 = 0x002F8000.
            EXPECT_TRUE(m.ram32_is(field_addr(o, SPR_X), 0x00418000));
            EXPECT_TRUE(m.ram32_is(field_addr(o, SPR_Y), 0x002F8000));
        }
        EXPECT_TRUE(m.ram16_is(field_addr(o, OBJ_FRAME_DELAY), 2)); // the animation step ran
        // D0 and D1 take 8 bytes below A7, one more long follows, and the return address of the
        // inner call comes next, at A7 - 16.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 16, 0x0C5C18));
        EXPECT_TRUE(m.changed_only({{o, 4},
                                    {field_addr(o, SPR_X), 8},
                                    {field_addr(o, OBJ_FRAME_DELAY), 2},
                                    {m.entry.a[7] - 64, 64}}));
    }
}

TEST(BarSweepStep, OneCellAFrameUntilTheBarsEnd) {
    struct Case {
        const char* name;
        uint32_t delay, step, count;
        uint32_t delay_after, step_after, x_after;
        bool done;
    };
    // A non-zero delay is counted down and nothing else happens. After that, a step below the
    // count moves x by 8 and raises the step, so step 4 of 5 still moves, to 48, while step 5 ends
    // the sweep with x unchanged. 0x80 is read as -128, so step 1 is already past it. The first
    // case has the delay and step that the firing method stores, 1 and 1.
    const Case cases[] = {
        {"first frame: waits", 1, 1, 5, 0, 1, 40, false},
        {"moves a cell", 0, 1, 5, 0, 2, 48, false},
        {"last move", 0, 4, 5, 0, 5, 48, false},
        {"past the last cell: done and freed", 0, 5, 5, 0, 5, 40, true},
        {"a count read as a signed byte", 0, 1, 0x80, 0, 1, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        const uint32_t o = rec(30);
        Record(m, o).b(0, 0x8C).w(SPR_X_INT, 40).b(37, c.step).b(38, c.delay);
        m.ram8(GM_HP_BAR_COUNT, c.count);
        m.regs.a[6] = o;
        ASSERT_EQ(m.call(Zq_0C8EDC, 0x0C8EDC), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, D2, A0, A1, A2, A3}));
        EXPECT_TRUE(m.ram8_is(o + 38, c.delay_after));
        EXPECT_TRUE(m.ram8_is(o + 37, c.step_after));
        EXPECT_TRUE(m.ram16_is(field_addr(o, SPR_X_INT), c.x_after));
        EXPECT_TRUE(m.ram8_is(o, c.done ? 0 : 0x8C));
        EXPECT_TRUE(m.ram8_is(GM_BAR_SWEEP_DONE, c.done ? 1 : 0));
        // The stack range is exactly the seven saved registers, 28 bytes, so the step may leave
        // nothing below them.
        EXPECT_TRUE(m.changed_only({{o, 4},
                                    {field_addr(o, SPR_X_INT), 2},
                                    {o + 37, 2},
                                    {GM_BAR_SWEEP_DONE, 1},
                                    {m.entry.a[7] - 28, 28}}));
    }
}

} // namespace
