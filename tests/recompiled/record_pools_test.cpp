// The collision test, the pool allocator, the block and record-head clears, the effect allocator and
// the plorb state reset: the small routines every object routine leans on. Their results lie in
// stack slots and the carry flag, which only these tables check.
#include "recompiled/game_map.h"
#include "recompiled/mover_walls/gm_record_pools.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace recfix;

namespace {

// A7 is missing because a return and the popping of arguments move it; the tests check it through
// returned() instead.
constexpr int ALL_BUT_A7[] = {D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6};

// Every register but A5 and A7 holds a value of its own, so a clobbered or swapped one shows.
void distinct_registers(Machine& m) {
    // Data registers start with 0xD0D0 and address registers with 0xA0A0, and the low word repeats
    // the register's number: D3 holds 0xD0D03333 and A3 holds 0xA0A03333.
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0D00000u + 0x1111u * static_cast<uint32_t>(i);
    for (int i = 0; i < 7; i++)
        if (i != 5) m.regs.a[i] = 0xA0A00000u + 0x1111u * static_cast<uint32_t>(i);
}

::testing::AssertionResult kept_except(const Machine& m, int changed) {
    // Pass the one register that a routine may change, or -1, which matches no register, when all
    // of them must be kept.
    for (int n : ALL_BUT_A7) {
        if (n == changed) continue;
        ::testing::AssertionResult k = m.kept({n});
        // Hands back the failed check itself, so the first register that was changed is the one
        // reported.
        if (!k) return k;
    }
    return ::testing::AssertionSuccess();
}

// Works byte by byte, so neither the address nor the length has to be even.
void fill(Machine& m, uint32_t address, uint32_t length, uint32_t byte) {
    for (uint32_t i = 0; i < length; i++) m.ram8(address + i, byte);
}

// ---- Collision test --------------------------------------------------------------------------------

constexpr uint32_t REC_A = 0x404948; // a player
constexpr uint32_t REC_B = 0x401948; // a plorb
constexpr uint8_t BOX_A = 1, BOX_B = 2;

// Two hit boxes whose four pairs all differ, so that each choice of pair shows in some row.
void hitboxes(Machine& m) {
    // Each entry is four pairs of signed words, low edge then high edge: x, mirrored x, y, and y
    // with the frame flag. 0xFFF8 is -8, so the first pair of box A reads -8..8.
    m.rom_words(GM_ROM_HITBOX_TABLE + HITBOX_ENTRY_SIZE * BOX_A,
                {0xFFF8, 8, 0xFFFC, 12, 0xFFF0, 0, 0xFFF6, 6});
    m.rom_words(GM_ROM_HITBOX_TABLE + HITBOX_ENTRY_SIZE * BOX_B,
                {0xFFFE, 2, 0xFFFA, 0, 0xFFFC, 4, 0xFFFF, 9});
}

// The low bits of flags choose the pairs: bit 1 takes the mirrored x pair and bit 0 the second y
// pair. So 0x84 uses neither, 0x86 the mirrored x, 0x85 the flagged y and 0x87 both.
void sprite(Machine& m, uint32_t record, uint32_t flags, uint32_t x, uint32_t y, uint32_t box) {
    // Fraction words of all ones: the test reads only the integer words.
    Record(m, record)
        .b(SPR_FLAGS, flags)
        .w(SPR_X_INT, x)
        .w(SPR_X_FRAC, 0xFFFF)
        .w(SPR_Y_INT, y)
        .w(SPR_Y_FRAC, 0xFFFF);
    m.ram8(field_addr(record, OBJ_HITBOX), box);
}

// Edges that meet count as a hit. With A at x 100 its right edge is 108; B at 110 has its left
// edge at 108 and touches, while B at 111 starts at 109 and misses. The mirror rows follow the
// same sum: a mirrored A reaches 112, which is the left edge of B at 114.
TEST(CollisionTest, OverlapOfTwoHitBoxes) {
    struct Side {
        uint32_t flags, x, y;
    };
    struct Case {
        const char* name;
        Side a, b;
        // The word the routine writes into the caller's slot: 1 for a hit, 0 for a miss.
        uint32_t result;
    };
    // Box A: x -8..8 (mirrored -4..12), y -16..0 (frame flag -10..6).
    // Box B: x -2..2 (mirrored -6..0), y -4..4 (frame flag -1..9).
    const Case cases[] = {
        {"same place", {0x84, 100, 100}, {0x84, 100, 100}, 1},
        {"right edges touch", {0x84, 100, 100}, {0x84, 110, 100}, 1},
        {"one pixel apart on the right", {0x84, 100, 100}, {0x84, 111, 100}, 0},
        {"left edges touch", {0x84, 100, 100}, {0x84, 90, 100}, 1},
        {"one pixel apart on the left", {0x84, 100, 100}, {0x84, 89, 100}, 0},
        {"bottom edges touch", {0x84, 100, 100}, {0x84, 100, 104}, 1},
        {"one pixel apart below", {0x84, 100, 100}, {0x84, 100, 105}, 0},
        {"top edges touch", {0x84, 100, 100}, {0x84, 100, 80}, 1},
        {"one pixel apart above", {0x84, 100, 100}, {0x84, 100, 79}, 0},
        {"A mirrored reaches further right", {0x86, 100, 100}, {0x84, 114, 100}, 1},
        {"A not mirrored does not", {0x84, 100, 100}, {0x84, 114, 100}, 0},
        {"B mirrored reaches less far right", {0x84, 100, 100}, {0x86, 91, 100}, 0},
        {"B not mirrored reaches", {0x84, 100, 100}, {0x84, 91, 100}, 1},
        {"A frame flag reaches further down", {0x85, 100, 100}, {0x84, 100, 110}, 1},
        {"A without frame flag does not", {0x84, 100, 100}, {0x84, 100, 110}, 0},
        {"B frame flag reaches further down", {0x84, 100, 100}, {0x85, 100, 75}, 1},
        {"B without frame flag does not", {0x84, 100, 100}, {0x84, 100, 75}, 0},
        {"mirror and frame flag of B only", {0x80, 100, 100}, {0x87, 92, 75}, 1},
        {"B keeps its own x pair beside a mirrored A", {0x86, 100, 100}, {0x84, 94, 100}, 1},
        {"B keeps its own y pair beside a flagged A", {0x85, 100, 100}, {0x84, 100, 110}, 1},
        // Word differences wrap: 0xFFFC and 0x0004 are 8 pixels apart, not 65,528.
        {"x wraps round 0", {0x84, 0xFFFC, 100}, {0x84, 0x0004, 100}, 1},
        {"x wraps round 0x8000", {0x84, 0x7FF8, 100}, {0x84, 0x8000, 100}, 1},
        {"y wraps round 0", {0x84, 100, 0xFFFE}, {0x84, 100, 0x0002}, 1},
        {"far apart", {0x84, 100, 100}, {0x84, 0x4000, 100}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        hitboxes(m);
        sprite(m, REC_A, c.a.flags, c.a.x, c.a.y, BOX_A);
        sprite(m, REC_B, c.b.flags, c.b.x, c.b.y, BOX_B);
        // Comes after the set-up and right before the call, so the patterns are what the routine
        // finds on entry.
        distinct_registers(m);
        // The caller pushes 0; a word of junk there shows that both answers are written.
        ASSERT_EQ(m.call(Zq_016ADE, 0x016ADE, {W(0x5555), L(REC_B), L(REC_A)}), 0);
        EXPECT_TRUE(m.returned());
        // Arguments are listed from the return address upwards, so the result slot, named first,
        // lies at entry A7 + 4, just above the 4-byte return address.
        EXPECT_TRUE(m.ram16_is(m.entry.a[7] + 4, c.result));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, A0, A1, A2, A3}));
        EXPECT_TRUE(kept_except(m, -1));
        // Eight saved registers take 32 bytes below the entry A7. Besides these, one result word
        // may change, so both sprite records must stay as they were.
        EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 32, 32}, {m.entry.a[7] + 4, 2}}));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

