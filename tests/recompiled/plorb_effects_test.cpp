// Effects and objects made from things on the stage: the enemy clearing, the stage's effect set-up,
// the methods a bursting special plorb runs (single objects, the linked chain, the homing shot), the
// per-frame steps of two of those objects and the stage animation object.
#include "recompiled/plorbs_shots/gm_plorb_effects.h"
#include "recompiled/zq_routines.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

// A7, the 68000 stack pointer, is left out on purpose, so kept_except makes no statement about it;
// the tests reach the stack through m.entry.a[7] instead.
constexpr int ALL_BUT_A7[] = {D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6};

// Gives the registers values that differ from one another, D0 = 0xD0D00000, D1 = 0xD0D01111 up to
// D7 = 0xD0D07777, and A0 to A6 in the same way, so a register that was lost or swapped with
// another shows up. It overwrites A6, so a test that passes an object in A6 must set that register
// after this call.
void distinct_registers(Machine& m) {
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0D00000u + 0x1111u * static_cast<uint32_t>(i);
    // The loop ends before A7 and skips A5, so both keep the values the fixture gave them.
    for (int i = 0; i < 7; i++)
        if (i != 5) m.regs.a[i] = 0xA0A00000u + 0x1111u * static_cast<uint32_t>(i);
}

::testing::AssertionResult kept_except(const Machine& m, std::initializer_list<int> changed) {
    for (int n : ALL_BUT_A7) {
        // A listed register is not checked at all: it may change but does not have to. A test that
        // expects a certain new value must ask for it separately, as the clearing test does for
        // A3.
        if (std::find(changed.begin(), changed.end(), n) != changed.end()) continue;
        ::testing::AssertionResult k = m.kept({n});
        // Registers are asked about one at a time, so the result returned is that of the first one
        // that changed and later ones go unreported.
        if (!k) return k;
    }
    return ::testing::AssertionSuccess();
}

// Address of a record counted up from the pool's base. Effects are handed out from record 0
// upwards, so in a fresh machine effect(k) is the k-th one made, counting from 0. The shot pool
// runs the other way, from record 42 down.
uint32_t effect(uint32_t i) {
    return GM_EFFECT_POOL + OBJECT_SIZE * i;
}
uint32_t shot(uint32_t i) {
    return GM_SHOT_POOL + OBJECT_SIZE * i;
}
// The record the shot-pool allocation examines last: the plorb pool's last record.
constexpr uint32_t BELOW_SHOTS = GM_SHOT_POOL - OBJECT_SIZE;

// Bit 7 of a record's first byte marks it live, and the allocation passes over live records.
// Setting that one byte in each effect record is enough to make requests fail; the rest of the
// record stays as it was, so a stray write is still seen by changed_only.
void fill_effect_pool(Machine& m) {
    for (uint32_t i = 0; i < GM_EFFECT_COUNT; i++) m.ram8(effect(i), 0x80);
}
// Every record the shot-pool allocation examines is live but the `free` lowest ones counted from
// the top (record 42 is handed out first).
void shot_pool_with_free(Machine& m, uint32_t free) {
    // The records in the order they are examined: 42 down to 0, then BELOW_SHOTS, 44 in all. With
    // free = 4 the records 42, 41, 40 and 39 can be taken; with free = 0 the extra record below
    // the pool is live too, without which the allocation would still find a place.
    std::vector<uint32_t> order;
    for (uint32_t i = 43; i-- > 0;) order.push_back(shot(i));
    order.push_back(BELOW_SHOTS);
    for (uint32_t k = 0; k < order.size(); k++) m.ram8(order[k], k < free ? 0 : 0x80);
}

// A sound request that bails: the code passes the limit and its entry has an unknown type.
void sound_request_bails(Machine& m, uint32_t code) {
    // The table holds one four-byte pointer per code: for code 113 the entry lies at 0x0C0000 +
    // 452 = 0x0C01C4 and leads to the type byte at 0x0C1000. A routine that makes such a request
    // returns -1 from m.call instead of 0.
    m.rom16(0x0E8340, 0x7FFF);
    m.ram32(GM_SOUND_TABLE_PTR, 0x0C0000);
    m.rom32(0x0C0000 + 4 * code, 0x0C1000);
    m.rom8(0x0C1000, 5);
}

// ---- Enemy clearing --------------------------------------------------------------------------------

void live_enemy(Machine& m, uint32_t i, uint32_t x, uint32_t y) {
    // The status bytes get nonzero values so that the later check for a zero first long has
    // something to detect. The position is not expected to be wiped: changed_only allows just the
    // first four bytes of an enemy record to change.
    Record(m, gm_actor(i))
        .b(SPR_FLAGS, 0x84)
        .b(SPR_MISC, 1)
        .b(SPR_STATUS, 2)
        .b(SPR_FACING, 3)
        .w(SPR_X_INT, x)
        .w(SPR_Y_INT, y);
}

// The one argument is the code the new effects receive. Enemies are handled in index order, so
// enemies 0, 7 and 15 become effects 0, 1 and 2, each taking over its enemy's position, and A3 is
// left at the last effect made.
TEST(EnemyClearing, LiveEnemiesLeaveAnEffectWhereTheyStood) {
    Machine m;
    distinct_registers(m);
    live_enemy(m, 0, 40, 50);
    live_enemy(m, 7, 60, 70);
    live_enemy(m, 15, 80, 90);
    m.ram8(gm_actor(3), 0x04); // visible but not live: left alone
    ASSERT_EQ(m.call(Zq_0B0402, 0x0B0402, {W(123)}), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.saved_below({D6, D7, A2}));
    EXPECT_TRUE(kept_except(m, {A3}));
    EXPECT_TRUE(m.reg(A3, effect(2)));
    // In the argument of cc a capital letter stands for a set flag and a small one for a clear
    // flag. The carry reports the allocation: clear when a record was found, set when the pool was
    // full.
    EXPECT_TRUE(m.cc("c"));
    for (uint32_t i : {0u, 7u, 15u}) EXPECT_TRUE(m.ram32_is(gm_actor(i), 0));
    const uint32_t where[3][2] = {{40, 50}, {60, 70}, {80, 90}};
    for (uint32_t k = 0; k < 3; k++) {
        EXPECT_TRUE(m.ram16_is(field_addr(effect(k), OBJ_EFFECT_CODE), 123));
        EXPECT_TRUE(m.ram16_is(field_addr(effect(k), SPR_X_INT), where[k][0]));
        EXPECT_TRUE(m.ram16_is(field_addr(effect(k), SPR_Y_INT), where[k][1]));
    }
    // The ranges that may differ from the state at entry. Enemy 3 is missing from the list, which
    // is what proves it was left alone; the last entry is the stack area below the entry stack
    // pointer, where saved registers and nested calls leave their traces.
    EXPECT_TRUE(m.changed_only({{gm_actor(0), 4},
                                {gm_actor(7), 4},
                                {gm_actor(15), 4},
                                {effect(0), 3 * OBJECT_SIZE},
                                {GM_EFFECT_COUNTER, 2},
                                {m.entry.a[7] - 64, 64}}));
}

