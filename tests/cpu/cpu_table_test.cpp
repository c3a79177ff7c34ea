// The opcode table: rows per mask group, unmatched and line-1111 words, dispatch of the words
// whose rows overlap, and the build itself.
#include "cpu/m68kcpu.h"
#include "cpu/m68kops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Rows per mask group of the complete table.
constexpr unsigned k_group_rows[7] = {7, 18, 533, 2, 343, 593, 471};
// The seven group counts add up to this (7 + 18 + 533 + 2 + 343 + 593 + 471 = 1967), so adding or
// removing a row means changing both constants.
constexpr unsigned k_total_rows = 1967;
// Every family's patterns, line by line, leave 9,924 words with no row.
constexpr unsigned k_unmatched_words = 9924;
// Of the 4,096 words from 0xF000 up, this many stay with table row 1; the other 2,561 go
// elsewhere.
constexpr unsigned k_line1111_default_words = 1535;

// A mask outside the six listed counts as group 1, so an unexpected mask late in the table shows
// up as a row out of group order.
int group_of(uint32_t mask) {
    switch (mask) {
        case 0xFF00: return 2;
        case 0xF1F8: return 3;
        case 0xFFF0: return 4;
        case 0xF1FF: return 5;
        case 0xFFF8: return 6;
        case 0xFFFF: return 7;
        default: return 1;
    }
}

// Reverse lookup from handler to row name. If two rows shared a handler, the name of the later one
// would win.
std::map<m68ki_handler_fn, std::string> handler_names() {
    std::map<m68ki_handler_fn, std::string> names;
    for (unsigned i = 0; i < m68k_opcode_handler_count; i++)
        names[m68k_opcode_handler_table[i].opcode_handler] = m68k_opcode_handler_names[i];
    return names;
}

class CpuTable : public ::testing::Test {
  protected:
    // Runs before each test, yet only the first call in the process builds the table. The tests
    // therefore share it, and one that alters it must put it back.
    void SetUp() override { m68k_init(); }
};

TEST_F(CpuTable, RowsComeInGroupOrderAndFitTheGroupTotals) {
    unsigned counts[7] = {};
    int last_group = 1;
    unsigned n = 0;
    // The walk stops at the entry with a null handler, so comparing n with the stated count also
    // checks that the end marker sits where it should.
    for (const opcode_handler_entry* r = m68k_opcode_handler_table; r->opcode_handler; r++, n++) {
        int g = group_of(r->mask);
        EXPECT_GE(g, last_group) << "row " << m68k_opcode_handler_names[n] << " out of group order";
        last_group = g;
        counts[g - 1]++;
    }
    EXPECT_EQ(n, m68k_opcode_handler_count);
    EXPECT_EQ(n, k_total_rows) << "the table is complete: a row was lost or added";
    for (int g = 0; g < 7; g++) EXPECT_EQ(counts[g], k_group_rows[g]) << "group " << g + 1;
}

TEST_F(CpuTable, FamiliesReachTheirStatedRowCounts) {
    for (unsigned f = 0; f < m68ki_family_count; f++) {
        const m68ki_family_rows_t& fam = m68ki_family_rows[f];
        EXPECT_NE(fam.expected_total, 0u) << fam.family << " states no row count";
        EXPECT_EQ(fam.total, fam.expected_total) << fam.family;
        // An expected count of 0 means the family states none for that group; rows there are still
        // caught by the total above.
        for (int g = 0; g < 7; g++)
            if (fam.expected[g]) {
                EXPECT_EQ(fam.rows[g], fam.expected[g]) << fam.family << " group " << g + 1;
            }
    }
}

TEST_F(CpuTable, EveryRowKeepsAWordAndNamesAreUnique) {
    // The distinct handlers that survive in the finished jump table. A row whose words were all
    // taken over by other rows is missing from this set and fails below.
    std::set<m68ki_handler_fn> kept(m68ki_instruction_jump_table, m68ki_instruction_jump_table + 0x10000);
    std::set<std::string> names;
    for (unsigned i = 0; i < m68k_opcode_handler_count; i++) {
        EXPECT_TRUE(kept.count(m68k_opcode_handler_table[i].opcode_handler)) << m68k_opcode_handler_names[i];
        EXPECT_TRUE(names.insert(m68k_opcode_handler_names[i]).second) << m68k_opcode_handler_names[i];
    }
}