// Read as a signed byte, 0x81 would be -127 and pick the entry below the table.
TEST(CollisionTest, HitBoxIndexAndTableRow) {
    // The hit-box byte indexes the table as an unsigned byte: 0x81 names a point box here, and the
    // large box 127 entries below the table would make the first pair overlap. Through the table row,
    // which pops the return address.
    Machine m;
    // All edges are 0, so the box is a single point: it touches another such box at the same place
    // and misses one 5 pixels away.
    m.rom_words(GM_ROM_HITBOX_TABLE + HITBOX_ENTRY_SIZE * 0x81, {0, 0, 0, 0, 0, 0, 0, 0});
    m.rom_words(GM_ROM_HITBOX_TABLE - HITBOX_ENTRY_SIZE * 0x7F,
                {0xFFF0, 16, 0xFFF0, 16, 0xFFF0, 16, 0xFFF0, 16});
    sprite(m, REC_A, 0x84, 100, 100, 0x81);
    sprite(m, REC_B, 0x84, 105, 100, 0x81);
    ASSERT_EQ(m.call_wrapped(0x016ADE, {W(0), L(REC_B), L(REC_A)}), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram16_is(m.entry.a[7] + 4, 0));
    // The same records at one place must now hit. Without this second call, a routine that
    // answered 0 for every pair would pass.
    sprite(m, REC_B, 0x84, 100, 100, 0x81);
    // The first call popped its return address, so the stack pointer is put back before the
    // arguments are laid out again.
    m.regs.a[7] = STACK_TOP;
    ASSERT_EQ(m.call_wrapped(0x016ADE, {W(0), L(REC_B), L(REC_A)}), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram16_is(m.entry.a[7] + 4, 1));
}