TEST(EnemyClearing, NoLiveEnemyAndAFullEffectPool) {
    {
        SCOPED_TRACE("no live enemy");
        Machine m;
        distinct_registers(m);
        // The carry is set beforehand because a cleared flag at entry could not show whether the
        // routine touches it. With no live enemy no allocation takes place, so the flag must come
        // out as it went in.
        m.regs.sr |= CC_C;
        ASSERT_EQ(m.call(Zq_0B0402, 0x0B0402, {W(123)}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.cc("C"));
        // Twelve bytes are three longs, which fits D6, D7 and A2 that the first test expects to be
        // saved. No enemy means no nested call, so nothing deeper on the stack may change.
        EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 12, 12}}));
    }
    {
        SCOPED_TRACE("full effect pool");
        Machine m;
        fill_effect_pool(m);
        live_enemy(m, 2, 40, 50);
        live_enemy(m, 9, 60, 70);
        ASSERT_EQ(m.call(Zq_0B0402, 0x0B0402, {W(123)}), 0);
        EXPECT_TRUE(m.ram32_is(gm_actor(2), 0));
        EXPECT_TRUE(m.ram32_is(gm_actor(9), 0));
        // Each enemy is removed even though no effect could be made for it: the clearing does not
        // depend on the allocation. The failed request leaves A3 at 0 and the carry set, and the
        // effect counter is allowed to move although no effect record changes.
        EXPECT_TRUE(m.reg(A3, 0));
        EXPECT_TRUE(m.cc("C"));
        EXPECT_TRUE(m.changed_only(
            {{gm_actor(2), 4}, {gm_actor(9), 4}, {GM_EFFECT_COUNTER, 2}, {m.entry.a[7] - 64, 64}}));
    }
}

// ---- Stage effect set-up ---------------------------------------------------------------------------

constexpr uint32_t FADE_TABLE = 0x4002A4;

// Five lists: list 4 with two cells of code 20, list 3 refused (code 400), list 2 empty, list 1 one
// cell of code 21, list 0 one cell of code 22. The centre codes by selector, 30 + n (n < 7); 99 on the
// special stage's alternative, which is also the word after the eighth centre code.
void stage_lists(Machine& m) {
    // A list is one effect code followed by x, y pairs in units of 8 pixels, up to a word with its
    // top bit set; both 0x8000 and 0xFFFF appear as the end. The pair 3, 4 thus becomes position
    // (24, 32). The addresses go into the pointer table in list order, but the routine works from
    // list 4 down to list 0.
    const uint32_t lists[5] = {0x0C2000, 0x0C2100, 0x0C2200, 0x0C2300, 0x0C2400};
    for (uint32_t i = 0; i < 5; i++) m.rom32(0x0B0C56 + 4 * i, lists[i]);
    m.rom_words(lists[4], {20, 3, 4, 0x1F, 0x20, 0x8000});
    m.rom_words(lists[3], {400, 1, 1, 2, 2, 0x8000});
    m.rom_words(lists[2], {23, 0xFFFF});
    m.rom_words(lists[1], {21, 10, 11, 0x8000});
    m.rom_words(lists[0], {22, 12, 13, 0x8000});
    // Seven words from 0x0B0C76 on; the 99 below goes to 0x0B0C84, which is 0x0B0C76 + 14, the
    // place n = 7 would have.
    for (uint32_t n = 0; n < 7; n++) m.rom16(0x0B0C76 + 2 * n, 30 + n);
    m.rom16(0x0B0C84, 99);
}

// One expected effect, with its position in whole pixels as the integer halves of the coordinates
// hold it.
struct Made {
    uint32_t code, x, y;
};

::testing::AssertionResult effects_are(const Machine& m, const std::vector<Made>& made) {
    // Compares the pool with the list in order, so both the contents and the sequence of creation
    // count. The index k serves for the expected entry and the record alike, which holds only when
    // the pool was empty before the call.
    for (uint32_t k = 0; k < made.size(); k++) {
        const uint32_t e = effect(k);
        const uint32_t code = m.peek16(field_addr(e, OBJ_EFFECT_CODE)),
                       x = m.peek16(field_addr(e, SPR_X_INT)), y = m.peek16(field_addr(e, SPR_Y_INT));
        if (code != made[k].code || x != made[k].x || y != made[k].y || !(m.peek8(e) & 0x80))
            return ::testing::AssertionFailure()
                   << "effect " << k << " is code " << code << " at (" << x << ", " << y << "), not "
                   << made[k].code << " at (" << made[k].x << ", " << made[k].y << ")";
    }
    // Since records are taken from the bottom up, looking at the one just after the expected
    // effects is enough to notice a surplus. The list must therefore be shorter than the pool.
    if (m.peek8(effect(static_cast<uint32_t>(made.size()))) & 0x80)
        return ::testing::AssertionFailure() << "more than " << made.size() << " effects";
    return ::testing::AssertionSuccess();
}

TEST(StageEffects, ListsCentreLineAndPaletteEffectByArea) {
    struct Case {
        const char* name;
        uint32_t area, alt, selector, rank_in, rank_out, mode;
        bool palette;
        uint32_t centre, y310, word44, source, fade_return;
    };
    // In mode 2 the rank goes up by 3 but not beyond 30: 5 becomes 8, 28 becomes 30 and 30 stays;
    // in mode 0 it is unchanged. The selector 0x0E picks centre code 36, entry 6, which are its
    // low three bits. The alternative flag counts in area 16 but not in area 10, where code 31
    // still comes from the selector. Areas 11 and 16 also get the palette effect.
    const Case cases[] = {
        {"area 11 in a game", 11, 0, 2, 28, 30, 2, true, 32, 156, 5, 0x0B0BD6, 0x0B0B06},
        {"area 16 with the alternative", 16, 1, 0, 5, 8, 2, true, 99, 138, 4, 0x0B0B56, 0x0B0B38},
        {"area 16 without it", 16, 0, 0x0E, 30, 30, 2, true, 36, 138, 4, 0x0B0B56, 0x0B0B38},
        {"area 10 outside a game", 10, 1, 1, 28, 28, 0, false, 31, 0, 0, 0, 0},
        {"area 17", 17, 0, 1, 3, 6, 2, false, 31, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        stage_lists(m);
        m.ram16(GM_STAGE_AREA, c.area);
        m.ram8(GM_STAGE_ALT_FLAG, c.alt);
        m.ram16(0x40ECB2, c.selector);
        m.ram16(GM_RANK_LEVEL, c.rank_in);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram8(GM_ITEM_COUNTER, 9);
        m.ram16(GM_ITEM_TAKEN_FLAGS, 0xFFFF);
        ASSERT_EQ(m.call(Zq_0B0A10, 0x0B0A10), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, A1}));
        EXPECT_TRUE(kept_except(m, {A3}));
        EXPECT_TRUE(m.ram16_is(GM_RANK_LEVEL, c.rank_out));
        // The old value 9 is replaced by the number of cells that became effects: two from list 4,
        // one from list 1 and one from list 0. The refused list 3 and the empty list 2 add
        // nothing, and neither do the fixed effects.
        EXPECT_TRUE(m.ram8_is(GM_ITEM_COUNTER, 4));
        EXPECT_TRUE(m.ram16_is(GM_ITEM_TAKEN_FLAGS, 0));
        // The sequence is part of the check: the fixed effect 252, the cells of lists 4, 1 and 0,
        // the centre effect, the palette effect 310 where the area has one, and 328 last. Cell 10,
        // 11 of list 1 shows the scaling: 80, 88.
        std::vector<Made> made = {{252, 160, 208}, {20, 24, 32},  {20, 0xF8, 0x100},
                                  {21, 80, 88},    {22, 96, 104}, {c.centre, 160, 138}};
        if (c.palette) made.push_back({310, 160, c.y310});
        made.push_back({328, 0, 0});
        EXPECT_TRUE(effects_are(m, made));
        const uint32_t last = effect(static_cast<uint32_t>(made.size()) - 1);
        EXPECT_TRUE(m.reg(A3, last));
        EXPECT_TRUE(m.cc("c"));
        std::vector<ram_range_t> allowed = {{GM_RANK_LEVEL, 2},
                                            {GM_ITEM_COUNTER, 1},
                                            {GM_ITEM_TAKEN_FLAGS, 2},
                                            {GM_EFFECT_COUNTER, 2},
                                            {effect(0), static_cast<uint32_t>(made.size()) * OBJECT_SIZE},
                                            {m.entry.a[7] - 128, 128}};
        if (c.palette) {
            // Six effects come before the palette effect, so it is record 6. Its y position, the
            // word at offset 44 and the source of the transfer differ between areas 11 and 16,
            // while the colour and the destination are the same for both.
            const uint32_t e = effect(6);
            EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_DEPTH), 2000));
            EXPECT_TRUE(m.ram8_is(field_addr(e, SPR_COLOUR), 0xAA));
            EXPECT_TRUE(m.ram16_is(e + 44, c.word44));
            // The transfer queued for the next frame: 32 longs into the effect's palette.
            EXPECT_TRUE(m.ram8_is(FADE_TABLE, 0xFF));
            EXPECT_TRUE(m.ram8_is(FADE_TABLE + 3, 4));
            EXPECT_TRUE(m.ram8_is(FADE_TABLE + 4, 4));
            EXPECT_TRUE(m.ram8_is(FADE_TABLE + 5, 4));
            EXPECT_TRUE(m.ram16_is(FADE_TABLE + 6, 32));
            EXPECT_TRUE(m.ram32_is(FADE_TABLE + 8, c.source));
            EXPECT_TRUE(m.ram32_is(FADE_TABLE + 12, 0x446A80));
            // The 16-byte entry may change only in areas with the palette effect. In the other
            // cases the missing range makes changed_only fail if a transfer is queued anyway.
            allowed.push_back({FADE_TABLE, 16});
        }
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

