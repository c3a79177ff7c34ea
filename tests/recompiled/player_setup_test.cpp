// Player set-up, start and re-entry: the demo-sound setting, the players' behaviour 0 and panel
// state, the round set-up of the records, the enemy calm-down count, the stage music request, the
// ability levels with the flash palette, and the re-entry and start paths up to the actor machinery.
#include "player_fixture.h"
#include "recompiled/kernel/gm_frame_services.h"

#include <gtest/gtest.h>

using namespace playerfix;

namespace {

// The copy tests look in slot 0, so they rely on a new machine whose table has no copy waiting in
// its first slot.
constexpr uint32_t SLOT0 = GM_DEFERRED_COPY_TABLE;

// A deferred copy of `count` items of 4 bytes from `source` to `dest` sits in slot `n`.
::testing::AssertionResult copy_queued(const Machine& m, uint32_t n, uint32_t count, uint32_t dest,
                                       uint32_t source) {
    const uint32_t s = SLOT0 + DEFERRED_COPY_SIZE * n;
    // The free slot is reported on its own first, because the fields of a slot that is not in use
    // say nothing about what the routine asked for.
    if (m.peek8(field_addr(s, DCOPY_ACTIVE)) != DCOPY_IN_USE)
        return ::testing::AssertionFailure() << "slot " << n << " free";
    if (m.peek16(field_addr(s, DCOPY_COUNT)) != count || m.peek32(field_addr(s, DCOPY_DEST)) != dest ||
        m.peek32(field_addr(s, DCOPY_SOURCE)) != source || m.peek8(field_addr(s, DCOPY_ITEM_SIZE)) != 4 ||
        m.peek8(field_addr(s, DCOPY_SRC_STRIDE)) != 4 || m.peek8(field_addr(s, DCOPY_DST_STRIDE)) != 4)
        return ::testing::AssertionFailure()
               << "slot " << n << ": count " << m.peek16(field_addr(s, DCOPY_COUNT)) << " dest "
               << hex(m.peek32(field_addr(s, DCOPY_DEST))) << " source "
               << hex(m.peek32(field_addr(s, DCOPY_SOURCE)));
    return ::testing::AssertionSuccess();
}

// Bit 14 of the settings word decides the byte: set gives 0, clear gives 0xFF.
TEST(PlayerDemoSound, FollowsTheSettingsBit) {
    struct Case {
        uint32_t settings, off;
        const char* cc;
    };
    // The two settings words are complements. 0x4000 has bit 14 alone and 0xBFFF has every bit but
    // 14, so a routine that tested another bit would fail one of the rows. The condition codes are
    // part of the contract too and differ between the rows.
    const Case cases[] = {{0x4000, 0, "z"}, {0xBFFF, 0xFF, "Z"}};
    for (const Case& c : cases) {
        PlayerMachine m;
        m.ram16(GM_GAME_SETTINGS, c.settings);
        // 0x55 is neither 0 nor 0xFF, so leaving the byte unwritten fails both rows.
        m.ram8(GM_DEMO_SOUND_OFF, 0x55);
        ASSERT_EQ(m.call(Zq_0175AC, 0x0175AC), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_DEMO_SOUND_OFF, c.off));
        EXPECT_TRUE(m.cc(c.cc));
        // One byte is the whole write set. Not even the stack below the entry A7 is listed, so a
        // push that left a value there would fail.
        EXPECT_TRUE(m.changed_only({{GM_DEMO_SOUND_OFF, 1}}));
    }
}

// Each player has a panel word, player 1's at GM_PANEL_STATE and player 2's two bytes further. A
// player who is not in play gets the idle word with no credits and the credits word otherwise,
// while a player in play gets 0 and is put into behaviour 0.
TEST(PlayerBehaviourZero, PanelStatesAndTheSequenceBehaviour) {
    struct Case {
        const char* name;
        uint32_t credits;
        bool p1_in_play;
        uint32_t want_panel;
    };
    // Player 2 is out of play in all three rows, so its word follows the credits alone. In the
    // last row the two words differ: 0 for player 1 and 0x1111 for player 2, with no credits.
    const Case cases[] = {{"nobody in play, no credits", 0, false, 0x1111},
                          {"nobody in play, credits", 3, false, 0x2222},
                          {"player 1 in play starts behaviour 0", 0, true, 0}};
    // The routine hands on to the behaviour setter at 0x01BE54. Asking here whether that one has a
    // native version lets the same row pass before and after it gets one.
    const bool behaviour = native(Zq_01BE54, 0x01BE54);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        m.rom16(PLAYER_ROM_PANEL_IDLE, 0x1111);
        m.rom16(PLAYER_ROM_PANEL_CREDITS, 0x2222);
        m.ram16(GM_CREDITS, c.credits);
        // 0x7777 differs from the three values a row can expect, so player 1's word has to be
        // written in each case, including the one that wants 0.
        m.ram16(GM_PANEL_STATE, 0x7777);
        if (c.p1_in_play) {
            const uint32_t rec = m.play(0);
            // Bits 7 and 0 are set going in and 0x80 must come out, which shows that bit 0 is
            // cleared while the top bit is preserved.
            m.ram8(field_addr(rec, SPR_FACING), 0x81);
            m.ram16(field_addr(rec, ACT_HIT_KIND), 3);
        }
        const int32_t got = m.call(Zq_0175B8, 0x0175B8);
        if (c.p1_in_play && !behaviour) {
            // Set behaviour is not native yet: the routine bails there, having set the facing.
            EXPECT_EQ(got, -1);
            EXPECT_TRUE(m.ram8_is(field_addr(player_record(0), SPR_FACING), 0x80));
            // The panel word is already 0 when the routine bails, which fixes the order: panel
            // word and facing first, behaviour last.
            EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE, 0));
            continue;
        }
        ASSERT_EQ(got, 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, D2, A0}));
        EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE, c.want_panel));
        EXPECT_TRUE(m.ram16_is(GM_PANEL_STATE + 2, c.credits ? 0x2222 : 0x1111));
        EXPECT_TRUE(m.kept({D0, D1, D2, A0}));
        // The closed write set is checked for the idle rows alone, because starting a behaviour
        // also writes to the player's record. The 4 bytes are the two panel words, and the 64
        // bytes below the entry A7 leave room for saved registers and nested calls.
        if (!c.p1_in_play) {
            EXPECT_TRUE(m.changed_only({{GM_PANEL_STATE, 4}, {m.entry.a[7] - 64, 64}}));
        }
    }
}