// ---- Pool allocator --------------------------------------------------------------------------------

TEST(PoolAllocator, TakesTheFirstFreeRecordSearchingDown) {
    // The routine starts at record count - 1 and goes down to the one just below the base, so it
    // looks at count + 1 records. With 43 shots these are indexes 42 to -1; with a count of 0 it
    // is index -1 alone.
    struct Case {
        const char* name;
        uint32_t base, count, stride;
        std::vector<uint32_t> free_records; // all others live
        uint32_t slot_before, slot_after;   // the result slot; equal when none was taken
    };
    constexpr uint32_t SHOT = GM_SHOT_POOL;
    const Case cases[] = {
        {"the top record first", SHOT, 43, 64, {SHOT + 42 * 64, SHOT + 10 * 64}, 0, SHOT + 42 * 64},
        {"down to a lower one", SHOT, 43, 64, {SHOT + 10 * 64, SHOT + 3 * 64}, 0, SHOT + 10 * 64},
        {"the record below the base when the rest is live", SHOT, 43, 64, {SHOT - 64}, 0, SHOT - 64},
        {"the record above the top is not looked at", SHOT, 43, 64, {SHOT + 43 * 64}, 0, 0},
        {"none free keeps the caller's slot", SHOT, 43, 64, {}, 0x12345678, 0x12345678},
        {"16 records and the one below", 0x410000, 16, 32, {0x410000 - 32}, 0, 0x410000 - 32},
        {"count 0 looks only below the base", 0x410000, 0, 32, {0x410000 - 32, 0x410000}, 0, 0x410000 - 32},
        // The top record's offset is a sign-extended word: 0x100 x 0x80 is 0x8000, 32 KB below.
        {"offset word 0x8000 lies below the base", 0x418000, 0x101, 0x80, {0x410000}, 0, 0x410000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // Live records below and above the searched range too; free ones keep their old contents.
        const uint32_t top = c.base + static_cast<uint32_t>(static_cast<int16_t>((c.count - 1) * c.stride));
        // Covers more than the search can reach: for 43 records the live marks run from index -3
        // to index 44. A search that goes too far then finds no free record by chance.
        const uint32_t low = top - (c.count + 2) * c.stride;
        const uint32_t high = std::max(top, c.base) + 2 * c.stride;
        for (uint32_t rec = low; rec <= high; rec += c.stride) m.ram8(rec, 0x80);
        // 0x6E has bit 7 clear, which makes the record free, and is not zero, so the bytes the
        // allocator clears can be told from those it leaves.
        for (uint32_t rec : c.free_records) fill(m, rec, c.stride, 0x6E);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_0174FE, 0x0174FE, {L(c.slot_before), W(c.count), W(c.stride), L(c.base)}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] + 4, c.slot_after));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, A0}));
        EXPECT_TRUE(kept_except(m, -1));
        EXPECT_TRUE(m.port_writes().empty());
        // When no record is free the slot is not written at all. A caller must therefore put a
        // known value there first, such as 0, to be able to tell failure from success.
        if (c.slot_after == c.slot_before) {
            EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 16, 16}}));
            continue;
        }
        const uint32_t rec = c.slot_after;
        // Taking a record clears its first long and byte 15 and nothing else. Bit 7 stays clear,
        // so the record still counts as free until the caller marks it live; a second search
        // before that would give the same one again.
        for (uint32_t i = 0; i < 20; i++) EXPECT_TRUE(m.ram8_is(rec + i, i < 4 || i == 15 ? 0 : 0x6E));
        EXPECT_TRUE(
            m.changed_only({{m.entry.a[7] - 16, 16}, {m.entry.a[7] + 4, 4}, {rec, 4}, {rec + 15, 1}}));
    }
}