// With no free record the requests are still made, but a list is given up at its first failed
// cell: list 4 holds two cells and counts once. That gives 1 + 3 + 1 + 1 + 1 = 7. The item counter
// ends at 0 because no cell became an effect.
TEST(StageEffects, AFullEffectPoolStillRequestsTheFixedEffects) {
    Machine m;
    stage_lists(m);
    fill_effect_pool(m);
    m.ram16(GM_STAGE_AREA, 12);
    m.ram8(GM_ITEM_COUNTER, 9);
    ASSERT_EQ(m.call(Zq_0B0A10, 0x0B0A10), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram8_is(GM_ITEM_COUNTER, 0));
    // 252, the first cell of lists 4, 1 and 0, the centre effect, 310 and 328; list 3's code is refused
    // before the counter moves.
    EXPECT_TRUE(m.ram16_is(GM_EFFECT_COUNTER, 7));
    EXPECT_TRUE(m.reg(A3, 0));
    EXPECT_TRUE(m.cc("C"));
    // FADE_TABLE is not among the ranges: when effect 310 gets no record, its palette transfer is
    // not queued either. The rank is absent as well, since the game mode was never set to 2.
    EXPECT_TRUE(m.changed_only({{GM_ITEM_COUNTER, 1}, {GM_EFFECT_COUNTER, 2}, {m.entry.a[7] - 128, 128}}));
}

// ---- Special-plorb methods -------------------------------------------------------------------------

constexpr uint32_t PLORB = 0x401948 + 5 * OBJECT_SIZE;
// An arbitrary marker for the data argument of a method. The tests look for it again in
// OBJ_ROUTINE of the object that was made.
constexpr uint32_t DATA = 0x0C3000;
// Addresses of the two routines the chain method expects to find in the method table, one for the
// pieces and one for the head; Bails changes these entries to see them refused.
constexpr uint32_t PIECES_BODY = 0x0B1A44, HEAD_BODY = 0x0B1AF2;

// A plorb at (100.5, 60.25) facing right (bit 7) or left, and the method arguments as the class
// method call leaves them: method word, y, x, data long, the plorb, the owner.
void plorb(Machine& m, bool right) {
    // Coordinates are 16.16 fixed point: 0x00648000 is 100 + 0x8000/0x10000 = 100.5, and
    // 0x003C4000 is 60.25. The fractions are there so that a test can tell a copied position from
    // one snapped to the grid, which loses them.
    Record(m, PLORB)
        .b(SPR_FLAGS, 0x84)
        .b(SPR_FACING, right ? 0x80 : 0x00)
        .l(SPR_X, 0x00648000)
        .l(SPR_Y, 0x003C4000);
}
// Mind that y comes before x. The method number reappears in OBJ_KIND of the new object (7, 0x0C
// and 0x11 in the tests below), the data long in OBJ_ROUTINE and the owner in OBJ_OWNER.
std::vector<arg_t> method_args(uint32_t method, uint32_t owner) {
    return {W(method), L(0x003C4000), L(0x00648000), L(DATA), L(PLORB), W(owner)};
}
void method_table(Machine& m) {
    // A row is 8 bytes, a data long followed by the address of the routine. Row 15 serves the ten
    // pieces and row 16 the head, and the data long is what lands in OBJ_ROUTINE: 0x0C3100 for a
    // piece, 0x0C3200 for the head.
    m.rom_longs(0x0426DE + 8 * 15, {0x0C3100, PIECES_BODY, 0x0C3200, HEAD_BODY});
}

// A method under test with its native function, its entry address and the address of the byte that
// counts its uses; a counter of 0 means the method has none.
struct Method {
    const char* name;
    native_routine_fn fn;
    uint32_t entry, counter;
};
const Method SINGLES[] = {
    {"walking object", Zq_0B1138, 0x0B1138, 0x40EA72},
    {"falling object", Zq_0B1234, 0x0B1234, 0x40EA75},
    {"grid object", Zq_0B1BE8, 0x0B1BE8, 0x40EA73},
    {"rolling object", Zq_0B1FC6, 0x0B1FC6, 0x40EA76},
};

// The use is counted before a record is looked for, so the counter moves although nothing is made.
// After the failed allocation the method stops at once: the carry is set, registers are kept, and
// a sound, a round bit or a chain number would break changed_only.
TEST(PlorbMethods, AFullShotPoolCountsAndMakesNothing) {
    const Method all[] = {SINGLES[0],
                          SINGLES[1],
                          SINGLES[2],
                          SINGLES[3],
                          {"chain", Zq_0B168C, 0x0B168C, 0x40EA74},
                          {"homing shot", Zq_0B2276, 0x0B2276, 0}};
    for (const Method& k : all) {
        for (uint32_t before : {7u, 255u}) {
            SCOPED_TRACE(std::string(k.name) + (before == 255 ? ", counter at 255" : ""));
            Machine m;
            distinct_registers(m);
            plorb(m, true);
            method_table(m);
            shot_pool_with_free(m, 0);
            m.ram8(GM_GAME_MODE, 2);
            // The homing shot has no counter address; without this test the value would be written
            // to address 0.
            if (k.counter) m.ram8(k.counter, before);
            ASSERT_EQ(m.call(k.fn, k.entry, method_args(0x0009, 1)), 0);
            EXPECT_TRUE(m.returned());
            EXPECT_TRUE(kept_except(m, {}));
            EXPECT_TRUE(m.cc("C"));
            std::vector<ram_range_t> allowed = {{m.entry.a[7] - 64, 64}};
            if (k.counter) {
                // The byte counter stops at its maximum: 7 becomes 8, but 255 stays 255 and does
                // not wrap to 0.
                EXPECT_TRUE(m.ram8_is(k.counter, before == 255 ? 255 : before + 1));
                allowed.push_back({k.counter, 1});
            }
            EXPECT_TRUE(m.changed_only(allowed));
        }
    }
}