// A character's ROM rows for the set-up and the start.
void character_rows(Machine& m, uint32_t c, uint32_t block_long) {
    const uint32_t block = 0x1E0000 + 0x10 * c;
    m.rom32(PLAYER_ROM_BEHAVIOUR_BLOCK + 8 * c, block);
    // The record's behaviour table begins after this long, at block + 4, so character 3 ends up
    // with 0x1E0034. The round set-up gives up when the long is not 0, while the start at 0x017876
    // ignores it.
    m.rom32(block, block_long);
    m.rom32(PLAYER_ROM_ANIM_TABLE + 8 * c, 0x1E8000 + c);
    m.rom16(PLAYER_ROM_SHOT_KIND + 2 * c, 30 + c);
}

// The round set-up numbers both records whether or not their players take part, then fills the
// record of a player in play from ROM tables indexed by player and by character. Player 2 is the
// one tested, so a wrong index stride shows up as player 1's values.
TEST(PlayerSetUp, RecordsOfTheRound) {
    struct Case {
        const char* name;
        bool p2_in_play;
        uint32_t keep, block_long;
        int result;
    };
    const Case cases[] = {{"nobody in play: only the player numbers", false, 0, 0, 0},
                          {"player 2 in play", true, 0, 0, 0},
                          {"shot kind kept", true, 1, 0, 0},
                          {"a behaviour block that does not start with 0 bails", true, 0, 0x12345678, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        const uint32_t rec = player_record(1);
        // The positions are x, y pairs of words, one pair per player: (10, 20) for player 1 and
        // (110, 120) for player 2. The input table after it has a long per player and the colour
        // table a byte.
        m.rom_words(PLAYER_ROM_SETUP_POS, {10, 20, 110, 120});
        m.rom32(PLAYER_ROM_SETUP_INPUT + 4, GM_INPUT_PLAYER_2);
        m.rom_bytes(PLAYER_ROM_SETUP_COLOUR, {0x11, 0x22});
        character_rows(m, 3, c.block_long);
        m.ram8(GM_SHOT_KEEP_FLAG, c.keep);
        if (c.p2_in_play) {
            m.play(1);
            // The character number is the sum of two record fields, here 1 + 2 = 3. Using two
            // different non-zero parts makes a routine that read just one of them pick the wrong
            // ROM row.
            m.ram16(field_addr(rec, ACT_CHARACTER_OFFSET), 1);
            m.ram16(field_addr(rec, ACT_CHARACTER_BASE), 2);
            // The fields are filled with junk first, so the later checks prove that the routine
            // writes them and does not just find zeros. For the shot kind the junk has a second
            // use: 0x5555 must survive when the keep flag is set.
            m.ram32(field_addr(rec, SPR_FLAGS), 0xFFFFFFFF);
            m.ram8(field_addr(rec, SPR_TABLE_BYTE), 0x99);
            m.ram16(field_addr(rec, ACT_SHOT_KIND), 0x5555);
            m.ram8(GM_PLAYER_ITEM_FLAGS + 1, 0xEE);
        }
        // Both index words start wrong even when nobody is in play, since numbering the records is
        // the one thing the routine must do in that case.
        m.ram16(field_addr(player_record(0), ACT_PLAYER_INDEX), 0x4444);
        m.ram16(field_addr(rec, ACT_PLAYER_INDEX), 0x4444);
        ASSERT_EQ(m.call(Zq_017648, 0x017648), c.result);
        EXPECT_TRUE(m.ram16_is(field_addr(player_record(0), ACT_PLAYER_INDEX), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_PLAYER_INDEX), 1));
        // The bail comes after the behaviour table pointer has been stored, so the record is
        // partly filled at that point. The remaining fields are not checked in this row.
        if (c.result < 0) {
            EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_BEHAVIOUR_TABLE), 0x1E0034));
            continue;
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, A0, A3, A4}));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, A0, A3, A4}));
        if (!c.p2_in_play) {
            // With nobody in play the two index words are the whole effect. No palette copy may be
            // queued and no other record field touched, as neither appears among the ranges.
            EXPECT_TRUE(m.changed_only({{field_addr(player_record(0), ACT_PLAYER_INDEX), 2},
                                        {field_addr(rec, ACT_PLAYER_INDEX), 2},
                                        {m.entry.a[7] - 64, 64}}));
            continue;
        }
        // The long is replaced as a whole: it went in as 0xFFFFFFFF, and the two middle bytes must
        // come out as 0.
        EXPECT_TRUE(
            m.ram32_is(field_addr(rec, SPR_FLAGS), 0x86000001)); // flags with bit 1 for player 2, facing 1
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_TABLE_BYTE), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_X_INT), 110));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_Y_INT), 120));
        // The target position receives the same pair as the sprite position, so the player starts
        // with no distance left to cover.
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_TARGET_POS_X_INT), 110));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_TARGET_POS_Y_INT), 120));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_TARGET), GM_INPUT_PLAYER_2));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_DEPTH), 512));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_HITBOX_WORD), PLAYER_HITBOX));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, ACT_JUMP_CURVE), 255));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_COLOUR), 0x22));
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_ITEM_FLAGS + 1, 0));
        // With the keep flag the old 0x5555 stays. Without it the kind is read from character 3's
        // row, 30 + 3 = 33.
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_SHOT_KIND), c.keep ? 0x5555 : 33));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_ANIM_TABLE), 0x1E8003));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_BEHAVIOUR_TABLE), 0x1E0034));
        // Each character owns 128 bytes at the source, which matches 32 items of 4 bytes.
        // Character 3 starts at 0x01988C + 0x180 = 0x019A0C.
        EXPECT_TRUE(copy_queued(m, 0, 32, 0x445100, 0x01988C + 3 * 128));
        // The palette is queued as a deferred copy, so the routine itself must not write to a
        // port.
        EXPECT_TRUE(m.port_writes().empty());
    }
}