// ---- Block clear -----------------------------------------------------------------------------------

TEST(BlockClear, RowsOfWholeLongsBackToBack) {
    // The bytes cleared are rows times the length rounded down to a multiple of 4. Three rows of
    // 10 bytes clear 3 x 8 = 24, one after the other with no gap for the 2 bytes cut off, and a
    // length of 0xFFFF clears 0xFFFC.
    struct Case {
        const char* name;
        uint32_t rows, length, start;
        uint32_t cleared; // bytes from start; 0 with bailed
        bool bails;
    };
    const Case cases[] = {
        {"71 effect records", 71, 64, GM_EFFECT_POOL, 71 * 64, false},
        {"row length cut to whole longs", 3, 10, 0x410002, 24, false},
        {"one long", 1, 7, 0x410000, 4, false},
        {"a row of 65,532 bytes", 1, 0xFFFF, 0x400100, 0xFFFC, false},
        // Counts of 0 run the game's loops 65,536 times: far more than the work RAM.
        {"row count 0", 0, 64, 0x410000, 0, true},
        {"row length below 4", 1, 3, 0x410000, 0, true},
        {"more than the work RAM", 3, 0xFFFC, 0x400100, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // Fills 4 bytes more on each side of the range, as guards that show a clear starting too
        // early or ending too late.
        fill(m, c.start - 4, c.cleared + 8, 0xAB);
        distinct_registers(m);
        // The result is kept in a variable because rows that bail and rows that work expect
        // different values from the same call.
        const int32_t rc = m.call(Zq_01754C, 0x01754C, {W(c.rows), W(c.length), L(c.start)});
        EXPECT_TRUE(m.port_writes().empty());
        if (c.bails) {
            EXPECT_EQ(rc, -1);
            EXPECT_TRUE(m.changed_only({})); // it bails before its first write
            continue;
        }
        ASSERT_EQ(rc, 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, D2, A0}));
        EXPECT_TRUE(kept_except(m, -1));
        EXPECT_TRUE(m.ram32_is(c.start - 4, 0xABABABAB));
        EXPECT_TRUE(m.ram32_is(c.start + c.cleared, 0xABABABAB));
        // Gathers the whole range into one flag, so a failure gives a single message and not one
        // for each of up to 65,532 bytes.
        bool all_zero = true;
        for (uint32_t i = 0; i < c.cleared; i++) all_zero = all_zero && m.peek8(c.start + i) == 0;
        EXPECT_TRUE(all_zero);
        EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 16, 16}, {c.start, c.cleared}}));
    }
}

