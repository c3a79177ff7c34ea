// The name check: the listed words found in a finished name, with the ninth position taken from
// the byte after the name, and the three ways the name is replaced.
#include "recompiled/hiscores/gm_name_entry.h"
#include "recompiled/sound_serial/gm_sound.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace recfix;

namespace {

constexpr uint32_t SOUND_TABLE = 0x0E8000;

// Word w of the list, letters as codes (the name's codes are the test's letters too).
void word(Machine& m, uint32_t w, const std::string& letters) {
    for (uint32_t i = 0; i < 8; i++)
        m.rom8(GM_NAME_CHECK_WORDS + 8 * w + i, i < letters.size() ? letters[i] : 0);
}
void name(Machine& m, uint32_t k, const std::string& letters) {
    for (uint32_t i = 0; i < 8; i++) m.ram8(GM_HISCORE_NAME + 8 * k + i, i < letters.size() ? letters[i] : 0);
}

// Every word has the fixed action unless a row says otherwise; the replacement names say their
// index. The fixed names run into the random ones from index 11 on, as the tables lie in ROM.
void check_roms(Machine& m) {
    for (uint32_t w = 0; w < 37; w++) {
        m.rom32(GM_NAME_CHECK_ACTIONS + 4 * w, GM_NAME_CHECK_FIXED);
        word(m, w, "\x7F"); // a letter no name holds
    }
    for (uint32_t j = 0; j < 11; j++)
        m.rom_longs(GM_NAME_CHECK_FIXED_NAMES + 8 * j, {0xF1000000 + j, 0xF2000000 + j});
    for (uint32_t j = 0; j < 64; j++)
        m.rom_longs(GM_NAME_CHECK_RANDOM_NAMES + 8 * j, {0xA1000000 + j, 0xA2000000 + j});
    m.rom16(GM_ROM_SOUND_LIMIT, 200);
    m.ram32(GM_SOUND_TABLE_PTR, SOUND_TABLE);
    m.rom32(SOUND_TABLE + 4 * 120, 0x0E9000);
    m.rom_bytes(0x0E9000, {0, 5, 9});
    m.ram8(GM_GAME_MODE, GM_GAME_MODE_PLAYING);
}

TEST(NameCheck, WordsFoundAndNamesReplaced) {
    struct Case {
        const char* name;
        uint32_t slot;
        std::string name_k, next; // the entry's name and the next entry's
        uint32_t w;
        std::string found;
        uint32_t replaced; // index of the fixed name, or none
    };
    constexpr uint32_t NONE = 0xFFFF;
    const Case cases[] = {
        {"no slot: nothing looked at", 0, "ABCDEFGH", "", 5, "ABC", NONE},
        {"a word at the start", 3, "ABCXXXXX", "", 5, "ABC", 5},
        {"a word across the next entry's first letter", 3, "XXXXXXAB", "C", 5, "ABC", 5},
        {"the next entry's letter does not complete it", 3, "XXXXXXAB", "D", 5, "ABC", NONE},
        {"eight letters at position 1 with the ninth byte", 2, "XABCDEFG", "H", 7, "ABCDEFGH", 7},
        {"one letter at position 6", 1, "XXXXXXQX", "", 3, "Q", 3},
        {"one letter at position 7 alone does not match", 1, "XXXXXXXQ", "", 3, "Q", NONE},
        {"slot 9 wraps to entry 0", 9, "ZZ", "", 2, "ZZ", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        check_roms(m);
        word(m, c.w, c.found);
        const uint32_t k = ((c.slot & 7) + 7) & 7; // entry (slot AND 7) - 1
        name(m, k, c.name_k);
        if (!c.next.empty()) m.ram8(GM_HISCORE_NAME + 8 * k + 8, c.next[0]);
        m.ram8(GM_HISCORE_ENTRY_SLOT + 1, c.slot);
        for (int i = 0; i < 8; i++) m.regs.d[i] = 0x10101010u * static_cast<uint32_t>(i + 1);
        m.regs.d[7] = 0x80800001;
        ASSERT_EQ(m.call(Zq_0B6050, 0x0B6050), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7}));
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, D5, D6, D7}));
        EXPECT_TRUE(m.port_writes().empty());
        if (c.replaced == NONE) {
            EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 32, 32}}));
            continue;
        }
        EXPECT_TRUE(m.ram32_is(GM_HISCORE_NAME + 8 * k, 0xF1000000 + c.replaced));
        EXPECT_TRUE(m.ram32_is(GM_HISCORE_NAME + 8 * k + 4, 0xF2000000 + c.replaced));
        EXPECT_TRUE(m.ram32_is(m.entry.a[7] - 36, 0x0B60A2));
        EXPECT_TRUE(m.changed_only({{GM_HISCORE_NAME + 8 * k, 8}, {m.entry.a[7] - 36, 36}}));
    }
}