// The routine counts live enemies that are free, meaning a hit kind of 0 in these rows. When the
// count is exactly 1 nothing changes. With any other count tested, the live enemies lose bit 4 of
// SPR_MISC and their vertical speed, the caught ones included.
TEST(PlayerCalmDown, ExactlyOneFreeEnemyKeepsTheCalm) {
    struct Case {
        const char* name;
        int free, caught;
        bool cleared;
    };
    // The last row matters most: no enemy is free, so the count is 0 and not 1, and the two caught
    // enemies are cleared. A test for "more than one free" would pass the other rows and fail
    // here.
    const Case cases[] = {{"no live enemy", 0, 0, false},
                          {"one free, two caught", 1, 2, false},
                          {"two free", 2, 0, true},
                          {"only caught enemies", 0, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        int i = 0;
        for (int k = 0; k < c.free + c.caught; k++, i++) {
            // Live enemies take every second record, 0, 2 and 4, so the scan has to step over dead
            // records and may not stop at the first one.
            const uint32_t e = gm_actor(i * 2);
            m.ram8(field_addr(e, SPR_FLAGS), 0x80);
            m.ram8(field_addr(e, SPR_MISC), 0x31);
            m.ram32(field_addr(e, ACT_VSPEED), 0x12345);
            // The caught enemies come first and the free ones after them, so in the mixed row the
            // single free enemy is the third live record.
            m.ram16(field_addr(e, ACT_HIT_KIND), k < c.caught ? 1 : 0);
            m.ram16(field_addr(e, ACT_BEHAVIOUR_NUMBER), 0);
        }
        // A dead record that would count as free is passed over and never touched.
        m.ram8(field_addr(gm_actor(15), SPR_MISC), 0x10);
        // Dead record 15 guards the count: if it were taken as free, the row with one free enemy
        // would reach 2 and be cleared. It is also missing from the allowed ranges below, so a
        // write to it fails.
        ASSERT_EQ(m.call(Zq_019714, 0x019714), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, A0}));
        EXPECT_TRUE(m.kept({D0, D1, A0}));
        // 12 bytes is exactly the room for the three saved longs D0, D1 and A0, so the routine
        // makes no nested call that would push a return address.
        std::vector<ram_range_t> allowed = {{m.entry.a[7] - 12, 12}};
        for (int k = 0; k < i; k++) {
            const uint32_t e = gm_actor(k * 2);
            // 0x31 becoming 0x21 shows that bit 4 alone is removed and that bits 5 and 0 survive.
            EXPECT_TRUE(m.ram8_is(field_addr(e, SPR_MISC), c.cleared ? 0x21 : 0x31));
            EXPECT_TRUE(m.ram32_is(field_addr(e, ACT_VSPEED), c.cleared ? 0 : 0x12345));
            allowed.push_back({field_addr(e, SPR_MISC), 1});
            allowed.push_back({field_addr(e, ACT_VSPEED), 4});
        }
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

// A jingle needs a stage number that differs from the previous one, no freeze running and no enemy
// hold. The tune needs all of that, plus the music flag set and the demo-sound gate open. The flag
// is reset to 0 on every path, so a refused request is not made again later.
TEST(PlayerStageMusic, NewStageJingleAndTune) {
    struct Case {
        const char* name;
        uint32_t prev, freeze, hold, flag, demo_off;
        bool jingle, tune;
    };
    const Case cases[] = {{"same stage: only the flag is spent", 5, 0, 0, 1, 0, false, false},
                          {"freeze running: the flag is spent anyway", 4, 9, 0, 1, 0, false, false},
                          {"enemy hold", 4, 0, 1, 1, 0, false, false},
                          {"new stage, no tune asked", 4, 0, 0, 0, 0, true, false},
                          {"tune refused by the demo-sound gate", 4, 0, 0, 1, 0xFF, true, false},
                          {"tune asked: the music change request", 4, 0, 0, 1, 0, true, true}};
    // The tune path ends in the routine at 0x045B5C. Without a native version of it the call must
    // return -1, but the tune number is already in the request word by then.
    const bool music = native(Zq_045B5C, 0x045B5C);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        m.ram16(GM_STAGE_NUMBER, 5);
        m.ram16(GM_STAGE_NUMBER_PREV, c.prev);
        m.ram16(GM_FREEZE_TIMER, c.freeze);
        m.ram8(GM_ENEMY_HOLD_FLAG, c.hold);
        m.ram8(PLAYER_STAGE_MUSIC_FLAG, c.flag);
        m.ram8(GM_DEMO_SOUND_OFF, c.demo_off);
        m.ram16(GM_STAGE_TUNE, 0x33);
        m.ram16(PLAYER_ROUND_PARAM_1, 0x44);
        // The routine returns the stage number in the low word of D0. The high half must come back
        // unchanged, so 0xABCD0000 becomes 0xABCD0005.
        m.regs.d[0] = 0xABCD0000;
        const int32_t got = m.call(Zq_017A26, 0x017A26);
        if (c.tune && !music) {
            EXPECT_EQ(got, -1);
            EXPECT_TRUE(m.ram16_is(GM_MUSIC_REQUEST, 0x33));
            continue;
        }
        ASSERT_EQ(got, 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, 0xABCD0005));
        EXPECT_TRUE(m.ram8_is(PLAYER_STAGE_MUSIC_FLAG, 0));
        // With a tune the music routine may write its own state, so the closed write set applies
        // to the other rows only.
        if (!c.tune) {
            // A range of 0 bytes allows nothing. In the rows without a jingle this turns any
            // change to the delay or the code into a failure.
            EXPECT_TRUE(m.changed_only({{PLAYER_STAGE_MUSIC_FLAG, 1},
                                        {GM_JINGLE_DELAY, c.jingle ? 2u : 0u},
                                        {GM_JINGLE_CODE, c.jingle ? 2u : 0u}}));
        }
        if (c.jingle) {
            EXPECT_TRUE(m.ram16_is(GM_JINGLE_DELAY, 4));
            // The jingle code comes from the round parameter 0x44 and not from the stage tune
            // 0x33. The two values differ so that a mix-up is noticed.
            EXPECT_TRUE(m.ram16_is(GM_JINGLE_CODE, 0x44));
        }
    }
}