// The first frame of a script: sprite `code` for 5 frames.
void first_frame(Machine& m, uint32_t script, uint32_t code) {
    m.rom_words(script, {code, 5, 0});
}

TEST(PlorbMethods, SingleObjectsAfterTheirFirstAnimationStep) {
    // A plorb facing left at (100.5, 60.25); demo sounds off outside a game: nothing counted or played.
    struct Single {
        // What sets one kind of object apart. The pairs in the last three members are an offset
        // from the start of the record and the value expected there, as long, word or byte; the
        // fields common to the four kinds are checked in the loop.
        Method k;
        uint32_t script, facing, hitbox, hit_class, x, y;
        std::vector<std::pair<uint32_t, uint32_t>> longs, words, bytes;
    };
    // Read as 16.16, the long at offset 44 is -3.0 for the walking object, 3.0 for the falling one
    // and -1.0 for the rolling one. The falling object starts 16 pixels left of the plorb (84.5)
    // and the rolling one 4 below it (64.25). The grid object snaps to its 8-pixel cell: the
    // corner (96, 56) is kept in words 44 and 46, and the position is (100, 63).
    const Single singles[] = {
        {SINGLES[0],
         0x0B299A,
         0x41,
         0x1212,
         9,
         0x00648000,
         0x003C4000,
         {{40, 0xFFFF0000}, {44, 0xFFFD0000}},
         {{38, 0}},
         {{48, 2}}},
        {SINGLES[1], 0x0B2A04, 0x41, 0x1515, 8, 0x00548000, 0x003C4000, {{44, 0x30000}}, {{38, 0}}, {}},
        {SINGLES[2],
         0x0B2A38,
         0x01,
         0x1616,
         0,
         0x00640000,
         0x003F0000,
         {},
         {{38, 0}, {44, 96}, {46, 56}},
         {{42, 1}}},
        {SINGLES[3],
         0x0B2A70,
         0x41,
         0x1616,
         16,
         0x00648000,
         0x00404000,
         {{44, 0xFFFF0000}},
         {{38, 0}, {40, 32}},
         {{42, 1}}},
    };
    for (const Single& c : singles) {
        SCOPED_TRACE(c.k.name);
        Machine m;
        distinct_registers(m);
        plorb(m, false);
        first_frame(m, c.script, 0x4123);
        m.ram8(GM_DEMO_SOUND_OFF, 0xFF);
        ASSERT_EQ(m.call(c.k.fn, c.k.entry, method_args(0x0009, 0)), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, A0, A3}));
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.cc("c"));
        const uint32_t o = shot(42);
        // The animation step ran once: the first frame (its flag bit in the flags), drawn mirrored
        // for the left-facing effect.
        EXPECT_TRUE(m.ram8_is(field_addr(o, SPR_FLAGS), 0x8F));
        // The frame word 0x4123 is split up: 0x0123 becomes the sprite, and the 0x4000 bit shows
        // up as bit 0 of the flags, turning the 0x8E of a left-facing object into 0x8F.
        EXPECT_TRUE(m.ram16_is(field_addr(o, SPR_SPRITE), 0x0123));
        EXPECT_TRUE(m.ram32_is(field_addr(o, OBJ_SCRIPT), c.script));
        EXPECT_TRUE(m.ram16_is(field_addr(o, OBJ_FRAME_INDEX), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(o, OBJ_FRAME_DELAY), 5));
        EXPECT_TRUE(m.ram8_is(field_addr(o, SPR_STATUS), 0x40));
        EXPECT_TRUE(m.ram8_is(field_addr(o, SPR_FACING), c.facing));
        EXPECT_TRUE(m.ram16_is(field_addr(o, OBJ_HITBOX), c.hitbox));
        EXPECT_TRUE(m.ram8_is(field_addr(o, OBJ_CONTACT_BITS), c.hit_class));
        EXPECT_TRUE(m.ram16_is(field_addr(o, SPR_DEPTH), 0xFE00));
        EXPECT_TRUE(m.ram32_is(field_addr(o, SPR_X), c.x));
        EXPECT_TRUE(m.ram32_is(field_addr(o, SPR_Y), c.y));
        for (const auto& [at, v] : c.longs) EXPECT_TRUE(m.ram32_is(o + at, v));
        for (const auto& [at, v] : c.words) EXPECT_TRUE(m.ram16_is(o + at, v));
        for (const auto& [at, v] : c.bytes) EXPECT_TRUE(m.ram8_is(o + at, v));
        // One record and the stack, nothing else: this also proves that neither the use counter
        // nor the last sound was touched.
        EXPECT_TRUE(m.changed_only({{o, OBJECT_SIZE}, {m.entry.a[7] - 64, 64}}));
    }
}

// The pool is full here as well, so the game mode is what makes the difference: in mode 2 the same
// call would raise the counter from 7 to 8.
TEST(PlorbMethods, OutsideAGameNothingIsCounted) {
    Machine m;
    plorb(m, true);
    shot_pool_with_free(m, 0);
    m.ram8(0x40EA72, 7);
    ASSERT_EQ(m.call(Zq_0B1138, 0x0B1138, method_args(0x0009, 0)), 0);
    EXPECT_TRUE(m.ram8_is(0x40EA72, 7));
}

// ---- The chain -------------------------------------------------------------------------------------

struct ChainRecord {
    uint32_t at;
};