// Goes through the routine table, where the return address and the arguments are popped as well.
// Two rows of 8 bytes must clear 16.
TEST(BlockClear, TableRow) {
    Machine m;
    fill(m, 0x410000, 16, 0xAB);
    ASSERT_EQ(m.call_wrapped(0x01754C, {W(2), W(8), L(0x410000)}), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 16, 16}, {0x410000, 16}}));
}

// ---- Record-head clear -----------------------------------------------------------------------------

constexpr uint32_t LIST = 0x00B2C4;

// One table of records to clear: the address of its first record, the distance to the next and the
// number of records. The stride is stored as a word, so 0xFFE0 stands for -32.
struct list_entry_t {
    uint32_t first, stride, count;
};

// Writes the entries one after another and ends the list with a zero long where the next first
// address would be. An empty vector therefore gives a list that ends at once.
void clear_list(Machine& m, const std::vector<list_entry_t>& entries) {
    uint32_t at = LIST;
    for (const list_entry_t& e : entries) {
        m.rom32(field_addr(at, CLEAR_LIST_FIRST), e.first);
        m.rom16(field_addr(at, CLEAR_LIST_STRIDE), e.stride);
        m.rom16(field_addr(at, CLEAR_LIST_COUNT), e.count);
        at += CLEAR_LIST_ENTRY_SIZE;
    }
    m.rom32(at, 0);
}

// Each listed record loses its first long and byte 15, the same bytes the pool allocator clears.
// The negative stride shows the sign extension: from 0x402000 the second record is 0x401FE0, not
// one 65,504 bytes higher.
TEST(RecordHeadClear, FirstLongAndByte15OfEveryListedRecord) {
    struct Case {
        const char* name;
        std::vector<list_entry_t> list;
        std::vector<uint32_t> records; // the records cleared
    };
    const Case cases[] = {
        {"two tables",
         {{0x401948, 64, 3}, {0x404148, 128, 2}},
         {0x401948, 0x401988, 0x4019C8, 0x404148, 0x4041C8}},
        {"negative stride", {{0x402000, 0xFFE0, 2}}, {0x402000, 0x401FE0}},
        {"empty list", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        clear_list(m, c.list);
        // One fill covers the records of every row, so a wrong stride or count clears bytes that
        // changed_only does not allow.
        fill(m, 0x401900, 0x3000, 0xCD);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_017578, 0x017578, {L(LIST)}), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, D2, A0, A1}));
        EXPECT_TRUE(kept_except(m, -1));
        EXPECT_TRUE(m.port_writes().empty());
        // Starts with the 20 bytes of the five saved registers; the loop then adds two small
        // ranges for each record, which leaves the bytes between them under check.
        std::vector<ram_range_t> allowed = {{m.entry.a[7] - 20, 20}};
        for (uint32_t rec : c.records) {
            for (uint32_t i = 0; i < 20; i++) EXPECT_TRUE(m.ram8_is(rec + i, i < 4 || i == 15 ? 0 : 0xCD));
            allowed.push_back({rec, 4});
            allowed.push_back({rec + 15, 1});
        }
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