// The levels are the item bits of a row plus the character's bonus for that row. With the values
// below, row 1 gives 2 + 30 = 32, row 2 gives 3 + 20 = 23 and row 3 gives 4 + 10 = 14, while row 0
// stays 1. Fixed levels and a running freeze then replace some of the sums with 6.
TEST(PlayerAbility, LevelsPatternAndFlash) {
    struct Case {
        const char* name;
        // In a game (mode 2) the fixed flag forces rows 1 and 3 to 6. Outside one (mode 0) it has
        // no effect of its own, and the freeze then forces row 3 alone, leaving row 1 at 32.
        uint32_t fixed, mode, freeze, flash, hold, prev, shot_kind;
        uint8_t rows[4]; // rows 0-3 as written
        // The flash phase acts in two separate ways. Together with a freeze it changes the sprite
        // colour to 178. Together with held fire it picks the second palette source, 8 bytes after
        // the first, which is the length of one copy of two longs. The pattern byte depends on
        // held fire alone.
        uint32_t colour, pattern, source;
    };
    // Base levels 1, 2, 3, 4 (rows 0-3); character bonus 10, 20, 30 for rows 3, 2, 1.
    const Case cases[] = {
        {"plain", 0, 2, 0, 0, 0, 9, 0, {1, 32, 23, 14}, 0x22, 0, 0x0195F4 + 16},
        {"shot bonus on the running stage", 0, 2, 0, 0, 0, 5, 2, {1, 32, 23, 14}, 0x22, 0, 0x0195F4 + 16},
        {"shot bonus needs a kind above 0",
         0,
         2,
         0,
         0,
         0,
         5,
         0xFFFF,
         {1, 32, 23, 14},
         0x22,
         0,
         0x0195F4 + 16},
        {"fixed levels in a game", 1, 2, 0, 0, 0, 9, 0, {1, 6, 23, 6}, 0x22, 0, 0x0195F4 + 16},
        {"fixed flag outside a game: freeze rules",
         1,
         0,
         5,
         1,
         0,
         9,
         0,
         {1, 32, 23, 6},
         178,
         0,
         0x0195F4 + 16},
        {"freeze, flash phase off", 0, 2, 5, 0, 0, 9, 0, {1, 32, 23, 6}, 0x22, 0, 0x0195F4 + 16},
        {"held fire, flash phase on", 0, 2, 0, 1, 1, 9, 0, {1, 32, 23, 14}, 0x22, 0x77, 0x0195FC + 16},
        {"held fire, flash phase off", 0, 2, 0, 0, 1, 9, 0, {1, 32, 23, 14}, 0x22, 0x77, 0x0195F4 + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        // Player 2 with character 1 is used, so the tables are read at index 1 and a missing index
        // would find different data.
        const uint32_t rec = m.play(1);
        m.ram16(field_addr(rec, ACT_CHARACTER_OFFSET), 1);
        m.rom_bytes(PLAYER_ROM_SETUP_COLOUR, {0x11, 0x22});
        // The three bonus bytes run against the row order: the first belongs to row 3, the second
        // to row 2 and the third to row 1. Row 0 has no bonus.
        m.rom_bytes(PLAYER_ROM_BONUS + 4, {10, 20, 30});
        m.rom8(PLAYER_ROM_HOLD_PATTERN + 1, 0x77);
        m.rom32(PLAYER_ROM_FLASH_DEST + 4, 0x444000);
        // The offset is a signed word: 0xFFF0 is -16, so the copy goes to 0x444000 - 16 =
        // 0x443FF0. Treating it as unsigned would land 64 KB too high.
        m.rom16(PLAYER_ROM_FLASH_OFFSET + 2, 0xFFF0);
        // The item bits and the ability levels share one layout: 8 bytes per row with the player
        // number as the byte offset. The + 1 therefore selects player 2 in every row.
        for (uint32_t row = 0; row < 4; row++) m.ram8(GM_PLAYER_ITEM_BITS + 1 + 8 * row, row + 1);
        m.ram8(PLAYER_FIXED_ABILITY, c.fixed);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram16(GM_FREEZE_TIMER, c.freeze);
        m.ram8(GM_GAME_TICK_LOW, c.flash);
        m.ram8(GM_BUTTON_HOLD_LONG + 1, c.hold);
        m.ram16(GM_STAGE_NUMBER, 5);
        m.ram16(GM_STAGE_NUMBER_PREV, c.prev);
        m.ram16(field_addr(rec, ACT_SHOT_KIND), c.shot_kind);
        // The old pattern must be replaced by 0 when fire is not held, and 0x99 shows whether that
        // write happens.
        m.ram8(PLAYER_SHOT_PATTERN + 1, 0x99);
        ASSERT_EQ(m.call(Zq_019414, 0x019414), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, A0, A1, A2, A3, A4}));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, A0, A1, A2, A3, A4}));
        for (uint32_t row = 0; row < 4; row++)
            EXPECT_TRUE(m.ram8_is(GM_PLAYER_ABILITY + 1 + 8 * row, c.rows[row]));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_COLOUR), c.colour));
        EXPECT_TRUE(m.ram8_is(PLAYER_SHOT_PATTERN + 1, c.pattern));
        EXPECT_TRUE(copy_queued(m, 0, 2, 0x443FF0, c.source));
        // The ranges list single bytes of player 2, so a write to player 1's neighbouring level,
        // pattern or colour is caught.
        std::vector<ram_range_t> allowed = {{field_addr(rec, SPR_COLOUR), 1},
                                            {PLAYER_SHOT_PATTERN + 1, 1},
                                            {SLOT0, DEFERRED_COPY_SIZE},
                                            {m.entry.a[7] - 128, 128}};
        for (uint32_t row = 0; row < 4; row++) allowed.push_back({GM_PLAYER_ABILITY + 1 + 8 * row, 1});
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