// The whole chain is built in one call. Twelve records are taken from the top of the shot pool: 42
// for the base, 41 to 32 for the pieces and 31 for the head. Each one after the base points back
// to the record made just before it, so the chain can be walked from the head to the base but not
// the other way.
TEST(PlorbChain, BaseTenPiecesAndAHeadEachFollowingTheOneBefore) {
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "facing right" : "facing left");
        Machine m;
        distinct_registers(m);
        plorb(m, right);
        method_table(m);
        m.ram8(GM_GAME_MODE, 2);
        // Starts at 15 so that the step wraps: the counter is expected to be 0 afterwards, not 16.
        m.ram8(PFX_CHAIN_ID_COUNTER, 15);
        // Player 0 has already had a chain this round. The call is made for owner 1, so bit 1 is
        // added and bit 0 must survive, giving 0x03.
        m.ram8(GM_ROUND_PLAYER_BITS, 0x01);
        m.ram16(GM_STAGE_NUMBER, 3);
        m.ram16(GM_STAGE_NUMBER_PREV, 2);
        ASSERT_EQ(m.call(Zq_0B168C, 0x0B168C, method_args(0x0007, 1)), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, D3, D4, A0, A3}));
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.cc("c"));
        EXPECT_TRUE(m.ram8_is(0x40EA74, 1));
        EXPECT_TRUE(m.ram8_is(GM_ROUND_PLAYER_BITS, 0x03));
        EXPECT_TRUE(m.ram8_is(PFX_CHAIN_ID_COUNTER, 0));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 113));

        // The base: shot record 42, on the grid below the plorb.
        const uint32_t base = shot(42);
        EXPECT_TRUE(m.ram8_is(field_addr(base, SPR_FLAGS), right ? 0x8C : 0x8E));
        EXPECT_TRUE(m.ram8_is(field_addr(base, SPR_STATUS), 0x40));
        EXPECT_TRUE(m.ram16_is(field_addr(base, SPR_SPRITE), 0x449));
        EXPECT_TRUE(m.ram32_is(field_addr(base, SPR_X), 0x00640000)); // (100 AND 0xFFF8) OR 4
        // 60 AND 0xFFF8 is 56, and 63 is the bottom pixel row of that 8-pixel cell. The quarter
        // pixel of the plorb's y is dropped, as is the half pixel of its x.
        EXPECT_TRUE(m.ram32_is(field_addr(base, SPR_Y), 0x003F0000));
        EXPECT_TRUE(m.ram8_is(base + 44, 0));
        EXPECT_TRUE(m.ram8_is(field_addr(base, OBJ_CONTACT_BITS), 18));
        EXPECT_TRUE(m.ram8_is(field_addr(base, OBJ_KIND), 7));
        EXPECT_TRUE(m.ram8_is(field_addr(base, OBJ_OWNER), 1));
        EXPECT_TRUE(m.ram16_is(base + 40, 1));
        EXPECT_TRUE(m.ram16_is(base + 42, right ? 0x0000 : 0x0100));
        EXPECT_TRUE(m.ram32_is(field_addr(base, OBJ_ROUTINE), DATA));
        EXPECT_TRUE(m.ram16_is(field_addr(base, OBJ_HITBOX), 0x1717));

        // Ten pieces from record 41 down, each behind the one before, then the head.
        uint32_t parent = base;
        for (uint32_t k = 0; k < 10; k++) {
            SCOPED_TRACE("piece " + std::to_string(k));
            const uint32_t p = shot(41 - k);
            EXPECT_TRUE(m.ram32_is(field_addr(p, PFX_FOLLOWS), parent));
            EXPECT_TRUE(m.ram8_is(field_addr(p, SPR_FLAGS), right ? 0x8C : 0x8E));
            EXPECT_TRUE(m.ram8_is(field_addr(p, SPR_STATUS), 0x40));
            EXPECT_TRUE(m.ram8_is(field_addr(p, SPR_FACING), 0x40));
            EXPECT_TRUE(m.ram32_is(field_addr(p, SPR_X), 0x00640000));
            EXPECT_TRUE(m.ram32_is(field_addr(p, SPR_Y), 0x003F0000));
            EXPECT_TRUE(m.ram8_is(p + 44, 0));
            // The base and the first four pieces carry 18; the six pieces after them carry 0.
            EXPECT_TRUE(m.ram8_is(field_addr(p, OBJ_CONTACT_BITS), k < 4 ? 18 : 0));
            EXPECT_TRUE(m.ram32_is(field_addr(p, OBJ_ROUTINE), 0x0C3100));
            EXPECT_TRUE(m.ram8_is(field_addr(p, OBJ_KIND), 15));
            EXPECT_TRUE(m.ram16_is(p + 40, 1));
            EXPECT_TRUE(m.ram16_is(p + 42, 0));
            // The record just checked is what the next one must follow. After the loop this is
            // record 32, the last piece, which the head has to name.
            parent = p;
        }
        const uint32_t head = shot(31);
        EXPECT_TRUE(m.ram32_is(field_addr(head, PFX_FOLLOWS), parent));
        EXPECT_TRUE(m.ram16_is(field_addr(head, SPR_SPRITE), 0x443));
        EXPECT_TRUE(m.ram16_is(field_addr(head, OBJ_HITBOX), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(head, OBJ_KIND), 0));
        EXPECT_TRUE(m.ram32_is(field_addr(head, OBJ_ROUTINE), 0x0C3200));
        EXPECT_TRUE(m.ram8_is(field_addr(head, SPR_FLAGS), right ? 0x8C : 0x8E));
        EXPECT_TRUE(m.ram32_is(field_addr(head, SPR_X), 0x00640000));
        // The record below the head is still free, so the chain ends after twelve records.
        EXPECT_TRUE(m.ram8_is(shot(30), 0));
        // The twelve records lie side by side, so one range starting at the lowest, the head's,
        // covers them. The stack allowance is 512 bytes rather than 64 because the pieces and the
        // head are made through nested method calls.
        EXPECT_TRUE(m.changed_only({{shot(31), 12 * OBJECT_SIZE},
                                    {0x40EA74, 1},
                                    {GM_ROUND_PLAYER_BITS, 1},
                                    {PFX_CHAIN_ID_COUNTER, 1},
                                    {GM_LAST_SOUND, 2},
                                    {m.entry.a[7] - 512, 512}}));
    }
}

// Records 42 to 39 are free. Seven of the ten pieces and the head fail, and none of these failures
// changes the links already made. The carry ends up set because the head's allocation is the last
// one tried. The round bit of owner 0 is set all the same, so a shortened chain uses up the
// player's turn too.
TEST(PlorbChain, FailedAllocationsLinkToTheLastRecordMade) {
    Machine m;
    plorb(m, true);
    method_table(m);
    shot_pool_with_free(m, 4); // the base and three pieces; the head finds nothing
    ASSERT_EQ(m.call(Zq_0B168C, 0x0B168C, method_args(0x0007, 0)), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.cc("C"));
    EXPECT_TRUE(m.ram32_is(field_addr(shot(41), PFX_FOLLOWS), shot(42)));
    EXPECT_TRUE(m.ram32_is(field_addr(shot(40), PFX_FOLLOWS), shot(41)));
    EXPECT_TRUE(m.ram32_is(field_addr(shot(39), PFX_FOLLOWS), shot(40)));
    EXPECT_TRUE(m.ram8_is(shot(38), 0x80)); // untouched: it was live already
    EXPECT_TRUE(m.ram8_is(GM_ROUND_PLAYER_BITS, 0x01));
}