// The game's loops would run very long on such lists, so the routine gives -1 instead. A count of
// 0 stands for 65,536, as the loop counts down before it tests, and two such entries together pass
// the limit.
TEST(RecordHeadClear, CorruptListsBail) {
    struct Case {
        const char* name;
        uint32_t entries, count;
    };
    // A list with no end within the walk limit, and one naming more records than a count can hold.
    for (const Case c : {Case{"no end", ZQ_WALK_LIMIT + 1, 1}, Case{"two counts of 65,536", 2, 0}}) {
        SCOPED_TRACE(c.name);
        Machine m;
        // A stride of 0 keeps every entry on the one address 0x410000 in work RAM, so the bail
        // comes from the length of the list or the total count and not from a bad address.
        for (uint32_t i = 0; i < c.entries; i++) {
            m.rom32(LIST + field_addr(CLEAR_LIST_ENTRY_SIZE * i, CLEAR_LIST_FIRST), 0x410000);
            m.rom16(LIST + field_addr(CLEAR_LIST_ENTRY_SIZE * i, CLEAR_LIST_STRIDE), 0);
            m.rom16(LIST + field_addr(CLEAR_LIST_ENTRY_SIZE * i, CLEAR_LIST_COUNT), c.count);
        }
        m.rom32(LIST + CLEAR_LIST_ENTRY_SIZE * c.entries, 0);
        EXPECT_EQ(m.call(Zq_017578, 0x017578, {L(LIST)}), -1);
        EXPECT_TRUE(m.port_writes().empty());
    }
}

// A single record through the routine table: 5 of its 64 bytes may change, besides the register
// saves.
TEST(RecordHeadClear, TableRow) {
    Machine m;
    clear_list(m, {{0x401948, 64, 1}});
    fill(m, 0x401948, 64, 0xCD);
    ASSERT_EQ(m.call_wrapped(0x017578, {L(LIST)}), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 20, 20}, {0x401948, 4}, {0x401948 + 15, 1}}));
}

// ---- Effect allocator ------------------------------------------------------------------------------

constexpr uint32_t SEARCH_RETURN = 0x0AFC50;