TEST(NameCheck, HigherWordWinsAndTheOtherActions) {
    struct Case {
        const char* name;
        uint32_t w, action;
        bool gate_open;
        int32_t result;
        uint32_t first_long, flag;                  // flag: the index of the flag byte set, or none
        uint32_t state = 1, new_state = 0x00020005; // the xorshift state before and after
    };
    constexpr uint32_t NONE = 0xFF;
    const Case cases[] = {
        {"the higher word's fixed name", 10, GM_NAME_CHECK_FIXED, true, 0, 0xF1000000 + 10, NONE},
        {"sound and flag: word 12", 12, GM_NAME_CHECK_FLAGGED, true, 0, 0xA1000001, 3}, // name 12
        {"sound and flag below the flagged words: word 8", 8, GM_NAME_CHECK_FLAGGED, true, 0, 0xA1000005,
         7}, // name 16
        {"sound and flag, gate closed", 9, GM_NAME_CHECK_FLAGGED, false, 0, 0xF1000009, 0},
        // 1 ^ (1 << 17) = 0x20001, ^ (0x20001 >> 15) = 0x20005: name 5.
        {"a random name", 20, GM_NAME_CHECK_RANDOM, true, 0, 0xA1000005, NONE},
        // 0x60 ^ (0x60 << 17) = 0xC00060, ^ (0xC00060 >> 15) = 0xC001E0: bits 5 and 6 set, name 32.
        {"a random name from the state's six low bits", 20, GM_NAME_CHECK_RANDOM, true, 0, 0xA1000020, NONE,
         0x60, 0x00C001E0},
        // 0x33 ^ (0x33 << 17) = 0x660033, ^ (0x660033 >> 15) = 0x6600FF: all six low bits set, name 63.
        {"a random name with all six low bits of the state set", 20, GM_NAME_CHECK_RANDOM, true, 0,
         0xA100003F, NONE, 0x33, 0x006600FF},
        {"an unknown action bails", 20, 0x0B6200, true, -1, 0, NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        check_roms(m);
        if (!c.gate_open) m.ram8(GM_GAME_MODE, 0), m.ram8(GM_DEMO_SOUND_OFF, 0xFF);
        // Both words are in the name; the higher-numbered one decides.
        word(m, 1, "BC");
        word(m, c.w, "DE");
        m.rom32(GM_NAME_CHECK_ACTIONS + 4 * c.w, c.action);
        name(m, 4, "ABCDEF");
        m.ram8(GM_HISCORE_ENTRY_SLOT, 5);
        m.ram32(GM_XORSHIFT_STATE, c.state);
        m.regs.d[7] = 0;
        ASSERT_EQ(m.call(Zq_0B6050, 0x0B6050), c.result);
        if (c.result < 0) {
            EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 32, 32}}));
            continue;
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, D6, D7}));
        std::vector<ram_range_t> allowed = {{GM_HISCORE_NAME + 32, 8}, {m.entry.a[7] - 0x80, 0x80}};
        if (c.action == GM_NAME_CHECK_RANDOM) {
            EXPECT_TRUE(m.ram32_is(GM_XORSHIFT_STATE, c.new_state));
            EXPECT_TRUE(m.ram32_is(GM_HISCORE_NAME + 36, 0xA2000000 | (c.first_long & 0xFF)));
            allowed.push_back({GM_XORSHIFT_STATE, 4});
        }
        EXPECT_TRUE(m.ram32_is(GM_HISCORE_NAME + 32, c.first_long));
        if (c.flag != NONE) {
            EXPECT_TRUE(m.ram8_is(GM_NAME_CHECK_FLAGS + c.flag, 1));
            allowed.push_back({GM_NAME_CHECK_FLAGS + c.flag, 1});
            EXPECT_EQ(m.port_writes().empty(), !c.gate_open);
            if (c.gate_open) {
                EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 120));
                allowed.push_back({GM_LAST_SOUND, 2});
                allowed.push_back({GM_SOUND_PENDING + 5, 1});
                allowed.push_back({GM_SOUND_CMD, 8});
            } else {
                EXPECT_TRUE(m.ram16_is(m.entry.a[7] - 38, 120)); // just below the action's slot
            }
        } else {
            EXPECT_TRUE(m.port_writes().empty());
        }
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

TEST(NameCheck, SoundRequestBailIsPassedOn) {
    Machine m;
    check_roms(m);
    m.rom_bytes(0x0E9000, {5, 0, 0}); // an entry type the sound request refuses
    word(m, 12, "AB");
    m.rom32(GM_NAME_CHECK_ACTIONS + 4 * 12, GM_NAME_CHECK_FLAGGED);
    name(m, 0, "AB");
    m.ram8(GM_HISCORE_ENTRY_SLOT, 1);
    m.regs.d[7] = 0;
    EXPECT_EQ(m.call(Zq_0B6050, 0x0B6050), -1);
}

} // namespace