// The walk behaviour of every character's block (behaviour 1: frame routine 0x1F0000, animation
// 11 of the record's table) for the re-entry and the start.
void walk_behaviour(Machine& m, uint32_t rec) {
    m.ram32(field_addr(rec, ACT_BEHAVIOUR_TABLE), 0x1E0100);
    m.rom32(0x1E0100 + 4, 0x1F0000);
    m.rom16(0x01BE98 + 2, 11);
    m.rom16(0x01BEA2 + 2, 0x21);
    m.ram32(field_addr(rec, ACT_ANIM_TABLE), 0x1E0200);
    m.rom32(0x1E0200 + 4 * 11, 0x1E0300);
}

// Re-entry puts an existing record back at its start point, while the start tested further down
// also fills in the tables, lives and timers. The rows vary one condition at a time around the
// first, so a failing row points to the rule that broke.
TEST(PlayerReEntry, StartPointEffectShotKindAndClears) {
    struct Case {
        const char* name;
        uint32_t p, stage_prev, area, alt, keep, enemies_free;
        // Expected afterwards.
        uint32_t effect; // 0: none
        // Follows the rule of the calm-down count: two free enemies are cleared, exactly one is
        // left alone.
        bool calmed;
    };
    // Stage 5 runs; area 3's effect code 0x0123, area 16's 0x0145 unless the alternative flag.
    const Case cases[] = {
        {"same stage: the entry effect, the shot kind reloaded", 0, 5, 3, 0, 0, 2, 0x0123, true},
        {"player 2 at its own start point", 1, 5, 3, 0, 0, 2, 0x0123, true},
        {"area 16 with the alternative flag: effect 246", 0, 5, 16, 1, 0, 2, 246, true},
        {"area 16 without it", 0, 5, 16, 0, 0, 2, 0x0145, true},
        {"a new stage: no entry effect", 0, 4, 3, 0, 0, 2, 0, true},
        {"the kept shot kind stays", 0, 5, 3, 0, 1, 2, 0x0123, true},
        {"exactly one free enemy keeps the calm", 0, 5, 3, 0, 0, 1, 0x0123, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        const uint32_t rec = m.play(c.p);
        walk_behaviour(m, rec);
        m.ram16(field_addr(rec, ACT_CHARACTER_OFFSET), 1);
        m.ram16(field_addr(rec, ACT_CHARACTER_BASE), 2); // character 3
        // 9 is not the ROM's 33 for character 3, so the result tells a reload apart from a kept
        // kind.
        m.ram16(field_addr(rec, ACT_SHOT_KIND), 9);
        // The two bytes test single bits. SPR_MISC goes from 0x01 to 0x81, so bit 7 is added, and
        // SPR_STATUS goes from 0x41 to 0x01, so bit 6 is removed. Bit 0 has to survive in both.
        m.ram8(field_addr(rec, SPR_MISC), 0x01);
        m.ram8(field_addr(rec, SPR_STATUS), 0x41);
        m.rom16(PLAYER_ROM_SHOT_KIND + 2 * 3, 33);
        m.rom_words(PLAYER_ROM_START_POS, {10, 20, 110, 120});
        // Areas count from 1 but the tables from 0, so area 3 uses entry 2 and area 16 entry 15. A
        // code takes one word; a position row takes 8 bytes, an x, y pair for each player.
        m.rom16(PLAYER_ROM_EFFECT_CODE + 2 * 2, 0x0123);
        m.rom16(PLAYER_ROM_EFFECT_CODE + 2 * 15, 0x0145);
        m.rom_words(PLAYER_ROM_EFFECT_POS + 8 * 2, {30, 40, 130, 140});
        m.rom_words(PLAYER_ROM_EFFECT_POS + 8 * 15, {50, 60, 150, 160});
        m.ram16(GM_STAGE_NUMBER, 5);
        m.ram16(GM_STAGE_NUMBER_PREV, c.stage_prev);
        m.ram16(GM_STAGE_AREA, c.area);
        m.ram8(GM_STAGE_ALT_FLAG, c.alt);
        m.ram8(GM_SHOT_KEEP_FLAG, c.keep);
        for (uint32_t row = 0; row < 4; row++) m.ram8(GM_PLAYER_ITEM_BITS + c.p + 8 * row, 7);
        m.ram8(GM_PLAYER_ITEM_FLAGS + c.p, 0xFF);
        // Both players' bits are set, and only the bit of the player who re-enters may go: player
        // 1 leaves 0x02 and player 2 leaves 0x01.
        m.ram8(GM_ROUND_PLAYER_BITS, 0x03);
        // One enemy free, and a second one unless the row keeps the calm.
        for (uint32_t i = 0; i < c.enemies_free; i++) {
            m.ram8(field_addr(gm_actor(i), SPR_FLAGS), 0x80);
            m.ram8(field_addr(gm_actor(i), SPR_MISC), 0x10);
        }
        // This routine takes the record in A6, unlike the start at 0x017876, which gets it as a
        // long on the stack.
        m.regs.a[6] = rec;
        // The high halves are marked because the routine returns words: D0 and D1 must keep 0x1234
        // and 0x5678 above the new low words.
        m.regs.d[0] = 0x12340000;
        m.regs.d[1] = 0x56780000;
        ASSERT_EQ(m.call(Zq_0177BC, 0x0177BC), 0);
        EXPECT_TRUE(m.returned());
        // Walking again, out of reach and blinking, at the start point.
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_BEHAVIOUR_NUMBER), 1));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_FRAME_ROUTINE), 0x1F0000));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_ANIM_SCRIPT), 0x1E0300));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_MISC), 0x81));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_STATUS), 0x01));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_X_INT), c.p ? 110 : 10));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_Y_INT), c.p ? 120 : 20));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_TARGET_POS_X_INT), c.p ? 110 : 10));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_TARGET_POS_Y_INT), c.p ? 120 : 20));
        // The blink time after a re-entry is 180; a joining player gets 120.
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_BLINK + c.p, 180));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_SHOT_KIND), c.keep ? 9 : 33));
        // The entry clears.
        for (uint32_t row = 0; row < 4; row++) EXPECT_TRUE(m.ram8_is(GM_PLAYER_ITEM_BITS + c.p + 8 * row, 0));
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_ITEM_FLAGS + c.p, 0));
        EXPECT_TRUE(m.ram8_is(GM_ROUND_PLAYER_BITS, c.p ? 0x01 : 0x02));
        for (uint32_t i = 0; i < c.enemies_free; i++)
            EXPECT_TRUE(m.ram8_is(field_addr(gm_actor(i), SPR_MISC), c.calmed ? 0 : 0x10));
        const uint32_t e = GM_EFFECT_POOL;
        if (c.effect) {
            // The alternative flag changes the effect code to 246 but not the place, so both rows
            // of area 16 expect the position from entry 15. For player 2 the coordinates are 100
            // higher, as in (130, 140) for area 3.
            const uint32_t base = c.area == 16 ? 50 : 30;
            EXPECT_TRUE(m.ram16_is(field_addr(e, OBJ_EFFECT_CODE), c.effect));
            EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_X_INT), base + 100 * c.p));
            EXPECT_TRUE(m.ram16_is(field_addr(e, SPR_Y_INT), base + 10 + 100 * c.p));
        } else {
            // On a new stage the first effect record must stay free. The pool and its counter are
            // also left out of the allowed ranges then.
            EXPECT_TRUE(m.ram8_is(field_addr(e, SPR_FLAGS), 0));
        }
        // D0.w = the player, D1.w = the character, or the stage number with the kind kept.
        EXPECT_TRUE(m.reg(D0, 0x12340000 | c.p));
        EXPECT_TRUE(m.reg(D1, 0x56780000 | (c.keep ? 5 : 3)));
        std::vector<ram_range_t> allowed = {{rec, ACTOR_SIZE},
                                            {GM_PLAYER_BLINK + c.p, 1},
                                            {GM_PLAYER_ITEM_FLAGS + c.p, 1},
                                            {GM_ROUND_PLAYER_BITS, 1},
                                            {m.entry.a[7] - 128, 128}};
        for (uint32_t row = 0; row < 4; row++) allowed.push_back({GM_PLAYER_ITEM_BITS + c.p + 8 * row, 1});
        for (uint32_t i = 0; i < c.enemies_free; i++)
            allowed.push_back({field_addr(gm_actor(i), SPR_MISC), 1});
        if (c.effect) {
            allowed.push_back({e, OBJECT_SIZE});
            allowed.push_back({GM_EFFECT_COUNTER, 2});
        }
        EXPECT_TRUE(m.changed_only(allowed));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