// Owner 1's bit is already set, so the method leaves before it takes a record or asks for a sound.
// Only the use counter, which comes first, still moves. The carry set beforehand must survive,
// since no allocation runs that could change it.
TEST(PlorbChain, OncePerPlayerAndRound) {
    Machine m;
    distinct_registers(m);
    plorb(m, true);
    method_table(m);
    m.ram8(GM_GAME_MODE, 2);
    m.ram8(GM_ROUND_PLAYER_BITS, 0x02);
    m.regs.sr |= CC_C;
    ASSERT_EQ(m.call(Zq_0B168C, 0x0B168C, method_args(0x0007, 1)), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(kept_except(m, {}));
    EXPECT_TRUE(m.cc("C"));
    EXPECT_TRUE(m.changed_only({{0x40EA74, 1}, {m.entry.a[7] - 64, 64}}));
}

TEST(PlorbChain, Bails) {
    {
        SCOPED_TRACE("the piece row names another routine");
        Machine m;
        plorb(m, true);
        method_table(m);
        // Offset 4 of a row is the routine address. The native code supports just the known piece
        // routine in row 15 and returns -1 for another one instead of carrying on with it.
        m.rom32(0x0426DE + 8 * 15 + 4, 0x0B1000);
        EXPECT_EQ(m.call(Zq_0B168C, 0x0B168C, method_args(0x0007, 0)), -1);
    }
    {
        SCOPED_TRACE("the head row names the pieces: endless nesting");
        Machine m;
        plorb(m, true);
        method_table(m);
        // If row 16 led back to the pieces, each set of pieces would end by starting another set
        // and the nesting would not stop. The call must give up with -1 instead.
        m.rom32(0x0426DE + 8 * 16 + 4, PIECES_BODY);
        EXPECT_EQ(m.call(Zq_0B168C, 0x0B168C, method_args(0x0007, 0)), -1);
    }
    {
        SCOPED_TRACE("the sound request bails");
        Machine m;
        plorb(m, true);
        method_table(m);
        sound_request_bails(m, 113);
        EXPECT_EQ(m.call(Zq_0B168C, 0x0B168C, method_args(0x0007, 0)), -1);
    }
}

// ---- The homing shot -------------------------------------------------------------------------------

void target(Machine& m, uint32_t i, uint32_t behaviour) {
    // A live enemy with a behaviour number; 0 there means it cannot be chosen as a target yet.
    Record(m, gm_actor(i)).b(SPR_FLAGS, 0x84).w(ACT_BEHAVIOUR_NUMBER, behaviour);
}

// Enemies are tried in index order until one qualifies. Enemy 0 has no behaviour, enemy 1 has used
// up its five shots and enemy 2 is not live, so enemy 3 is taken; enemy 4 would qualify too but
// comes later. The new shot stores both the address and the index of its target.
TEST(HomingShot, LocksOntoTheFirstEnemyItsOwnerMayStillShootAt) {
    struct Case {
        const char* name;
        bool right;
        uint32_t owner;
    };
    const Case cases[] = {{"owner 0 facing right", true, 0}, {"owner 1 facing left", false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        plorb(m, c.right);
        m.ram32(GM_XORSHIFT_STATE, 0x12345678);
        // At 15 the counter wraps to 0, and the sprite then expected is the word at 0x0B239A.
        m.ram16(PFX_HOMING_SPRITE_COUNTER, 15);
        m.rom16(0x0B239A, 0x0777);
        m.rom_words(0x0B23BA, {120, 121});
        // Each owner has 16 counters of one byte, indexed by the enemy's number and not by its
        // behaviour: the 5 at counters + 1 blocks enemy 1, whose behaviour is 3, and the shot at
        // enemy 3 raises counters + 3 from 0 to 1.
        const uint32_t counters = GM_HOMING_COUNTER_TABLE + 16 * c.owner;
        target(m, 0, 0); // no behaviour yet
        target(m, 1, 3); // five shots already
        m.ram8(counters + 1, 5);
        m.ram8(gm_actor(2), 0); // not live
        target(m, 3, 1);        // the target
        target(m, 4, 1);
        ASSERT_EQ(m.call(Zq_0B2276, 0x0B2276, method_args(0x000C, c.owner)), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, A0, A3}));
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.cc("c"));
        const uint32_t o = shot(42);
        EXPECT_TRUE(m.ram32_is(field_addr(o, PFX_HOMING_TARGET), gm_actor(3)));
        EXPECT_TRUE(m.ram16_is(field_addr(o, PFX_TARGET_INDEX), 3));
        EXPECT_TRUE(m.ram8_is(counters + 3, 1));
        EXPECT_TRUE(m.ram8_is(field_addr(o, OBJ_CONTACT_BITS), 56));
        EXPECT_TRUE(m.ram8_is(field_addr(o, OBJ_OWNER), c.owner));
        EXPECT_TRUE(m.ram8_is(field_addr(o, OBJ_KIND), 0x0C));
        EXPECT_TRUE(m.ram16_is(field_addr(o, SPR_SPRITE), 0x0777));
        EXPECT_TRUE(m.ram16_is(PFX_HOMING_SPRITE_COUNTER, 0));
        EXPECT_TRUE(m.ram8_is(field_addr(o, SPR_FACING), c.right ? 0x40 : 0x41));
        EXPECT_TRUE(m.ram32_is(field_addr(o, SPR_X), 0x00648000));
        // 0x44 is 68: the shot starts 8 pixels below the plorb's 60.25, with the fraction and the
        // x position kept.
        EXPECT_TRUE(m.ram32_is(field_addr(o, SPR_Y), 0x00444000));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 120 + c.owner));
        EXPECT_TRUE(m.ram16_is(field_addr(o, OBJ_HITBOX), 0x1212));
        EXPECT_TRUE(m.ram16_is(field_addr(o, SPR_DEPTH), 0xFE00));
    }
}

// Enemy 0 has no behaviour and enemy 5 is at its limit of five, so the search fails after the
// record was already taken. The record is given back by clearing its first long, contact bits and
// state word. The sound and the step of the sprite counter stand, and the carry is clear because
// the allocation itself succeeded.
TEST(HomingShot, WithoutATargetTheShotIsDroppedAfterItsSound) {
    Machine m;
    plorb(m, true);
    m.rom_words(0x0B23BA, {120, 121});
    target(m, 0, 0);
    target(m, 5, 2);
    m.ram8(GM_HOMING_COUNTER_TABLE + 5, 5);
    ASSERT_EQ(m.call(Zq_0B2276, 0x0B2276, method_args(0x000C, 0)), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.cc("c"));
    EXPECT_TRUE(m.ram32_is(shot(42), 0));
    EXPECT_TRUE(m.ram8_is(field_addr(shot(42), OBJ_CONTACT_BITS), 0));
    EXPECT_TRUE(m.ram16_is(field_addr(shot(42), PFX_STATE_WORD), 0));
    EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 120));
    EXPECT_TRUE(m.ram16_is(PFX_HOMING_SPRITE_COUNTER, 1));
    EXPECT_TRUE(m.ram8_is(GM_HOMING_COUNTER_TABLE + 5, 5));
}

TEST(HomingShot, TheSoundRequestBails) {
    Machine m;
    plorb(m, true);
    m.rom_words(0x0B23BA, {120, 121});
    sound_request_bails(m, 120);
    EXPECT_EQ(m.call(Zq_0B2276, 0x0B2276, method_args(0x000C, 0)), -1);
}

// ---- Object steps ----------------------------------------------------------------------------------

constexpr uint32_t OBJ = 0x401F48 + 10 * OBJECT_SIZE;

// Prepares a live object for a per-frame step. These routines take the object in A6 and no stack
// arguments. The contact bits start at 9, a nonzero value with one bit in each of the two groups
// that the hit masks clear, so each kind of clearing can be told apart.
Machine& with_object(Machine& m, uint32_t x, uint32_t y, uint8_t facing) {
    Record(m, OBJ)
        .b(SPR_FLAGS, 0x8C)
        .b(SPR_FACING, facing)
        .w(SPR_X_INT, x)
        .w(SPR_Y_INT, y)
        .b(OBJ_CONTACT_BITS, 9);
    m.regs.a[6] = OBJ;
    return m;
}