// Success is told by a clear carry, with the new record in A3. The search goes upwards from record
// 0, unlike the pool allocator, so three live records lead to record 3.
TEST(EffectAllocator, SetsUpTheFirstFreeRecord) {
    struct Case {
        const char* name;
        uint32_t live;    // records 0 .. live-1 are live
        uint32_t counter; // effect_counter before
        uint32_t code, x, y;
        // The counter goes up by one and keeps its low 7 bits: 127 becomes 0, and 0x1234 becomes
        // 0x1235 and then 0x35.
        uint32_t new_counter;
    };
    const Case cases[] = {
        {"empty pool", 0, 5, 17, 160, 48, 6},
        {"after three live records", 3, 5, 250, 0xFFF0, 0x0123, 6},
        {"the last record", 71, 40, 332, 1, 2, 41},
        {"counter wraps from 127 to 0", 0, 127, 100, 10, 20, 0},
        {"counter kept to 7 bits", 0, 0x1234, 100, 10, 20, 0x35},
        // The code is compared as a signed word: negative codes are accepted.
        {"negative code", 0, 0, 0xFFFF, 10, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        for (uint32_t i = 0; i < GM_EFFECT_COUNT; i++) {
            const uint32_t rec = GM_EFFECT_POOL + OBJECT_SIZE * i;
            fill(m, rec, OBJECT_SIZE, 0x5A); // left-overs of an earlier use
            // 0x7F sets every bit except bit 7, so a search that tested the whole byte for zero
            // would find no free record here.
            m.ram8(rec, i < c.live ? 0x80 : 0x7F);
        }
        m.ram16(GM_EFFECT_COUNTER, c.counter);
        distinct_registers(m);
        m.regs.sr = SR_START | CC_C; // a stale carry: success must clear it
        ASSERT_EQ(m.call(Zq_0AFC24, 0x0AFC24, {W(c.y), W(c.x), W(c.code)}), 0);
        const uint32_t rec = GM_EFFECT_POOL + OBJECT_SIZE * c.live;
        const uint32_t e7 = m.entry.a[7];
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.cc("c"));
        // A3 is the one register the allocator changes; the next check covers the others.
        EXPECT_TRUE(m.reg(A3, rec));
        EXPECT_TRUE(kept_except(m, A3));
        EXPECT_TRUE(m.ram16_is(GM_EFFECT_COUNTER, c.new_counter));
        // The record as the allocator leaves it.
        EXPECT_TRUE(m.ram32_is(rec + 0, 0x88004000));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_SPRITE), 0));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, SPR_X), c.x << 16));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, SPR_Y), c.y << 16));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_COLOUR), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_ATTR), 0));
        // The depth comes from the counter after it was raised: 6 - 768 = -762. Effects made one
        // after another thus get different depths until the counter wraps.
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_DEPTH), c.new_counter - 768));
        EXPECT_TRUE(m.ram16_is(rec + 20, 0x5A5A)); // not the allocator's
        EXPECT_TRUE(m.ram16_is(field_addr(rec, OBJ_MOVE_KIND), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, OBJ_HITBOX), 0x1717));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, OBJ_POS2_X), c.x << 16));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, OBJ_POS2_Y), c.y << 16));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, OBJ_EFFECT_CODE), c.code));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, OBJ_EFFECT_KIND), 0));
        EXPECT_TRUE(m.ram8_is(rec + 40, 0x5A));
        // The search's frame below the entry A7: its arguments with the index over the count, its
        // return address and its register saves.
        EXPECT_TRUE(m.ram32_is(e7 - 4, GM_EFFECT_POOL));
        EXPECT_TRUE(m.ram16_is(e7 - 6, 64));
        // The search overwrites the count it was given with the index it found, so this slot holds
        // 3 when three records were live.
        EXPECT_TRUE(m.ram16_is(e7 - 8, c.live));
        EXPECT_TRUE(m.ram32_is(e7 - 12, rec));
        EXPECT_TRUE(m.ram32_is(e7 - 16, SEARCH_RETURN));
        EXPECT_TRUE(m.ram32_is(e7 - 32, m.entry.d[0]));
        EXPECT_TRUE(m.ram32_is(e7 - 28, m.entry.d[1]));
        EXPECT_TRUE(m.ram32_is(e7 - 24, m.entry.d[2]));
        EXPECT_TRUE(m.ram32_is(e7 - 20, m.entry.a[0]));
        // The gap between the two ranges is the word at +20, which the allocator leaves alone, as
        // it does everything from +40 on. A caller that needs those fields must set them, since
        // they hold what an earlier effect left.
        EXPECT_TRUE(m.changed_only({{e7 - 32, 32}, {GM_EFFECT_COUNTER, 2}, {rec, 20}, {rec + 22, 18}}));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

// The two ways to fail leave different traces. A code from 333 up is refused before anything is
// written, while a full pool is found out after the counter has advanced and the search has run.
// Code 332, used above, is the highest one accepted.
TEST(EffectAllocator, CarrySetWhenNothingIsMade) {
    struct Case {
        const char* name;
        uint32_t code;
        bool full;
        bool counted; // the counter advanced and the search ran
    };
    const Case cases[] = {
        {"pool full", 17, true, true},
        {"code 333 refused", 333, false, false},
        {"code 0x7FFF refused", 0x7FFF, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // For the refused codes all records are free, so the set carry must come from the code and
        // not from a lack of room.
        for (uint32_t i = 0; i < GM_EFFECT_COUNT; i++)
            m.ram8(GM_EFFECT_POOL + OBJECT_SIZE * i, c.full ? 0x80 : 0x00);
        m.ram16(GM_EFFECT_COUNTER, 9);
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_0AFC24, 0x0AFC24, {W(20), W(10), W(c.code)}), 0);
        const uint32_t e7 = m.entry.a[7];
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.cc("C"));
        EXPECT_TRUE(m.port_writes().empty());
        if (!c.counted) {
            // Because a refusal leaves the old A3 and a full pool gives 0, a caller has to test
            // the carry and cannot tell failure from A3.
            EXPECT_TRUE(kept_except(m, -1)); // A3 keeps its value
            EXPECT_TRUE(m.changed_only({}));
            continue;
        }
        EXPECT_TRUE(m.reg(A3, 0));
        EXPECT_TRUE(kept_except(m, A3));
        EXPECT_TRUE(m.ram16_is(GM_EFFECT_COUNTER, 10));
        // 71 is the record count less one. No record was found, so no index was written over it.
        EXPECT_TRUE(m.ram16_is(e7 - 8, 71)); // the count slot as pushed
        EXPECT_TRUE(m.ram32_is(e7 - 12, 0)); // the result slot as pushed
        EXPECT_TRUE(m.changed_only({{e7 - 32, 32}, {GM_EFFECT_COUNTER, 2}}));
    }
}