TEST_F(CpuTable, UnmatchedAndLine1111Words) {
    std::set<m68ki_handler_fn> row_handlers;
    for (unsigned i = 0; i < m68k_opcode_handler_count; i++)
        row_handlers.insert(m68k_opcode_handler_table[i].opcode_handler);
    unsigned unmatched = 0, line1111 = 0;
    for (uint32_t w = 0; w < 0x10000; w++) {
        bool zero = true;
        for (int k = 0; k < M68KI_CYCLE_COLUMNS; k++) zero = zero && m68ki_cycles[k][w] == 0;
        // The handler alone does not tell an unmatched word: 0x4AFC also goes to m68k_op_illegal,
        // but with 4 cycles, while an unmatched word has 0 in every column.
        if (m68ki_instruction_jump_table[w] == m68k_op_illegal && zero) unmatched++;
        if (w >= 0xF000 && m68ki_instruction_jump_table[w] == m68k_opcode_handler_table[1].opcode_handler)
            line1111++;
    }
    // Pins down row 1, since the count above identifies line-1111 words by that position in the
    // table.
    EXPECT_STREQ(m68k_opcode_handler_names[1], "m68k_op_1111");
    EXPECT_EQ(unmatched, k_unmatched_words);
    EXPECT_EQ(line1111, k_line1111_default_words);
}

TEST_F(CpuTable, DispatchOfOverlappingWords) {
    auto names = handler_names();
    // Neighbouring words that must reach different rows. For branches the low byte decides: 0x6000
    // takes a 16-bit displacement, 0x60FF a 32-bit one and 0x6001 holds its own. For byte moves A7
    // has separate rows.
    struct {
        uint16_t word;
        const char* handler;
    } cases[] = {
        {0x4AFC, "m68k_op_illegal"},        {0x4AFB, "m68k_op_illegal"},
        {0xA123, "m68k_op_1010"},           {0x6000, "m68k_op_bra_16"},
        {0x60FF, "m68k_op_bra_32"},         {0x6001, "m68k_op_bra_8"},
        {0x1F27, "m68k_op_move_8_pd7_pd7"}, {0x1F20, "m68k_op_move_8_pd7_pd"},
        {0x1127, "m68k_op_move_8_pd_pd7"},  {0x6400, "m68k_op_bcc_16"},
        {0x64FF, "m68k_op_bcc_32"},         {0x6401, "m68k_op_bcc_8"},
        {0xF518, "m68k_op_pflush_32"},      {0xF620, "m68k_op_move16_32"},
        {0x7000, "m68k_op_moveq_32"},       {0x1EDF, "m68k_op_move_8_pi7_pi7"},
        {0x46FC, "m68k_op_move_16_tos_i"},  {0x4E73, "m68k_op_rte_32"},
    };
    for (auto& c : cases) {
        m68ki_handler_fn h = m68ki_instruction_jump_table[c.word];
        // A handler without a row gives an empty name here, which fails the comparison.
        std::string got = h == m68k_op_illegal ? "m68k_op_illegal" : names[h];
        EXPECT_EQ(got, c.handler) << std::hex << c.word;
    }
    for (int k = 0; k < M68KI_CYCLE_COLUMNS; k++) {
        EXPECT_EQ(m68ki_cycles[k][0x4AFC], 4);
        EXPECT_EQ(m68ki_cycles[k][0x4AFB], 0);
    }
    // One entry per cycle column, so a further column needs a further entry. 0x7E80 is MOVEQ
    // #-128,D7.
    const uint8_t moveq[5] = {4, 4, 2, 2, 2};
    for (int k = 0; k < M68KI_CYCLE_COLUMNS; k++) EXPECT_EQ(m68ki_cycles[k][0x7E80], moveq[k]);
}

TEST_F(CpuTable, BuildIsRepeatableAndInitBuildsOnce) {
    std::vector<m68ki_handler_fn> jump(m68ki_instruction_jump_table, m68ki_instruction_jump_table + 0x10000);
    // sizeof counts bytes, so the copied range is right only while a cycle entry is one byte wide.
    std::vector<uint8_t> cycles(&m68ki_cycles[0][0], &m68ki_cycles[0][0] + sizeof(m68ki_cycles));
    m68ki_build_opcode_table();
    EXPECT_TRUE(std::equal(jump.begin(), jump.end(), m68ki_instruction_jump_table));
    EXPECT_EQ(std::memcmp(cycles.data(), m68ki_cycles, cycles.size()), 0);
    m68ki_handler_fn saved = m68ki_instruction_jump_table[0x4AFB];
    // The null is a marker: a rebuild would overwrite it with a handler.
    m68ki_instruction_jump_table[0x4AFB] = nullptr;
    m68k_init();
    EXPECT_EQ(m68ki_instruction_jump_table[0x4AFB], nullptr) << "a second m68k_init rebuilt the table";
    // The expectation above does not end the test on failure, so the entry is restored either way.
    m68ki_instruction_jump_table[0x4AFB] = saved;
}

} // namespace