TEST(WalkingObjectStep, EndsWithoutTheAnimationStep) {
    // The paths that end before the animation step; the others bail there until it is recompiled.
    struct Case {
        const char* name;
        uint32_t x, area, prev;
        int16_t pause;
        uint8_t uses, last_hit;
        bool removed, class_cleared;
        uint32_t x_after;
    };
    const Case cases[] = {
        // Moving (pause word negative) at 2.0 a frame: x 335 -> 337 leaves the screen.
        {"walks off the right edge", 335, 3, 0, -1, 0, 0, true, true, 337},
        // The pause ends: one step, then on the special stage the last use is gone.
        {"special stage, no use left", 100, 16, 0, 0, 0, 0, true, false, 102},
        // The pause ends off the special stage after a hard hit.
        {"hard hit ends it", 100, 3, 0, 0, 1, 0x10, true, false, 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        with_object(m, c.x, 100, 0x40);
        // PFX_MOTION_C is the speed in 16.16, here 2.0 pixels a frame. PFX_MOTION_A is the pause
        // word: negative while the object moves, otherwise the frames left to wait. PFX_MOTION_B
        // holds the last hit, which is looked at when the pause ends.
        Record(m, OBJ)
            .l(PFX_MOTION_C, 0x20000)
            .w(PFX_MOTION_A, static_cast<uint16_t>(c.pause))
            .b(PFX_USES, c.uses)
            .b(PFX_MOTION_B, c.last_hit);
        m.ram16(GM_STAGE_AREA, c.area);
        m.ram16(GM_STAGE_NUMBER_PREV, c.prev);
        ASSERT_EQ(m.call(Zq_0B0EA4, 0x0B0EA4), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(OBJ, 0));
        EXPECT_TRUE(m.ram16_is(field_addr(OBJ, SPR_X_INT), c.x_after));
        // Only leaving the screen clears the contact bits. The two endings after a pause remove
        // the object through its first long and leave the 9 in place.
        EXPECT_TRUE(m.ram8_is(field_addr(OBJ, OBJ_CONTACT_BITS), c.class_cleared ? 0 : 9));
        // On the special stage a word is loaded into D0 after the speed, and a word move on the
        // 68000 replaces just the low half, so the upper half still holds the 2 of 0x20000. As
        // prev is 0 in these cases, the result is 0x20000 either way.
        EXPECT_TRUE(m.reg(D0, c.area == 16 ? (0x20000u & 0xFFFF0000u) | c.prev : 0x20000u));
    }
}

// The three hit bytes share bit 2 and differ in bits 3 and 4: bit 4 alone, bit 3 alone, then both.
// A hit switches the object to a pause script and sets the pause to 24 frames, yet it still moves
// its 1.0 pixel in this frame, from 100 to 101.
TEST(WalkingObjectStep, HitsCountAndPauseThenTheAnimationStep) {
    for (uint8_t facing : {uint8_t(0x14), uint8_t(0x0C), uint8_t(0x1C)}) {
        SCOPED_TRACE(facing);
        Machine m;
        with_object(m, 100, 100, facing);
        first_frame(m, 0x0B29C4, 0x0201);
        first_frame(m, 0x0B29B6, 0x0202);
        m.ram8(GM_GAME_MODE, 2);
        m.ram8(GM_DEMO_SOUND_OFF, 0xFF); // a game: the sound still plays
        m.ram8(PFX_COUNTER_PAUSE_HIT, 255);
        Record(m, OBJ).l(PFX_MOTION_C, 0x10000).w(PFX_MOTION_A, 0xFFFF);
        ASSERT_EQ(m.call(Zq_0B0EA4, 0x0B0EA4), 0);
        EXPECT_TRUE(m.returned());
        // The hit is counted in a game, but the counter is at its maximum and stays there; A0 is
        // still left pointing at it.
        EXPECT_TRUE(m.ram8_is(PFX_COUNTER_PAUSE_HIT, 255));
        EXPECT_TRUE(m.reg(A0, PFX_COUNTER_PAUSE_HIT));
        // Bit 4 wins over bit 3.
        const bool hard = facing & 0x10;
        EXPECT_TRUE(m.ram32_is(field_addr(OBJ, OBJ_SCRIPT), hard ? 0x0B29C4 : 0x0B29B6));
        // The hard hit clears bits 3 to 5, so 9 becomes 1; the other clears bits 0 to 2, so 9
        // becomes 8.
        EXPECT_TRUE(m.ram8_is(field_addr(OBJ, OBJ_CONTACT_BITS), hard ? (9 & 0xC7) : (9 & 0xF8)));
        EXPECT_TRUE(m.ram16_is(field_addr(OBJ, PFX_MOTION_A), 24));
        EXPECT_TRUE(m.ram16_is(field_addr(OBJ, SPR_X_INT), 101));
        EXPECT_TRUE(m.ram8_is(field_addr(OBJ, PFX_MOTION_B), facing));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, hard ? 122 : 0));
        // The pause script's first frame is on.
        EXPECT_TRUE(m.ram16_is(field_addr(OBJ, SPR_SPRITE), hard ? 0x0201 : 0x0202));
        EXPECT_TRUE(m.ram16_is(field_addr(OBJ, OBJ_FRAME_INDEX), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(OBJ, OBJ_FRAME_DELAY), 5));
        // Traces of the call to the animation step: the object pushed as its argument and, below
        // it, the return address 0x0B107C. The native code must leave the same stack contents as
        // the original routine.
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 4, OBJ));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x0B107C));
    }
}

TEST(WalkingObjectStep, TheSoundRequestBails) {
    Machine m;
    with_object(m, 100, 100, 0x10);
    sound_request_bails(m, 122);
    EXPECT_EQ(m.call(Zq_0B0EA4, 0x0B0EA4), -1);
    EXPECT_TRUE(m.ram8_is(field_addr(OBJ, OBJ_CONTACT_BITS), 9)); // the sound comes first
}

TEST(FallingObjectStep, VanishesOrFallsOffTheScreen) {
    struct Case {
        const char* name;
        uint8_t facing, status, state;
        uint32_t y, y_after;
    };
    // Status bit 7 says that the animation has ended. A hit, facing bit 4, is remembered as state
    // bit 3 and takes effect at that end, whether it came in this frame or an earlier one; the bit
    // is cleared again on removal, hence the 0xF7 below. The third case is already falling: 239 +
    // 2 = 241 is past the last permitted row, 240.
    const Case cases[] = {
        {"hit during the animation: gone at its end", 0x10, 0x80, 0x00, 100, 100},
        {"hit pending from before", 0x00, 0x80, 0x08, 100, 100},
        {"falls past the bottom", 0x00, 0x00, 0x03, 239, 241},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        with_object(m, 100, c.y, c.facing);
        Record(m, OBJ).b(SPR_STATUS, c.status).b(PFX_STATE, c.state).l(PFX_MOTION_C, 0x20000);
        ASSERT_EQ(m.call(Zq_0B0FB2, 0x0B0FB2), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(OBJ, 0));
        EXPECT_TRUE(m.ram8_is(field_addr(OBJ, OBJ_CONTACT_BITS), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(OBJ, SPR_Y_INT), c.y_after));
        EXPECT_TRUE(m.ram8_is(field_addr(OBJ, PFX_STATE), c.state & 0xF7));
        EXPECT_TRUE(m.changed_only({{OBJ, 4},
                                    {field_addr(OBJ, SPR_Y), 4},
                                    {field_addr(OBJ, OBJ_CONTACT_BITS), 1},
                                    {field_addr(OBJ, PFX_STATE), 1},
                                    {GM_LAST_SOUND, 2},
                                    {m.entry.a[7] - 64, 64}}));
    }
}

TEST(FallingObjectStep, AtTheEndOfItsAnimationItStartsToFall) {
    Machine m;
    with_object(m, 100, 100, 0x04);
    Record(m, OBJ).b(SPR_STATUS, 0x80).l(PFX_MOTION_C, 0x20000);
    m.ram8(GM_GAME_MODE, 2);
    // Falling from now on, with the animation step skipped: the step ends after the fall.
    ASSERT_EQ(m.call(Zq_0B0FB2, 0x0B0FB2), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram8_is(field_addr(OBJ, PFX_STATE), 3));
    EXPECT_TRUE(m.ram16_is(field_addr(OBJ, SPR_Y_INT), 102));
    EXPECT_TRUE(m.ram8_is(PFX_COUNTER_FALL_HIT, 1));
    EXPECT_TRUE(m.reg(A0, PFX_COUNTER_FALL_HIT));
    EXPECT_TRUE(m.reg(D0, 0x20000));
}

