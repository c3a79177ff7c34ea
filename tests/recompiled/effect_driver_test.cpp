// The effect driver and the set pieces of a stage: the walk of the effect pool with each kind's
// routine, its endings, and the set-piece spawns of each kind of stage area.
#include "items_fixture.h"
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"

#include <vector>

using namespace items_fix;

namespace {

constexpr uint32_t ZOOM_VARS = 0x40ED58; // what the zoom set-up at the end of the driver writes
constexpr uint32_t ZOOM_VARS_BYTES = 0x12;
constexpr uint32_t LINE_RAM_ZOOM = 0x628000;
constexpr uint32_t LINE_RAM_ZOOM_BYTES = 0x3000;

uint32_t record(uint32_t i) {
    return GM_EFFECT_POOL + OBJECT_SIZE * i;
}

// A live effect of a kind, at a position whose copy the driver makes.
void effect(Machine& m, uint32_t i, uint32_t kind, uint32_t x, uint32_t y) {
    Record(m, record(i)).b(SPR_FLAGS, 0x80).l(SPR_X, x).l(SPR_Y, y).b(OBJ_EFFECT_KIND, kind);
}

TEST(EffectDriver, WalksThePoolAndRunsEachKind) {
    Machine m;
    distinct_registers(m);
    m.ram16(GM_STAGE_NUMBER, 3);
    m.ram16(GM_STAGE_NUMBER_PREV, 3);
    // Record 0: kind 47 whose timer runs out; record 5: kind 48 moving left; record 9: kind 5 with
    // time left; record 71: kind 14 whose animation has ended; record 20: not live, of an unknown kind.
    effect(m, 0, 47, 0x00500001, 0x00600002);
    effect(m, 5, 48, 0x00100000, 0x00200000);
    effect(m, 9, 5, 0x00300000, 0x00400000);
    m.ram16(field_addr(record(9), OBJ_EFFECT_TIMER), 3);
    effect(m, 71, 14, 0x00700000, 0x00800000);
    m.ram8(field_addr(record(71), SPR_STATUS), SPR_STATUS_SCRIPT_END);
    Record(m, record(20)).b(SPR_FLAGS, 0x08).b(OBJ_EFFECT_KIND, 99).l(SPR_X, 0x12345678);

    ASSERT_EQ(m.call(Zq_0AB9D8, 0x0AB9D8), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.reg(A4, GM_SPECIAL_POOL));
    EXPECT_TRUE(m.reg(D7, 0xD0D0FFFF));
    EXPECT_TRUE(m.ram32_is(field_addr(record(0), OBJ_POS2_X), 0x00500001));
    EXPECT_TRUE(m.ram32_is(field_addr(record(0), OBJ_POS2_Y), 0x00600002));
    EXPECT_TRUE(m.ram8_is(field_addr(record(0), OBJ_EFFECT_KIND), 48));
    EXPECT_TRUE(m.ram16_is(field_addr(record(0), OBJ_EFFECT_TIMER), 0xFFFF));
    EXPECT_TRUE(m.ram16_is(field_addr(record(5), SPR_X_INT), 0x000E));
    EXPECT_TRUE(m.ram16_is(field_addr(record(9), OBJ_EFFECT_TIMER), 2));
    EXPECT_TRUE(m.ram32_is(field_addr(record(9), OBJ_POS2_Y), 0x00400000));
    EXPECT_TRUE(m.ram32_is(record(71), 0)); // freed
    EXPECT_TRUE(m.ram32_is(field_addr(record(20), OBJ_POS2_X), 0));
    EXPECT_TRUE(m.changed_only({stack(m),
                                {record(0), OBJECT_SIZE},
                                {record(5), OBJECT_SIZE},
                                {record(9), OBJECT_SIZE},
                                {record(71), OBJECT_SIZE},
                                {ZOOM_VARS, ZOOM_VARS_BYTES},
                                {LINE_RAM_ZOOM, LINE_RAM_ZOOM_BYTES}}));
}

TEST(EffectDriver, AnEmptyPoolStillEndsPastIt) {
    Machine m;
    distinct_registers(m);
    ASSERT_EQ(m.call(Zq_0AB9D8, 0x0AB9D8), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.reg(A4, GM_SPECIAL_POOL));
    EXPECT_TRUE(m.reg(D7, 0xD0D0FFFF));
    EXPECT_TRUE(kept_except(m, {D0, D1, D2, D3, D7, A4})); // D0-D3 are the zoom set-up's
    EXPECT_TRUE(
        m.changed_only({stack(m), {ZOOM_VARS, ZOOM_VARS_BYTES}, {LINE_RAM_ZOOM, LINE_RAM_ZOOM_BYTES}}));
    EXPECT_TRUE(m.port_writes().empty());
}

// Kind 5's endings are left to the interpreter, its animation runs; a new stage runs the timed
// spawns, here the timed item on its bonus cell.
TEST(EffectDriver, KindFiveAndTheNewStageTiming) {
    constexpr uint32_t SCRIPT = 0x0A5000, CELLS = 0x0A6000;
    constexpr uint32_t BONUS_ITEM_CLOCK = 0x4081A4, BONUS_CELLS = 0x40EA48, BONUS_ITEM_CODE = 0x40ECA8;
    struct Case {
        const char* name;
        uint32_t kind, timer, eflags, stage, stage_prev;
        int32_t result;
        bool animated, spawned;
    };
    const Case cases[] = {
        {"kind 5 whose timer has run out", 5, 0, 0, 1, 1, -1, false, false},
        {"kind 5 collected", 5, 4, ITEMS_FLAG_COLLECTED, 1, 1, -1, false, false},
        {"kind 5 animating", 5, 4, ITEMS_FLAG_ANIMATE, 1, 1, 0, true, false},
        {"a kind it does not run", 6, 4, 0, 1, 1, -1, false, false},
        {"a new stage spawns the timed item", 5, 4, 0, 2, 1, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        effect(m, 3, c.kind, 0, 0);
        Record(m, record(3))
            .w(OBJ_EFFECT_TIMER, c.timer)
            .b(OBJ_EFFECT_FLAGS, c.eflags)
            .l(OBJ_SCRIPT, SCRIPT)
            .w(OBJ_FRAME_INDEX, 0xFFFF);
        m.rom_words(SCRIPT, {0x0123, 7, 0});
        m.ram16(GM_STAGE_NUMBER, c.stage);
        m.ram16(GM_STAGE_NUMBER_PREV, c.stage_prev);
        m.ram32(BONUS_ITEM_CLOCK, 120);
        m.ram32(BONUS_CELLS, CELLS);
        m.rom_bytes(CELLS, {5, 7});
        m.ram16(BONUS_ITEM_CODE, 0x55);
        ASSERT_EQ(m.call(Zq_0AB9D8, 0x0AB9D8), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(A4, GM_SPECIAL_POOL));
        EXPECT_TRUE(m.reg(D7, 0xD0D0FFFF));
        EXPECT_TRUE(m.ram16_is(field_addr(record(3), OBJ_EFFECT_TIMER), c.timer - 1));
        EXPECT_TRUE(m.ram16_is(field_addr(record(3), SPR_SPRITE), c.animated ? 0x0123 : 0));
        EXPECT_TRUE(m.ram16_is(field_addr(record(3), OBJ_FRAME_INDEX), c.animated ? 0 : 0xFFFF));
        EXPECT_TRUE(m.ram16_is(field_addr(record(3), OBJ_FRAME_DELAY), c.animated ? 7 : 0));
        std::vector<ram_range_t> changed = {stack(m),
                                            {record(3), OBJECT_SIZE},
                                            {ZOOM_VARS, ZOOM_VARS_BYTES},
                                            {LINE_RAM_ZOOM, LINE_RAM_ZOOM_BYTES}};
        if (c.spawned) {
            // The first free record of the pool, at the cell's 8-pixel position.
            EXPECT_TRUE(m.ram16_is(field_addr(record(0), OBJ_EFFECT_CODE), 0x55));
            EXPECT_TRUE(m.ram16_is(field_addr(record(0), SPR_X_INT), 40));
            EXPECT_TRUE(m.ram16_is(field_addr(record(0), SPR_Y_INT), 56));
            EXPECT_TRUE(m.ram8_is(field_addr(record(0), SPR_FLAGS), 0x88));
            changed.push_back({record(0), OBJECT_SIZE});
            changed.push_back({GM_EFFECT_COUNTER, 2});
        } else {
            EXPECT_TRUE(m.ram8_is(field_addr(record(0), SPR_FLAGS), 0));
        }
        EXPECT_TRUE(m.changed_only(changed));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

// ---- Set pieces ------------------------------------------------------------------------------------

void set_piece_tables(Machine& m) {
    m.rom_words(0x0B034A, {40, 80, 120, 160}); // area 1 posts: x
    m.rom_words(0x0B0352, {10, 20, 30, 40});   //              y
    m.rom_words(0x0B02C0 + 4 * 2, {200, 100}); // area 13 gate
    // Area 3: pass 1 at (64, 90), pass 0 at (256, 90).
    m.rom_words(0x0AFD98 + 16 * 2, {256, 90, 64, 90});
    m.rom_words(0x0B0224, {0xFFF0, 16});             // stand offsets by pass
    m.rom_words(0x0B0270 + 2 * (2 * 3 - 2), {1, 2}); // face choices of area 3, passes 0 and 1
    m.rom_words(0x0B022C + 4 * 1, {0x1111, 0x1112});
    m.rom_words(0x0B022C + 4 * 2, {0x2221, 0x2222});
    m.rom_words(0x0B0214, {3, 5});             // first face x offsets by pass
    m.rom_words(0x0B021C, {7, 9});             // second face x offsets by pass
    m.rom_words(0x0B0210, {0x0120, 0x0121});   // face colours by pass
    m.rom_longs(0x0B00CA + 4 * 1, {0x0C0000}); // face palettes by choice
    m.rom_longs(0x0B00CA + 4 * 2, {0x0C1000});
}

constexpr uint32_t SAVED_REGS_BYTES = 28;

TEST(SetPieces, AreaOnePostsSignAndBase) {
    Machine m;
    distinct_registers(m);
    set_piece_tables(m);
    m.ram16(GM_STAGE_AREA, 1);
    m.ram8(GM_ITEMS_OFF_FLAG, 1);
    ASSERT_EQ(m.call(Zq_0AFED8, 0x0AFED8), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, A1, A2}));
    EXPECT_TRUE(kept_except(m, {A3}));
    EXPECT_TRUE(m.reg(A3, record(4)));
    EXPECT_TRUE(m.ram8_is(GM_ITEMS_OFF_FLAG, 0));
    for (uint32_t k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(m.ram16_is(field_addr(record(k), OBJ_EFFECT_CODE), 250));
        EXPECT_TRUE(m.ram16_is(field_addr(record(k), SPR_X_INT), 40 + 40 * k));
        EXPECT_TRUE(m.ram16_is(field_addr(record(k), SPR_Y_INT), 10 + 10 * k));
        EXPECT_TRUE(m.ram8_is(field_addr(record(k), ITEMS_INDEX_BYTE), k));
    }
    EXPECT_TRUE(m.ram16_is(field_addr(record(3), OBJ_EFFECT_CODE), 310));
    EXPECT_TRUE(m.ram16_is(field_addr(record(3), SPR_X_INT), 160));
    EXPECT_TRUE(m.ram16_is(field_addr(record(3), SPR_Y_INT), 48));
    EXPECT_TRUE(m.ram8_is(field_addr(record(3), SPR_COLOUR), 52));
    EXPECT_TRUE(m.ram16_is(field_addr(record(3), OBJ_EFFECT_PARAM), 2));
    EXPECT_TRUE(m.ram16_is(field_addr(record(4), OBJ_EFFECT_CODE), 284));
    EXPECT_TRUE(m.ram16_is(field_addr(record(4), SPR_Y_INT), 72));
    EXPECT_TRUE(m.changed_only(
        {stack(m), {record(0), 5 * OBJECT_SIZE}, {GM_EFFECT_COUNTER, 2}, {GM_ITEMS_OFF_FLAG, 1}}));
}

TEST(SetPieces, AreaOneWithOneFreeRecord) {
    Machine m;
    set_piece_tables(m);
    pool_full_but(m, {7});
    m.ram16(GM_STAGE_AREA, 1);
    ASSERT_EQ(m.call(Zq_0AFED8, 0x0AFED8), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.reg(A3, 0)); // the last spawn failed
    EXPECT_TRUE(m.ram16_is(field_addr(record(7), OBJ_EFFECT_CODE), 250));
    EXPECT_TRUE(m.ram16_is(field_addr(record(7), SPR_X_INT), 40));
    EXPECT_TRUE(m.ram8_is(field_addr(record(7), ITEMS_INDEX_BYTE), 0));
    EXPECT_TRUE(m.changed_only({stack(m), {record(7), OBJECT_SIZE}, {GM_EFFECT_COUNTER, 2}}));
}

TEST(SetPieces, GateAreas) {
    Machine m;
    set_piece_tables(m);
    m.ram16(GM_STAGE_AREA, 13);
    ASSERT_EQ(m.call(Zq_0AFED8, 0x0AFED8), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram16_is(field_addr(record(0), OBJ_EFFECT_CODE), 309));
    EXPECT_TRUE(m.ram16_is(field_addr(record(0), SPR_X_INT), 200));
    EXPECT_TRUE(m.ram16_is(field_addr(record(0), SPR_Y_INT), 100));
    EXPECT_TRUE(m.changed_only({stack(m), {record(0), OBJECT_SIZE}, {GM_EFFECT_COUNTER, 2}}));
}

TEST(SetPieces, StandsWithTheirFacesAndPalettes) {
    // Eight free records: both passes complete, the sign and its base find no record.
    Machine m;
    distinct_registers(m);
    set_piece_tables(m);
    pool_full_but(m, {0, 1, 2, 3, 4, 5, 6, 7});
    m.ram16(GM_STAGE_AREA, 3);
    ASSERT_EQ(m.call(Zq_0AFED8, 0x0AFED8), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, A1, A2}));
    EXPECT_TRUE(kept_except(m, {A3}));
    struct Piece {
        uint32_t rec, code, x, y, extra_off, extra;
    };
    // Pass 1 (records 0-3) at (64, 90) with offset 16, pass 0 (records 4-7) at (256, 90) with -16.
    const Piece pieces[] = {
        {0, 250, 64, 90, ITEMS_INDEX_BYTE.off, 0},      {1, 264, 80, 130, OBJ_EFFECT_PARAM.off, 1},
        {2, 312, 80 + 5, 122, SPR_SPRITE.off, 0x2221},  {3, 312, 80 + 9, 122, SPR_SPRITE.off, 0x2222},
        {4, 250, 256, 90, ITEMS_INDEX_BYTE.off, 1},     {5, 264, 240, 130, OBJ_EFFECT_PARAM.off, 1},
        {6, 312, 240 + 3, 122, SPR_SPRITE.off, 0x1111}, {7, 312, 240 + 7, 122, SPR_SPRITE.off, 0x1112},
    };
    for (const Piece& p : pieces) {
        SCOPED_TRACE(p.rec);
        EXPECT_TRUE(m.ram16_is(field_addr(record(p.rec), OBJ_EFFECT_CODE), p.code));
        EXPECT_TRUE(m.ram16_is(field_addr(record(p.rec), SPR_X_INT), p.x));
        EXPECT_TRUE(m.ram16_is(field_addr(record(p.rec), SPR_Y_INT), p.y));
        if (p.extra_off == ITEMS_INDEX_BYTE.off)
            EXPECT_TRUE(m.ram8_is(record(p.rec) + p.extra_off, p.extra));
        else
            EXPECT_TRUE(m.ram16_is(record(p.rec) + p.extra_off, p.extra));
    }
    // Only the first pass's stand is drawn mirrored.
    EXPECT_TRUE(m.ram8_is(field_addr(record(1), SPR_FLAGS), 0x8A));
    EXPECT_TRUE(m.ram8_is(field_addr(record(5), SPR_FLAGS), 0x88));
    // Faces sit 1927 in front of their stand.
    const uint32_t stand_depth = m.peek16(field_addr(record(1), SPR_DEPTH));
    EXPECT_TRUE(m.ram16_is(field_addr(record(2), SPR_DEPTH), (stand_depth + 1927) & 0xFFFF));
    EXPECT_TRUE(m.ram16_is(field_addr(record(3), SPR_DEPTH), (stand_depth + 1927) & 0xFFFF));
    EXPECT_TRUE(m.ram8_is(field_addr(record(3), SPR_COLOUR), 0x21));
    EXPECT_TRUE(m.ram8_is(field_addr(record(7), SPR_COLOUR), 0x20));
    // The second face's palette of each pass, queued as a deferred copy of 32 colours.
    const uint32_t q0 = GM_DEFERRED_COPY_TABLE, q1 = GM_DEFERRED_COPY_TABLE + DEFERRED_COPY_SIZE;
    EXPECT_TRUE(m.ram32_is(q0 + 8, 0x0C1000));
    EXPECT_TRUE(m.ram32_is(q0 + 12, 0x444000 + 64 * 0x21));
    EXPECT_TRUE(m.ram16_is(q0 + 6, 32));
    EXPECT_TRUE(m.ram32_is(q1 + 8, 0x0C0000));
    EXPECT_TRUE(m.ram32_is(q1 + 12, 0x444000 + 64 * 0x20));
    EXPECT_TRUE(m.changed_only({stack(m, 0x180),
                                {record(0), 8 * OBJECT_SIZE},
                                {GM_EFFECT_COUNTER, 2},
                                {GM_DEFERRED_COPY_TABLE, 2 * DEFERRED_COPY_SIZE}}));
}