// On an empty pool the table's version must hand out record 0, with the carry check left to the
// tests above.
TEST(EffectAllocator, TableRow) {
    Machine m;
    ASSERT_EQ(m.call_wrapped(0x0AFC24, {W(20), W(10), W(5)}), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.reg(A3, GM_EFFECT_POOL));
    EXPECT_TRUE(m.ram8_is(GM_EFFECT_POOL, 0x88));
}

// ---- Plorb state reset -----------------------------------------------------------------------------

TEST(PlorbStateReset, LivePlorbsGetState5) {
    // The routine walks the whole pool and writes state 5 into each record whose bit 7 is set,
    // whatever state it was in. Free records keep theirs.
    struct Case {
        const char* name;
        std::vector<uint32_t> live; // plorb indexes
    };
    const Case cases[] = {{"first, middle and last live", {0, 5, 23}}, {"none live", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        for (uint32_t i = 0; i <= GM_PLORB_COUNT; i++) { // and the first shot record after the pool
            const uint32_t rec = GM_PLORB_POOL + OBJECT_SIZE * i;
            // A free record with all its other flag bits set: only bit 7 may decide whether the
            // state is changed.
            m.ram8(rec, 0x7F);
            m.ram8(field_addr(rec, OBJ_PLORB_STATE), 2);
        }
        // The record behind the pool is live, so a loop that ran one step too far would change its
        // state from 2 to 5 and fail the check.
        m.ram8(GM_PLORB_POOL + OBJECT_SIZE * GM_PLORB_COUNT, 0x80);
        // The low bits differ from record to record, such as 0x80, 0x85 and 0x87 for indexes 0, 5
        // and 23, to show that they play no part.
        for (uint32_t i : c.live) m.ram8(GM_PLORB_POOL + OBJECT_SIZE * i, 0x80 | (i & 0x0F));
        distinct_registers(m);
        ASSERT_EQ(m.call(Zq_0AFD2E, 0x0AFD2E), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D7, A2}));
        EXPECT_TRUE(kept_except(m, -1));
        EXPECT_TRUE(m.port_writes().empty());
        for (uint32_t i = 0; i <= GM_PLORB_COUNT; i++) {
            bool live = false;
            // The index GM_PLORB_COUNT is in no list, so the record behind the pool is expected to
            // keep state 2.
            for (uint32_t l : c.live) live = live || l == i;
            EXPECT_TRUE(m.ram8_is(GM_PLORB_POOL + field_addr(OBJECT_SIZE * i, OBJ_PLORB_STATE), live ? 5 : 2))
                << i;
        }
        // Two saved registers make 8 bytes, and each live plorb adds its one state byte. With none
        // live, the stack saves are all that may change.
        std::vector<ram_range_t> allowed = {{m.entry.a[7] - 8, 8}};
        for (uint32_t i : c.live)
            allowed.push_back({GM_PLORB_POOL + field_addr(OBJECT_SIZE * i, OBJ_PLORB_STATE), 1});
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

} // namespace