TEST(FallingObjectStep, ScreenEdges) {
    // The screen test of both steps: 336 stays, 337 leaves; -16 stays, -17 leaves (unsigned).
    struct Case {
        uint32_t x, y;
        bool leaves;
    };
    // The four x cases fit one unsigned comparison of x + 16 with 352: 336 gives 352 and stays,
    // 337 gives 353 and leaves, 0xFFF0 wraps to 0 and stays, 0xFFEF gives 0xFFFF and leaves. The
    // speed is 0, so the position tested is exactly the one set up.
    const Case cases[] = {{336, 100, false},   {337, 100, true},  {0xFFF0, 100, false},
                          {0xFFEF, 100, true}, {100, 240, false}, {100, 241, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        Machine m;
        with_object(m, c.x, c.y, 0);
        Record(m, OBJ).b(PFX_STATE, 0x03).l(PFX_MOTION_C, 0);
        ASSERT_EQ(m.call(Zq_0B0FB2, 0x0B0FB2), 0);
        EXPECT_TRUE(m.ram32_is(OBJ, c.leaves ? 0 : 0x8C000000));
    }
}

TEST(StageAnimationObject, ScriptOfTheAreaOrTheRecordBack) {
    for (uint32_t area : {0u, 5u}) {
        SCOPED_TRACE(area);
        Machine m;
        distinct_registers(m);
        m.ram16(GM_STAGE_AREA, area);
        // The table is indexed by the area minus 1 in its low five bits: area 5 gives entry 4, and
        // area 0 gives -1, whose low five bits are 31. A zero entry means the area has no script.
        m.rom32(0x0B261E + 4 * 4, 0x0C4000); // area 5 has one; area 0 takes entry 31, which is 0
        m.rom32(0x0B261E + 4 * 31, 0);
        first_frame(m, 0x0C4000, 0x0333);
        ASSERT_EQ(m.call(Zq_0B259E, 0x0B259E, method_args(0x0011, 0)), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, A0, A3}));
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.cc("c"));
        EXPECT_TRUE(m.changed_only({{shot(42), OBJECT_SIZE}, {m.entry.a[7] - 64, 64}}));
        const uint32_t o = shot(42);
        if (area == 0) {
            // The record was taken first and then given back, so it may have changed beyond its
            // first long. The carry is clear in both cases and does not tell the caller whether an
            // object exists.
            EXPECT_TRUE(m.ram32_is(o, 0));
            continue;
        }
        EXPECT_TRUE(m.ram8_is(field_addr(o, SPR_FLAGS), 0x8C));
        EXPECT_TRUE(m.ram8_is(field_addr(o, SPR_STATUS), 0x40));
        EXPECT_TRUE(m.ram32_is(field_addr(o, OBJ_SCRIPT), 0x0C4000));
        EXPECT_TRUE(m.ram16_is(field_addr(o, SPR_SPRITE), 0x0333)); // the animation step ran
        EXPECT_TRUE(m.ram16_is(field_addr(o, OBJ_FRAME_INDEX), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(o, OBJ_FRAME_DELAY), 5));
        EXPECT_TRUE(m.ram16_is(field_addr(o, OBJ_HITBOX), 0));
        EXPECT_TRUE(m.ram32_is(field_addr(o, OBJ_ROUTINE), DATA));
        EXPECT_TRUE(m.ram8_is(field_addr(o, OBJ_KIND), 0x11));
        EXPECT_TRUE(m.ram8_is(field_addr(o, OBJ_CONTACT_BITS), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(o, PFX_STATE), 0));
        // The object starts at (160, -16); -16 is 0xFFF0 in the integer half of y. From there the
        // step below brings it down 2 pixels a frame.
        EXPECT_TRUE(m.ram32_is(field_addr(o, SPR_X), 0x00A00000));
        EXPECT_TRUE(m.ram32_is(field_addr(o, SPR_Y), 0xFFF00000));
        EXPECT_TRUE(m.ram8_is(field_addr(o, PFX_MOTION_C), 60));
        EXPECT_TRUE(m.ram16_is(field_addr(o, SPR_DEPTH), 0xFE00));
    }
    // With no free record the method sets the carry and leaves only stack traces; unlike the
    // special-plorb objects above it has no use counter to raise.
    Machine full;
    shot_pool_with_free(full, 0);
    ASSERT_EQ(full.call(Zq_0B259E, 0x0B259E, method_args(0x0011, 0)), 0);
    EXPECT_TRUE(full.cc("C"));
    EXPECT_TRUE(full.changed_only({{full.entry.a[7] - 64, 64}}));
}

TEST(StageAnimationObject, TheStepRunsTheAnimationThenDescends) {
    struct Case {
        const char* name;
        uint32_t y, pause, facing;
        uint32_t y_after, pause_after, first_long;
    };
    // The object descends 2 pixels a frame until y 100 and waits there while the pause byte counts
    // down. At 0 the byte goes on to 0xFF and the descent resumes in the same frame, 100 to 102.
    // Facing bit 5 asks for removal, which comes after the movement, so y still becomes 52.
    const Case cases[] = {
        {"above the pause line: two pixels down", 50, 60, 0, 52, 60, 0x8C000000},
        {"at y 100: it stands", 100, 60, 0, 100, 59, 0x8C000000},
        {"the pause is over: on down", 100, 0, 0, 102, 0xFF, 0x8C000000},
        {"told to go: removed after the step", 50, 60, 0x20, 52, 60, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        with_object(m, 160, c.y, static_cast<uint8_t>(c.facing));
        // The frame index starts at 0xFFFF, which is -1, so that the first animation step advances
        // it to frame 0 and puts the sprite 0x0333 on.
        Record(m, OBJ).l(OBJ_SCRIPT, 0x0C4000).w(OBJ_FRAME_INDEX, 0xFFFF).b(PFX_PAUSE_FRAMES, c.pause);
        first_frame(m, 0x0C4000, 0x0333);
        distinct_registers(m);
        // distinct_registers has just overwritten the A6 that with_object set, so the object
        // address must be put back before the call.
        m.regs.a[6] = OBJ;
        ASSERT_EQ(m.call(Zq_0B26A8, 0x0B26A8), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(kept_except(m, {}));
        EXPECT_TRUE(m.ram16_is(field_addr(OBJ, SPR_SPRITE), 0x0333));
        EXPECT_TRUE(m.ram16_is(field_addr(OBJ, SPR_Y_INT), c.y_after));
        // PFX_MOTION_C and the PFX_PAUSE_FRAMES written above name the same byte of the record;
        // the first case shows it, where 60 is stored under one name and read back unchanged under
        // the other.
        EXPECT_TRUE(m.ram8_is(field_addr(OBJ, PFX_MOTION_C), c.pause_after));
        EXPECT_TRUE(m.ram32_is(OBJ, c.first_long));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 8, 0x0B26B0));
        EXPECT_TRUE(m.changed_only({{OBJ, OBJECT_SIZE}, {m.entry.a[7] - 64, 64}}));
    }
}

} // namespace
