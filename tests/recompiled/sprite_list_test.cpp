// The sprite list: bank switch, control word, collection of drawn records, the depth sort, the
// writer of hardware entries, the finish with its blanking, the per-frame builder and the
// registration of sprite tables.
#include "recompiled/sprites/gm_sprite_list.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace recfix;

namespace {

// Entries are laid downward from these tops, so the first one written starts 16 bytes below the
// top and the write position falls as a bank fills.
constexpr uint32_t BANK0_TOP = 0x603400, BANK1_TOP = 0x60B400;

// Gives the ROM what a bank switch and a finish read: the two tops, and for either bank a pointer
// to its control data.
void bank_tables(Machine& m) {
    m.rom_longs(GM_ROM_SPRITE_BANK_TOPS, {BANK0_TOP, BANK1_TOP});
    m.rom_longs(GM_ROM_SPRITE_BANK_CONTROL, {0x0A0000, 0x0A0010});
    // The words two bytes past the pointers differ, 4 for bank 0 and 8 for bank 1, so a control
    // slot shows which bank's word was merged in.
    m.rom16(0x0A0002, 0x0004);
    m.rom16(0x0A0012, 0x0008);
}

// The switch toggles the bank word between 0 and 1 and then resets the write position and the free
// count for the bank it turned to.
TEST(SpriteBank, SwitchAndControlWord) {
    for (uint32_t bank : {0u, 1u}) {
        SCOPED_TRACE(bank);
        Machine m;
        bank_tables(m);
        m.ram16(GM_SPRITE_BANK, bank);
        // A marked upper half shows that the routine answers the new bank in the low word of D0
        // alone.
        m.regs.d[0] = 0xABCD0000;
        ASSERT_EQ(m.call(Zq_0EF10A, 0x0EF10A), 0);
        const uint32_t now = bank ^ 1;
        EXPECT_TRUE(m.ram16_is(GM_SPRITE_BANK, now));
        EXPECT_TRUE(m.reg(D0, 0xABCD0000 | now));
        // The position runs 6 above the lowest entry written. With nothing written yet it is
        // therefore the top plus 6.
        EXPECT_TRUE(m.ram32_is(GM_SPRITE_WRITE_POS, (now ? BANK1_TOP : BANK0_TOP) + 6));
        EXPECT_TRUE(m.ram16_is(GM_SPRITE_FREE_COUNT, 786));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(
            m.changed_only({{GM_SPRITE_BANK_BYTE, 1}, {GM_SPRITE_WRITE_POS, 4}, {GM_SPRITE_FREE_COUNT, 2}}));
    }
    // A flipped screen adds 0x2000 to the control word: 0x0100 becomes 0x2100.
    for (uint32_t flip : {0u, 0xFFFFu}) {
        Machine m;
        m.ram16(GM_SCREEN_FLIP, flip);
        ASSERT_EQ(m.call(Zq_0EF230, 0x0EF230), 0);
        EXPECT_TRUE(m.ram16_is(GM_SPRITE_CONTROL_WORD, flip ? 0x2100 : 0x0100));
        EXPECT_TRUE(m.changed_only({{GM_SPRITE_CONTROL_WORD, 2}}));
    }
}

TEST(SpriteCollection, TakesLiveAndVisibleRecordsWithTheirDepth) {
    Machine m;
    constexpr uint32_t BASE = 0x404148, SIZE = 128;
    // A record is taken when bits 0x80 and 0x04 are both set. That holds for 0x84 and 0xC5, so
    // records 0 and 3 are collected; 0x80 and 0x04 alone are not enough.
    const uint32_t flags[] = {0x84, 0x80, 0x04, 0xC5, 0x00};
    for (uint32_t i = 0; i < 5; i++)
        Record(m, BASE + SIZE * i).b(SPR_FLAGS, flags[i]).w(SPR_DEPTH, 0x100 + i);
    m.ram32(GM_SPRITE_TABLE_BASE, BASE);
    m.ram16(GM_SPRITE_TABLE_SIZE, SIZE);
    // The table stores the index of its last record, not a count, so 4 stands for five records.
    m.ram16(GM_SPRITE_TABLE_LAST, 4);
    // Three entries are already on the list and A0 points past them at 3 * 4 = 12 bytes.
    // Collection has to append there, which is how several tables can share one list.
    m.ram16(GM_SPRITE_LIST_COUNT, 3);
    m.regs.a[0] = GM_SPRITE_LIST + 12;
    ASSERT_EQ(m.call(Zq_0EEF92, 0x0EEF92), 0);
    EXPECT_TRUE(m.returned());
    // An entry packs the low 16 bits of the record address minus 0x408000 above the depth word.
    // Here 0x404148 gives 0xC148, so the entry reads 0xC1480100.
    EXPECT_TRUE(m.ram32_is(GM_SPRITE_LIST + 12, (BASE - 0x408000) << 16 | 0x100));
    EXPECT_TRUE(m.ram32_is(GM_SPRITE_LIST + 16, (BASE + 3 * SIZE - 0x408000) << 16 | 0x103));
    EXPECT_TRUE(m.ram16_is(GM_SPRITE_LIST_COUNT, 5));
    EXPECT_TRUE(m.reg(A0, GM_SPRITE_LIST + 20));
    // A1 steps over refused records too, and so ends five records past the base.
    EXPECT_TRUE(m.reg(A1, BASE + 5 * SIZE));
    EXPECT_TRUE(m.reg(D2, 2));
    // The upper half of D1 is masked off, so the test makes no demand on it.
    EXPECT_EQ(m.regs.d[1] & 0xFFFF, SIZE);
    EXPECT_TRUE(m.changed_only({{GM_SPRITE_LIST + 12, 8}, {GM_SPRITE_LIST_COUNT, 2}}));
}

// ---- The sort -------------------------------------------------------------------------------------

// A list of n entries with the given keys and record words i (so the order can be told apart),
// sorted by the group writer with no room in the bank (the writer then stops at once).
std::vector<uint32_t> sorted(const std::vector<int16_t>& keys, uint32_t kind) {
    Machine m;
    // The cast to uint16_t stops a negative key from spreading into the record word: -3 goes in as
    // 0xFFFD below the index i.
    for (size_t i = 0; i < keys.size(); i++)
        m.ram32(GM_SPRITE_LIST + 4 * uint32_t(i), uint32_t(i) << 16 | uint16_t(keys[i]));
    m.ram16(GM_SPRITE_LIST_COUNT, uint32_t(keys.size()));
    // Kind 1 has the list sorted by its keys; kind 0 leaves it as collected.
    m.ram8(GM_SPRITE_TABLE_KIND, kind);
    m.ram16(GM_SPRITE_FREE_COUNT, 0);
    // The group writer expects A0 just past the last entry, where collection leaves it.
    m.regs.a[0] = GM_SPRITE_LIST + 4 * uint32_t(keys.size());
    EXPECT_EQ(m.call(Zq_0EECCC, 0x0EECCC), 0);
    EXPECT_TRUE(m.returned());
    std::vector<uint32_t> out;
    // The list is read back from RAM after the call, because the sort works in place.
    for (size_t i = 0; i < keys.size(); i++) out.push_back(m.peek32(GM_SPRITE_LIST + 4 * uint32_t(i)));
    return out;
}

// Up to 14 entries the sort must be stable. The three keys of 5 at indices 0, 2 and 6 have to come
// out in that order.
TEST(SpriteSort, InsertionSortKeepsEqualKeysInOrder) {
    // The extremes -32768 and 32767 would change places if the keys were compared as unsigned
    // words.
    const std::vector<int16_t> keys = {5, -3, 5, 0, 7, -3, 5, 2, 2, 9, -32768, 32767, 0, 1}; // 14 entries
    const std::vector<uint32_t> got = sorted(keys, 1);
    std::vector<uint32_t> want;
    for (size_t i = 0; i < keys.size(); i++) want.push_back(uint32_t(i) << 16 | uint16_t(keys[i]));
    // The reference compares just the low word, as a signed number, so the record word never
    // decides between equal keys and stable_sort keeps their first order.
    std::stable_sort(want.begin(), want.end(),
                     [](uint32_t a, uint32_t b) { return int16_t(a) < int16_t(b); });
    EXPECT_EQ(got, want);
}

// From 15 entries on the range is partitioned first, which may reorder equal keys. The test
// therefore asks for ascending keys and a complete set of entries, not for stability.
TEST(SpriteSort, LargeRangesArePartitionedAndEndSorted) {
    for (size_t n : {15u, 16u, 40u, 284u}) {
        SCOPED_TRACE(n);
        std::vector<int16_t> keys;
        // A fixed start value makes the sequence the same on every run; the multiplication wraps
        // modulo 2^32 by design of unsigned arithmetic.
        uint32_t x = 12345;
        for (size_t i = 0; i < n; i++) {
            x = x * 1103515245u + 12345u;
            // The subtraction is unsigned and the cast brings it back into range: a remainder of 0
            // gives 0xFFFFFFFC, which becomes -4. Keys run from -4 to 4.
            keys.push_back(int16_t((x >> 16) % 9 - 4)); // many equal keys
        }
        const std::vector<uint32_t> got = sorted(keys, 1);
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end(),
                                   [](uint32_t a, uint32_t b) { return int16_t(a) < int16_t(b); }));
        std::vector<uint32_t> before;
        for (size_t i = 0; i < n; i++) before.push_back(uint32_t(i) << 16 | uint16_t(keys[i]));
        // The index in the upper word makes every entry unique, so a permutation proves that none
        // was lost, doubled or given another entry's key.
        EXPECT_TRUE(std::is_permutation(got.begin(), got.end(), before.begin()));
    }
    // Fifteen equal keys: the partition of a range of equal keys exchanges pairs from both ends,
    // then each half is insertion-sorted (which keeps it): entry i ends where the exchanges put it.
    const std::vector<uint32_t> equal = sorted(std::vector<int16_t>(15, 3), 1);
    // The keys are all 3, so the record words alone tell where an entry went.
    std::vector<uint32_t> order;
    for (uint32_t e : equal) order.push_back(e >> 16);
    // Entries 0 and 14 change places, then 1 and 13, down to 6 and 8, with 7 staying in the
    // middle: a full reversal.
    EXPECT_EQ(order, (std::vector<uint32_t>{14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST(SpriteSort, KindZeroKeepsCollectionOrder) {
    // The keys are deliberately out of order. A sort would give the indices 3, 1, 2, 0, while kind
    // 0 must leave 0, 1, 2, 3.
    const std::vector<int16_t> keys = {9, 3, 7, 1};
    const std::vector<uint32_t> got = sorted(keys, 0);
    for (size_t i = 0; i < keys.size(); i++) EXPECT_EQ(got[i] >> 16, i);
}

// ---- The writer -----------------------------------------------------------------------------------

constexpr uint32_t DEFS = 0x0B0000;   // definition table 0
constexpr uint32_t DEF = 0x0B1000;    // the definition of code 1
constexpr uint32_t SINGLE = 0x0B2000; // a one-tile piece
constexpr uint32_t BLOCK = 0x0B2100;  // a 2 x 2 piece (2 tiles per column, 2 columns)
constexpr uint32_t LAYOUT = 0x0B3000; // its layout string
constexpr uint32_t REC = 0x404148;

// One part of a sprite definition. In ROM it takes 10 bytes: the piece pointer, the two signed
// offsets and the attribute word. In the attribute, 0x0100 flips vertically, 0x0200 horizontally,
// and the low byte is the colour.
struct Part {
    uint32_t piece;
    int16_t x, y;
    uint16_t attribute;
};

// Builds the ROM chain the writer follows: definition table, definition of code 1, its parts, and
// the pieces they point to. The list of parts must not be empty, since the count is stored less
// one.
void sprite_rom(Machine& m, std::initializer_list<Part> parts) {
    bank_tables(m);
    m.rom32(GM_ROM_SPRITE_DEF_TABLES, DEFS);
    // The table holds one long per sprite code, so code 1 is found 4 bytes in.
    m.rom32(DEFS + 4 * 1, DEF);
    m.rom16(DEF, uint32_t(parts.size() - 1));
    uint32_t at = DEF + 2;
    for (const Part& p : parts) {
        m.rom32(at, p.piece);
        m.rom16(at + 4, uint16_t(p.x));
        m.rom16(at + 6, uint16_t(p.y));
        m.rom16(at + 8, p.attribute);
        at += 10;
    }
    // Single tile: adjust (+2, +3), tile 0x0777.
    m.rom_bytes(SINGLE, {0, 0});
    m.rom_words(SINGLE + 2, {2, 3, 0, 0x0777});
    // 2 x 2 block: adjust (0, 0), tiles A B (column 0) C D (column 1).
    m.rom_bytes(BLOCK, {1, 1});
    m.rom_words(BLOCK + 2, {0, 0, 3, 0xA, 0xB, 0xC, 0xD});
    // The layout pointer is found by the block's two size bytes, both 1 here: one step of 64 bytes
    // and one of 4.
    m.rom32(GM_ROM_SPRITE_BLOCK_LAYOUTS + 64 * 1 + 4 * 1, LAYOUT);
    // Five different bytes show which pair an entry took: the head uses 0x11, the entry after it
    // 0x22 and 0x33, the next 0x33 and 0x44.
    m.rom_bytes(LAYOUT, {0x11, 0x22, 0x33, 0x44, 0x55});
    // Indexed by the two flip bits of a single tile: 1 gives 0x8000 for vertical, 2 gives 0x4000
    // for horizontal, 3 gives both.
    m.rom_words(GM_ROM_SPRITE_TILE_FLIPS, {0x0000, 0x8000, 0x4000, 0xC000});
}

// One record of code 1 on the list, the bank's write position at BANK0_TOP + 6.
void one_record(Machine& m, uint32_t flags, uint32_t colour, int16_t x, int16_t y, uint32_t zoom = 0) {
    Record(m, REC)
        .b(SPR_FLAGS, flags)
        .w(SPR_SPRITE, 1)
        .w(SPR_X_INT, uint16_t(x))
        .w(SPR_Y_INT, uint16_t(y))
        .b(SPR_COLOUR, colour)
        .w(SPR_ATTR, zoom);
    // The depth half stays 0, since a list of one entry has nothing to be sorted against.
    m.ram32(GM_SPRITE_LIST, (REC - 0x408000) << 16);
    m.ram16(GM_SPRITE_LIST_COUNT, 1);
    m.ram16(GM_SPRITE_FREE_COUNT, 786);
    m.ram32(GM_SPRITE_WRITE_POS, BANK0_TOP + 6);
    m.regs.a[0] = GM_SPRITE_LIST + 4;
}

// The five words the writer fills at the start of a 16-byte hardware entry, in memory order.
struct Entry {
    uint32_t tile, zoom, x, y, attribute;
    // Lets a single EXPECT_EQ compare all five words.
    bool operator==(const Entry&) const = default;
};
// GoogleTest finds this by argument-dependent lookup when it prints a mismatch, so it has to stay
// in the namespace of Entry.
std::ostream& operator<<(std::ostream& o, const Entry& e) {
    return o << hex(e.tile) << " " << hex(e.zoom) << " " << hex(e.x) << " " << hex(e.y) << " "
             << hex(e.attribute);
}
// Entry n below the bank top (0 = the first written).
Entry entry(const Machine& m, uint32_t n) {
    const uint32_t e = BANK0_TOP - SPRITE_ENTRY_SIZE * (n + 1);
    return {m.peek16(e), m.peek16(e + 2), m.peek16(e + 4), m.peek16(e + 6), m.peek16(e + 8)};
}

// Follows two single tiles through the writer. Plain positions are record plus part offset plus
// the piece's adjust: x is 100 + 10 + 2 = 112 and y is 50 - 4 + 3 = 49. The second part gives 94
// and 59.
TEST(SpriteWriter, SingleTilePartsFlipsZoomAndColours) {
    struct Case {
        const char* name;
        // Flag 0x02 mirrors: the x offset is negated and the horizontal flip toggled, so 100 - 10
        // + 2 = 92. Flag 0x01 does the like for y, where the expected rows are 50 + 4 = 54 and 50
        // - 6 = 44, without the adjust of 3. Flag 0x08 turns the zoom on.
        uint32_t flags, colour, zoom;
        // A nonzero colour byte replaces the colour of the first part, 0x05 becoming 0x12, and is
        // added to that of the second: 0x30 + 0x12 = 0x42.
        Entry first, second;
    };
    // Part 0: offset (10, -4), attribute colour 5; part 1: offset (-8, 6), vertical flip bit, colour 0x30.
    const Case cases[] = {
        {"plain, colour byte 0",
         0x84,
         0,
         0,
         {0x777, 0, 0x5000 + 112, 49, 0x0005},
         {0x777, 0, 0x5000 + 94, 59, 0x8030}},
        {"colour byte added to later parts",
         0x84,
         0x12,
         0,
         {0x777, 0, 0x5000 + 112, 49, 0x0012},
         {0x777, 0, 0x5000 + 94, 59, 0x8042}},
        {"drawn mirrored",
         0x86,
         0,
         0,
         {0x777, 0, 0x5000 + 92, 49, 0x4005},
         {0x777, 0, 0x5000 + 110, 59, 0xC030}},
        {"frame flag", 0x85, 0, 0, {0x777, 0, 0x5000 + 112, 54, 0x8005}, {0x777, 0, 0x5000 + 94, 44, 0x0030}},
        // Zoom 0x40 across, 0x80 down: x offsets times 0xC0/256, y offsets times 0x80/256.
        {"zoomed",
         0x8C,
         0,
         0x8040,
         {0x777, 0x8040, 0x5000 + 109, 49, 0x0005},
         {0x777, 0x8040, 0x5000 + 95, 54, 0x8030}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        sprite_rom(m, {{SINGLE, 10, -4, 0x0005}, {SINGLE, -8, 6, 0x0130}});
        // With zoom, the adjust is added before scaling and the result rounds down. In x, (10 + 2)
        // * 0xC0 / 256 = 9 gives 109, and (-8 + 2) * 0xC0 / 256 = -4.5 becomes -5 and gives 95.
        one_record(m, c.flags, c.colour, 100, 50, c.zoom);
        ASSERT_EQ(m.call(Zq_0EECCC, 0x0EECCC), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_EQ(entry(m, 0), c.first);
        EXPECT_EQ(entry(m, 1), c.second);
        EXPECT_TRUE(m.ram32_is(GM_SPRITE_WRITE_POS, BANK0_TOP + 6 - 32));
        EXPECT_TRUE(m.ram16_is(GM_SPRITE_FREE_COUNT, 784));
        // The list count runs down as the records are drawn and ends at -1.
        EXPECT_TRUE(m.ram16_is(GM_SPRITE_LIST_COUNT, 0xFFFF));
        EXPECT_TRUE(m.ram32_is(GM_SPRITE_RECORD, REC));
        EXPECT_TRUE(m.ram16_is(GM_SPRITE_CODE_NOW, 1));
        // The writer fills 10 of an entry's 16 bytes, so the six bytes after them must stay
        // untouched.
        EXPECT_TRUE(m.changed_only({{BANK0_TOP - 32, 10},
                                    {BANK0_TOP - 16, 10},
                                    {GM_SPRITE_LIST_COUNT, 4},
                                    {GM_SPRITE_WRITE_POS, 4},
                                    {GM_SPRITE_RECORD, 6}}));
    }
}

// The tiles of a block are stored column by column. A vertical flip reverses the tiles inside a
// column, a horizontal one reverses the columns, and the block is then written as one head with
// three continuation entries.
TEST(SpriteWriter, BlocksTakeTheirTileOrderFromTheFlips) {
    struct Case {
        const char* name;
        uint32_t flags, part_attribute;
        uint32_t tiles[4];
        // The bits of a block entry lie the other way round from the part attribute: vertical is
        // 0x100 in the part but 0x200 here, and horizontal is 0x200 in the part but 0x100 here.
        uint32_t flip_bits;
    };
    const Case cases[] = {
        {"no flip", 0x84, 0x0000, {0xA, 0xB, 0xC, 0xD}, 0x000},
        {"vertical: each column reversed", 0x84, 0x0100, {0xB, 0xA, 0xD, 0xC}, 0x200},
        {"horizontal: columns reversed", 0x84, 0x0200, {0xC, 0xD, 0xA, 0xB}, 0x100},
        {"both: all reversed", 0x84, 0x0300, {0xD, 0xC, 0xB, 0xA}, 0x300},
        {"mirrored record turns the horizontal flip on", 0x86, 0x0000, {0xC, 0xD, 0xA, 0xB}, 0x100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        sprite_rom(m, {{BLOCK, 0, 0, uint16_t(c.part_attribute | 0x07)}});
        one_record(m, c.flags, 0, 16, 32);
        ASSERT_EQ(m.call(Zq_0EECCC, 0x0EECCC), 0);
        EXPECT_TRUE(m.returned());
        // The block's four entries lie from the new write position - 6 upward.
        const uint32_t e0 = BANK0_TOP - 64;
        for (uint32_t k = 0; k < 4; k++) EXPECT_TRUE(m.ram16_is(e0 + 16 * k, c.tiles[k])) << k;
        EXPECT_TRUE(m.ram16_is(e0 + 4, 0x5000 + 16));
        EXPECT_TRUE(m.ram16_is(e0 + 6, 32));
        // The head joins the first layout byte, 0x11, as its high byte with the colour 0x07 and
        // the flip bits.
        EXPECT_TRUE(m.ram16_is(e0 + 8, 0x1100 | 0x07 | c.flip_bits));
        // Continuation entries: y word 0, attribute word from the layout bytes k and k + 1.
        const uint32_t words[] = {0, 0x2233, 0x3344, 0x4455};
        // The long at offset 6 covers the y word and the attribute word together. Continuation
        // entries carry flip bits but not the colour 0x07.
        for (uint32_t k = 1; k < 4; k++)
            EXPECT_TRUE(m.ram32_is(e0 + 16 * k + 6, words[k] | c.flip_bits)) << k;
        EXPECT_TRUE(m.ram32_is(GM_SPRITE_WRITE_POS, BANK0_TOP + 6 - 64));
        // A 2 x 2 block uses four entries of the bank: 786 - 4 = 782.
        EXPECT_TRUE(m.ram16_is(GM_SPRITE_FREE_COUNT, 782));
    }
}

// The writer takes the entries a piece needs off the free count before it writes the piece, and
// stops when the count goes negative.
TEST(SpriteWriter, AFullBankDropsTheRest) {
    Machine m;
    sprite_rom(m, {{SINGLE, 0, 0, 0}, {BLOCK, 0, 0, 0}});
    one_record(m, 0x84, 0, 0, 0);
    m.ram16(GM_SPRITE_FREE_COUNT, 3); // one for the single tile, then 4 wanted, 2 left
    ASSERT_EQ(m.call(Zq_0EECCC, 0x0EECCC), 0);
    EXPECT_TRUE(m.returned());
    // After the single tile 2 are left, and 2 - 4 = -2 stays in the counter as 0xFFFE.
    EXPECT_TRUE(m.ram16_is(GM_SPRITE_FREE_COUNT, 0xFFFE));
    EXPECT_TRUE(m.ram32_is(GM_SPRITE_WRITE_POS, BANK0_TOP + 6 - 16)); // the block was not written
    EXPECT_TRUE(m.ram16_is(BANK0_TOP - 16, 0x777));
    EXPECT_TRUE(m.ram16_is(BANK0_TOP - 32, 0));
}

// The finish compares this frame's lowest entry with the mark the last frame left, and clears the
// tile words in between so that old sprites vanish.
TEST(SpriteFinish, BlanksWhatThePreviousFrameUsedBelow) {
    struct Case {
        const char* name;
        uint32_t old_low, pos;
        uint32_t blanked; // entries whose tile word is cleared, from pos - 22 down
    };
    const Case cases[] = {
        {"fewer entries than before", BANK0_TOP - 16 * 5, BANK0_TOP - 16 * 2 + 6, 4},
        {"more entries than before", BANK0_TOP - 16 * 1, BANK0_TOP - 16 * 3 + 6, 0},
        {"no mark yet", 0, BANK0_TOP - 16 * 2 + 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        bank_tables(m);
        // Paints eight slots with distinct tile words, so a slot that was cleared by mistake can
        // be told by its number.
        for (uint32_t i = 0; i < 8; i++)
            m.ram16(BANK0_TOP - 16 * i, 0x100 + i), m.ram16(BANK0_TOP - 16 * i + 8, 0x55);
        m.ram32(GM_SPRITE_WRITE_POS, c.pos);
        m.ram32(GM_SPRITE_BANK_LOW, c.old_low);
        m.ram16(GM_SCREEN_FLIP, 0xFFFF);
        ASSERT_EQ(m.call(Zq_0EF12A, 0x0EF12A), 0);
        EXPECT_TRUE(m.returned());
        // The new mark is the lowest entry written, 6 below the write position. The next finish
        // takes it as its old mark.
        EXPECT_TRUE(m.ram32_is(GM_SPRITE_BANK_LOW, c.pos - 6));
        EXPECT_TRUE(m.ram16_is(c.pos - 14, 0)); // attribute word of the next lower entry
        // Number of entries written this frame. For the first case 32 / 16 = 2, so slots 3 to 6
        // are cleared, one slot beyond the old mark at slot 5.
        const uint32_t next_lower = (BANK0_TOP + 6 - c.pos) / 16;
        for (uint32_t i = 0; i < 8; i++) {
            const bool blank = i > next_lower && i <= next_lower + c.blanked;
            EXPECT_TRUE(m.ram16_is(BANK0_TOP - 16 * i, blank ? 0 : 0x100 + i)) << i;
        }
        // The flipped control word 0x2100 is joined with bank 0's word 4, and both slots receive
        // the same value.
        EXPECT_TRUE(m.ram16_is(GM_SPRITE_CONTROL_SLOT_0, 0x2104));
        EXPECT_TRUE(m.ram16_is(GM_SPRITE_CONTROL_SLOT_1, 0x2104));
    }
}

// ---- The builder ----------------------------------------------------------------------------------

void descriptor(Machine& m, uint32_t i, uint32_t kind, uint32_t priority, uint32_t base, uint32_t size,
                uint32_t last) {
    // Flag 0x80 marks a descriptor as in use. Descriptors lie 16 bytes apart, and the last
    // argument is the index of the last record.
    Record(m, GM_SPRITE_TABLE_REGISTRY + 16 * i)
        .b(DESC_FLAGS, 0x80)
        .b(DESC_KIND, kind)
        .w(DESC_SIZE, size)
        .w(DESC_LAST, last)
        .w(DESC_PRIORITY, priority)
        .l(DESC_BASE, base);
}

TEST(SpriteBuilder, GroupsByPriorityAndFinishesTheBank) {
    Machine m;
    sprite_rom(m, {{SINGLE, 0, 0, 0}});
    // Two tables of priority 1 form one group sorted by depth; a table of priority 2 follows.
    descriptor(m, 0, 1, 1, 0x401000, 32, 1);
    descriptor(m, 1, 1, 1, 0x402000, 32, 0);
    descriptor(m, 2, 1, 2, 0x403000, 32, 0);
    const uint32_t recs[] = {0x401000, 0x401020, 0x402000, 0x403000};
    // The smallest depth, 5, belongs to the priority 2 table. It must still be written last,
    // because depth is compared only inside a priority group.
    const uint32_t depths[] = {30, 10, 20, 5};
    // The x position 16 * i names the record, so the order of writing can be read from the x
    // words.
    for (int i = 0; i < 4; i++)
        Record(m, recs[i]).b(SPR_FLAGS, 0x84).w(SPR_SPRITE, 1).w(SPR_X_INT, 16 * i).w(SPR_DEPTH, depths[i]);
    m.ram16(GM_SPRITE_BANK, 1); // this frame writes bank 0
    ASSERT_EQ(m.call(Zq_0EEC44, 0x0EEC44), 0);
    EXPECT_TRUE(m.returned());
    // Written downward: depth 10, 20, 30 of the first group, then the second group's record.
    const uint32_t xs[] = {16, 32, 0, 48};
    // The 2 added to x is the adjust of the single-tile piece.
    for (uint32_t n = 0; n < 4; n++)
        EXPECT_TRUE(m.ram16_is(BANK0_TOP - 16 * (n + 1) + 4, 0x5000 + 2 + xs[n])) << n;
    EXPECT_TRUE(m.ram32_is(GM_SPRITE_WRITE_POS, BANK0_TOP + 6 - 64));
    EXPECT_TRUE(m.ram32_is(GM_SPRITE_BANK_LOW, BANK0_TOP - 64));
    EXPECT_TRUE(m.ram16_is(GM_SPRITE_FREE_COUNT, 782));
}

TEST(SpriteBuilder, TheDebugHookBails) {
    Machine m;
    bank_tables(m);
    // A nonzero hook pointer makes the builder give up with -1.
    m.rom32(GM_ROM_SPRITE_HOOK, 0x0C0000);
    EXPECT_EQ(m.call(Zq_0EEC44, 0x0EEC44), -1);
}

// ---- Registration ---------------------------------------------------------------------------------

TEST(SpriteRegistration, RefusedTables) {
    // All these requests must answer 0 and leave the registry as it was.
    struct Case {
        const char* name;
        // The count is a signed word, so 0x8000 is negative. A size of 31 falls just short of the
        // smallest accepted record, 32 bytes.
        uint32_t size, count;
        bool registry_full;
    };
    const Case cases[] = {{"no records", 32, 0, false},
                          {"records of 31 bytes", 31, 4, false},
                          {"negative count", 32, 0x8000, false},
                          {"no free descriptor", 32, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // Eight descriptors in use fill the registry.
        if (c.registry_full)
            for (uint32_t i = 0; i < 8; i++) descriptor(m, i, 0, 1, 0x401000, 32, 0);
        m.regs.d[1] = 0x1111, m.regs.a[2] = 0x2222;
        // The first long carries two words: kind 1 above priority 3. Size, count and base follow.
        ASSERT_EQ(m.call_service(Zq_0EF440, 0x0EF440, {L(0x00010003), W(c.size), W(c.count), L(0x404148)}),
                  0);
        EXPECT_EQ(m.service_result(), 0u);
        EXPECT_TRUE(m.kept({D1, D2, D3, D4, D5, D6, D7, A0, A1, A2}));
        EXPECT_TRUE(m.returned());
        // The 40 bytes below the entry stack are room for the ten kept registers, at 4 bytes
        // apiece.
        EXPECT_TRUE(m.changed_only({{m.service_a6() - 8, 4}, {m.entry.a[7] - 40, 40}}));
    }
}

// A new descriptor goes into the registry, which is then sorted by priority. The address answered
// must therefore be the place after the sort.
TEST(SpriteRegistration, RegistersSortsAndAnswersTheNewDescriptor) {
    Machine m;
    m.rom16(0x0EF4A6, 0xA005); // the opcode words of the nested calls
    Zq_0E93E8(m.fm, &m.regs);  // a fresh heap (its RTS pops nothing the test needs)
    // The heap setup has used the registers. Both the live set and the entry snapshot are reset,
    // since the later checks compare one with the other.
    m.regs = m.entry = native_regs_t{};
    m.regs.a[5] = A5_BASE, m.regs.a[7] = STACK_TOP, m.regs.sr = SR_START;
    descriptor(m, 0, 1, 5, 0x401000, 64, 3);
    descriptor(m, 1, 1, 2, 0x402000, 32, 3);
    for (int i = 1; i < 8; i++) m.regs.d[i] = 0x1110u * i;
    for (int i = 0; i < 3; i++) m.regs.a[i] = 0x5550u + i;
    ASSERT_EQ(m.call_service(Zq_0EF440, 0x0EF440, {L(0x00010003), W(48), W(10), L(0x404148)}), 0);
    EXPECT_TRUE(m.kept({D1, D2, D3, D4, D5, D6, D7, A0, A1, A2}));
    EXPECT_TRUE(m.returned());
    // Sorted by priority: 2, 3 (the new one), 5.
    EXPECT_TRUE(m.ram16_is(field_addr(GM_SPRITE_TABLE_REGISTRY, DESC_PRIORITY), 2));
    EXPECT_TRUE(m.ram16_is(GM_SPRITE_TABLE_REGISTRY + field_addr(16, DESC_PRIORITY), 3));
    EXPECT_TRUE(m.ram16_is(GM_SPRITE_TABLE_REGISTRY + field_addr(32, DESC_PRIORITY), 5));
    // Priority 3 falls between 2 and 5, so the caller gets the second slot, 16 bytes into the
    // registry.
    EXPECT_EQ(m.service_result(), GM_SPRITE_TABLE_REGISTRY + 16);
    EXPECT_TRUE(m.ram16_is(GM_SPRITE_TABLE_REGISTRY + field_addr(16, DESC_TAG), 0));
    EXPECT_TRUE(m.ram16_is(GM_SPRITE_TABLE_REGISTRY + field_addr(16, DESC_SIZE), 48));
    // Ten records are stored as last index 9.
    EXPECT_TRUE(m.ram16_is(GM_SPRITE_TABLE_REGISTRY + field_addr(16, DESC_LAST), 9));
    EXPECT_TRUE(m.ram32_is(GM_SPRITE_TABLE_REGISTRY + field_addr(16, DESC_BASE), 0x404148));
    EXPECT_TRUE(m.ram8_is(GM_SPRITE_TABLE_REGISTRY + field_addr(16, DESC_KIND), 1));
}

TEST(SpriteRegistration, AFailedAllocationBails) {
    Machine m;
    Zq_0E93E8(m.fm, &m.regs);
    m.regs = native_regs_t{};
    m.regs.a[5] = A5_BASE, m.regs.a[7] = STACK_TOP, m.regs.sr = SR_START;
    // A heap with no room: the game would write through the -1 the allocation answers.
    m.ram32(0x410004, 0x4000);
    EXPECT_EQ(m.call_service(Zq_0EF440, 0x0EF440, {L(0x00010003), W(48), W(10), L(0x404148)}), -1);
}

// ---- Position sum ---------------------------------------------------------------------------------

TEST(PositionSum, WordsOfTwoRecordsAndTheFlagsOfTheSecondSum) {
    // The routine adds the words at offset 8 of two records into D0 and those at offset 10 into
    // D1. One record is reached through the pointer at A6 + 8, the other through the one at A6 -
    // 10.
    struct Case {
        uint32_t w8a, w8b, w10a, w10b, d0, d1;
        // A capital letter means the flag is set, a small one that it is clear. In the second case
        // 0xFFFF + 2 carries, yet X and C must be clear, because the later sum 0x7FFF + 1 = 0x8000
        // sets the flags.
        const char* cc;
    };
    const Case cases[] = {
        {0x0010, 0x0020, 0x0003, 0x0004, 0x0030, 0x0007, "xnzvc"},
        {0xFFFF, 0x0002, 0x7FFF, 0x0001, 0x0001, 0x8000, "xNzVc"},
        {0x0000, 0x0000, 0xFFFF, 0x0001, 0x0000, 0x0000, "XnZvC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cc);
        Machine m;
        constexpr uint32_t FRAME = 0x41E800, RA = 0x404148, RB = 0x4041C8;
        m.ram32(FRAME + 8, RA);
        m.ram32(FRAME - 10, RB);
        Record(m, RA).w(8, c.w8a).w(10, c.w10a);
        Record(m, RB).w(8, c.w8b).w(10, c.w10b);
        m.regs.a[6] = FRAME;
        m.regs.a[0] = 0xA0A0A0A0;
        // Marked upper halves show that the sums are word-sized and drop their carry.
        m.regs.d[0] = 0x12340000, m.regs.d[1] = 0x56780000;
        ASSERT_EQ(m.call(Zq_0EC830, 0x0EC830), 0);
        EXPECT_TRUE(m.reg(D0, 0x12340000 | c.d0));
        EXPECT_TRUE(m.reg(D1, 0x56780000 | c.d1));
        EXPECT_TRUE(m.cc(c.cc));
        EXPECT_TRUE(m.kept({A0, A6}));
        EXPECT_TRUE(m.returned());
        // The routine reads the frame and the records but must write no RAM.
        EXPECT_TRUE(m.changed_only({}));
    }
}

} // namespace