// The start fills player 2's record from the character and player tables, sets lives and timers,
// performs the entry clears, requests the stage music, and finally sets behaviour 1 and steps its
// animation once. The last row makes that final step fail to show what has been written by then.
TEST(PlayerJoin, StartValues) {
    struct Case {
        const char* name;
        // The lives are bits 2-3 of the EEPROM word plus 1: 0x000C gives 3 + 1 = 4 and 0x0004
        // gives 1 + 1 = 2. 0xFFF3 has every other bit set and still gives 1, so no other bit may
        // count.
        uint32_t eeprom, keep, stage_prev, script_frame;
        int32_t result;
        uint32_t lives, shot_kind;
    };
    // Stage 5 runs; a previous stage word of 5 means the round goes on: the entry effect.
    const Case cases[] = {
        {"settings bits 2-3 = 3: four lives", 0x000C, 0, 4, 0x0777, 0, 4, 33},
        {"bits 2-3 = 0: one life", 0xFFF3, 0, 4, 0x0777, 0, 1, 33},
        {"kept shot kind: the joining player cannot fire", 0x0004, 1, 4, 0x0777, 0, 2, 0xFFFF},
        {"the round goes on: the entry effect", 0x0004, 0, 5, 0x0777, 0, 2, 33},
        // The walk script ends at once with a follow-up the step does not know.
        {"the animation step bails", 0x0004, 0, 4, 0, -1, 2, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        const uint32_t rec = m.play(1);
        m.ram16(field_addr(rec, ACT_CHARACTER_OFFSET), 3);
        character_rows(m, 3, 0x1234); // the start does not test the block's first long
        // This replaces the animation table address that character_rows has just written, so it
        // has to come after that call.
        m.rom32(PLAYER_ROM_ANIM_TABLE + 8 * 3, 0x1E0200);
        m.rom32(0x1E0034 + 4, 0x1F0000); // behaviour 1's frame routine
        m.rom16(0x01BE98 + 2, 11);       // and its animation
        m.rom16(0x01BEA2 + 2, 0x21);     // and movement kind
        m.rom32(0x1E0200 + 4 * 11, 0x1E0300);
        // A script step is a frame word followed by a delay word. Frame 0x0777 with delay 5 leaves
        // the cursor at 0x1E0304, just past the pair. A frame of 0 ends the script, and the word
        // after it is then read as the follow-up, here 9.
        m.rom_words(0x1E0300, {c.script_frame, c.script_frame ? 5u : 9u});
        m.rom_words(PLAYER_ROM_START_POS, {10, 20, 110, 120});
        m.rom32(PLAYER_ROM_START_INPUT + 4, GM_INPUT_PLAYER_2);
        m.rom_bytes(PLAYER_ROM_START_COLOUR, {0x11, 0x22});
        m.rom16(PLAYER_ROM_EFFECT_CODE + 2 * 2, 0x0123);
        m.rom_words(PLAYER_ROM_EFFECT_POS + 8 * 2, {30, 40, 130, 140});
        m.ram16(GM_STAGE_AREA, 3);
        m.ram16(PLAYER_EEPROM_WORD_10, c.eeprom);
        m.ram8(GM_SHOT_KEEP_FLAG, c.keep);
        m.ram16(PLAYER_ROUND_TIMER_RELOAD, 600);
        // Each timer is a pair of words, and the start copies the second over the first: {1, 2, 3,
        // 4} must give 2 at offset 0 and 4 at offset 4. This happens for both players, although
        // only player 2 joins.
        m.ram_words(GM_PLAYER_TIMER, {1, 2, 3, 4});
        m.ram8(GM_JOIN_REQUEST + 1, 1);
        m.ram16(GM_STAGE_NUMBER, 5);
        m.ram16(GM_STAGE_NUMBER_PREV, c.stage_prev);
        m.ram16(PLAYER_ROUND_PARAM_1, 0x44);
        m.ram8(PLAYER_STAGE_MUSIC_FLAG, 1);
        // Closing the gate keeps the test independent of the music routine at 0x045B5C. The flag
        // is still spent and the jingle still set, while the music request stays 0.
        m.ram8(GM_DEMO_SOUND_OFF, 0xFF); // the stage tune is refused by the gate
        m.ram8(field_addr(GM_SPECIAL_POOL, SPR_FLAGS), 0x80);
        m.ram8(GM_PLAYER_ITEM_FLAGS + 1, 0xFF);
        ASSERT_EQ(m.call(Zq_017876, 0x017876, {L(rec)}), c.result);
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_LIVES + 1, c.lives));
        // With the keep flag set, re-entry leaves the shot kind as it was, but a start has no
        // earlier kind to keep and writes 0xFFFF.
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_SHOT_KIND), c.shot_kind));
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_BLINK + 1, 120));
        EXPECT_TRUE(m.ram16_is(GM_ROUND_TIMER, 600));
        EXPECT_TRUE(m.ram8_is(GM_JOIN_REQUEST + 1, 0));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_X_INT), 110));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_Y_INT), 120));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_TARGET_POS_X_INT), 110));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_COLOUR), 0x22));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_MISC), 0x80));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, ACT_JUMP_CURVE), 255));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_TARGET), GM_INPUT_PLAYER_2));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_HITBOX_WORD), PLAYER_HITBOX));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_BEHAVIOUR_TABLE), 0x1E0034));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_ANIM_TABLE), 0x1E0200));
        // Set behaviour 1 with its animation.
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_BEHAVIOUR_NUMBER), 1));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_FRAME_ROUTINE), 0x1F0000));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_ANIM_NUMBER), 11));
        // Everything checked up to here is written before the animation step, so it holds in the
        // bailing row too. The checks below need the step and the return.
        if (c.result < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, A4, A6}));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, A4, A6}));
        // Drawn mirrored on player 2's side; the first frame of the walk animation.
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_FLAGS), 0x86));
        EXPECT_TRUE(m.ram8_is(field_addr(rec, SPR_FACING), 0x01));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, SPR_SPRITE), 0x0777));
        EXPECT_TRUE(m.ram32_is(field_addr(rec, ACT_ANIM_CURSOR), 0x1E0304));
        EXPECT_TRUE(m.ram16_is(field_addr(rec, ACT_ANIM_DELAY), 5));
        // The entry clears, the palette, both player timers, the special marking, the jingle.
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_ITEM_FLAGS + 1, 0));
        EXPECT_TRUE(copy_queued(m, 0, 32, 0x445100, 0x01988C + 3 * 128));
        EXPECT_TRUE(m.ram16_is(GM_PLAYER_TIMER, 2));
        EXPECT_TRUE(m.ram16_is(GM_PLAYER_TIMER + 4, 4));
        EXPECT_TRUE(m.ram8_is(field_addr(GM_SPECIAL_POOL, SPR_MISC), 0x80));
        EXPECT_TRUE(m.ram8_is(field_addr(GM_SPECIAL_POOL, PLAYER_SPECIAL_DONE), 1));
        EXPECT_TRUE(m.ram8_is(PLAYER_STAGE_MUSIC_FLAG, 0));
        // The entry effect and the jingle exclude each other: an unchanged stage number gives the
        // effect, a changed one gives the jingle.
        const bool effect = c.stage_prev == 5; // and no jingle: the stage has not changed
        EXPECT_TRUE(m.ram16_is(GM_JINGLE_DELAY, effect ? 0 : 4));
        EXPECT_TRUE(m.ram16_is(GM_JINGLE_CODE, effect ? 0 : 0x44));
        EXPECT_TRUE(m.ram16_is(GM_MUSIC_REQUEST, 0));
        EXPECT_TRUE(m.ram16_is(field_addr(GM_EFFECT_POOL, OBJ_EFFECT_CODE), effect ? 0x0123 : 0));
        if (effect) {
            EXPECT_TRUE(m.ram16_is(field_addr(GM_EFFECT_POOL, SPR_X_INT), 130));
            EXPECT_TRUE(m.ram16_is(field_addr(GM_EFFECT_POOL, SPR_Y_INT), 140));
        }
        // The record is allowed as a whole since nearly all of it is rebuilt, but the shared
        // tables are listed byte by byte for player 2. A start that disturbed player 1's lives,
        // blink time or item flags would fail here.
        std::vector<ram_range_t> allowed = {{rec, ACTOR_SIZE},
                                            {GM_PLAYER_LIVES + 1, 1},
                                            {GM_PLAYER_BLINK + 1, 1},
                                            {GM_ROUND_TIMER, 2},
                                            {GM_PLAYER_TIMER, 8},
                                            {GM_JOIN_REQUEST + 1, 1},
                                            {GM_PLAYER_ITEM_FLAGS + 1, 1},
                                            {GM_ROUND_PLAYER_BITS, 1},
                                            {SLOT0, DEFERRED_COPY_SIZE},
                                            {field_addr(GM_SPECIAL_POOL, SPR_MISC), 1},
                                            {field_addr(GM_SPECIAL_POOL, PLAYER_SPECIAL_DONE), 1},
                                            {PLAYER_STAGE_MUSIC_FLAG, 1},
                                            {GM_JINGLE_DELAY, 2},
                                            {GM_JINGLE_CODE, 2},
                                            {m.entry.a[7] - 256, 256}};
        for (uint32_t row = 0; row < 4; row++) allowed.push_back({GM_PLAYER_ITEM_BITS + 1 + 8 * row, 1});
        if (effect) {
            allowed.push_back({GM_EFFECT_POOL, OBJECT_SIZE});
            allowed.push_back({GM_EFFECT_COUNTER, 2});
        }
        EXPECT_TRUE(m.changed_only(allowed));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

} // namespace