// Area 3: two stands with their faces, then the sign with its palette and its palette cycle list,
// then the base. A cycle list that does not fit the free cycle slots is left to the interpreter.
TEST(SetPieces, TheSignPaletteAndItsCycle) {
    constexpr uint32_t CYCLE_LIST = 0x0B0202, CYCLE_COUNT = 0x40A0D4, CYCLE_SLOTS = 0x40A0D6;
    constexpr uint32_t CYCLE_SLOT_SIZE = 16;
    struct Case {
        const char* name;
        uint32_t slots_used;
        int32_t result;
    };
    const Case cases[] = {{"the list's entry takes the next slot", 3, 0},
                          {"the list runs past the last slot", 15, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        distinct_registers(m);
        set_piece_tables(m);
        m.ram16(GM_STAGE_AREA, 3);
        // Two entries: period, length, source long, target long; then the zero period.
        m.rom_words(CYCLE_LIST,
                    {5, 8, 0x000C, 0x2000, 0x0044, 0x6B80, 6, 4, 0x000C, 0x3000, 0x0044, 0x6BA0, 0});
        m.ram16(CYCLE_COUNT, c.slots_used);
        m.ram32(CYCLE_SLOTS + CYCLE_SLOT_SIZE * 4 + 12, 0x12345678); // an old tick and index
        ASSERT_EQ(m.call(Zq_0AFED8, 0x0AFED8), c.result);
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(kept_except(m, {A3}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, A1, A2}));
        // Two stand passes of four records each; the sign is the ninth record, its base the tenth.
        const uint32_t sign = record(8), base = record(9);
        EXPECT_TRUE(m.ram16_is(field_addr(sign, OBJ_EFFECT_CODE), 310));
        EXPECT_TRUE(m.ram8_is(field_addr(sign, SPR_COLOUR), 174));
        EXPECT_TRUE(m.ram16_is(field_addr(sign, OBJ_EFFECT_PARAM), 3));
        EXPECT_TRUE(m.ram16_is(field_addr(base, OBJ_EFFECT_CODE), 284));
        EXPECT_TRUE(m.ram16_is(field_addr(base, SPR_Y_INT), 80));
        EXPECT_TRUE(m.reg(A3, base));
        // The sign's palette after the two face palettes.
        const uint32_t q2 = GM_DEFERRED_COPY_TABLE + 2 * DEFERRED_COPY_SIZE;
        EXPECT_TRUE(m.ram32_is(q2 + 8, 0x0B0182));
        EXPECT_TRUE(m.ram32_is(q2 + 12, 0x446B80));
        EXPECT_TRUE(m.ram16_is(q2 + 6, 32));
        // Both entries appended from the fourth slot on, their tick and index at 0.
        EXPECT_TRUE(m.ram16_is(CYCLE_COUNT, 5));
        const uint32_t s3 = CYCLE_SLOTS + CYCLE_SLOT_SIZE * 3, s4 = s3 + CYCLE_SLOT_SIZE;
        EXPECT_TRUE(m.ram32_is(s3, 0x00050008));
        EXPECT_TRUE(m.ram32_is(s3 + 4, 0x000C2000));
        EXPECT_TRUE(m.ram32_is(s3 + 8, 0x00446B80));
        EXPECT_TRUE(m.ram32_is(s4 + 4, 0x000C3000));
        EXPECT_TRUE(m.ram32_is(s4 + 12, 0));
        EXPECT_TRUE(m.changed_only({stack(m, 0x180),
                                    {record(0), 10 * OBJECT_SIZE},
                                    {GM_EFFECT_COUNTER, 2},
                                    {GM_DEFERRED_COPY_TABLE, 3 * DEFERRED_COPY_SIZE},
                                    {CYCLE_COUNT, 2},
                                    {s3, 2 * CYCLE_SLOT_SIZE}}));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

} // namespace
