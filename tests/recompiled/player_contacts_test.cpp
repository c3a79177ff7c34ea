// Player contacts and scoring: enemies taken, hitting or knocked out; the special objects; the
// plorbs landed on, burst and pushed; the effect objects collected; the knock-out sound check.
#include "player_fixture.h"

#include <gtest/gtest.h>

using namespace playerfix;

namespace {

// Bit 7 of the facing byte marks an enemy that can be taken and bit 1 records that it was taken.
// The wait is a signed word and has to run out before a marked enemy can be taken. With the
// default x the enemy stands on the test player's spot at (100, 100).
uint32_t enemy(Machine& m, uint32_t i, uint32_t facing, int16_t wait, uint32_t x = 100) {
    const uint32_t e = gm_actor(i);
    m.ram8(field_addr(e, SPR_FLAGS), 0x84);
    m.ram8(field_addr(e, SPR_FACING), facing);
    m.ram16(field_addr(e, ENEMY_TAKE_WAIT), static_cast<uint16_t>(wait));
    place(m, e, x, 100);
    return e;
}

TEST(PlayerEnemyContact, TakesHitsAndKnockOuts) {
    constexpr uint32_t MUSIC_GAP_BYTE = 0x40A1DC;
    constexpr uint32_t KO_BONUS = 0x0AB834;
    // The facing values are those before the call, the want values those after it. The taker is
    // the player's number counted from 1, with 0 for no take.
    struct Case {
        const char* name;
        uint32_t misc, freeze, demo_off, mode;
        uint32_t facing0, facing1, facing2;
        int16_t wait0;
        uint32_t want_facing0, want_facing2, taker;
        bool music, hit, knock_outs;
    };
    // Bit 1 is cleared first and set again only by a take. So 0x82 ends as 0x82 for an enemy that
    // was taken and as 0x80 for one that was not reached or is still waiting. A demo_off of 0xFF
    // keeps the take in the first row from asking for music.
    const Case cases[] = {
        // Enemy 0 is marked and ready: taken; enemy 1 would hit but the blinking player is out of
        // reach, which ends that player's loop before enemy 2, also marked and ready.
        {"blinking player takes, is not hit, and stops", 0x80, 0, 0xFF, 0, 0x82, 0, 0x82, 0, 0x82, 0x80, 1,
         false, false, false},
        {"a marked enemy still waiting hits", 0x80, 0, 0xFF, 0, 0x82, 0, 0, 5, 0x80, 0, 0, false, false,
         false},
        // Outside a game the change is made at once: the tune playing (0) is stopped.
        {"the take asks for the music through the gate", 0x80, 0, 0, 0, 0x80, 0, 0, 0, 0x82, 0, 1, true,
         false, false},
        {"a hit starts the player's sequence and ends its loop", 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, false,
         true, false},
        {"a freeze knocks every unmarked enemy out", 0, 9, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        boxes(m);
        // The long is a pointer to a table of words indexed by the stage area. Area 3 reads the
        // word at 0x1E0000 + 6, which gives the 777 that a take puts in the timers.
        m.rom32(0x017D68, 0x1E0000);
        m.rom16(0x1E0000 + 2 * 3, 777);
        m.rom16(KO_BONUS + 2 * 6, 0x55); // by the word +78 of A6, the player
        m.ram16(GM_STAGE_AREA, 3);
        // A hit copies this counter into the enemy round tag, so 42 has to turn up there in the
        // hit row and 0 in the others.
        m.ram16(GM_ROUND_COUNTER, 42);
        m.ram8(GM_DEMO_SOUND_OFF, c.demo_off);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram16(GM_FREEZE_TIMER, c.freeze);
        // Four different values show which timer was reloaded from which: after a hit the first
        // becomes 2 and the third becomes 4, each taken from the word behind it.
        m.ram_words(GM_PLAYER_TIMER, {1, 2, 3, 4});
        const uint32_t pl = m.play(0);
        place(m, pl, 100, 100);
        m.ram16(field_addr(pl, ACT_HITBOX_WORD), PLAYER_HITBOX);
        m.ram16(field_addr(pl, PLAYER_KO_WORD), 6);
        m.ram16(field_addr(pl, ACT_BEHAVIOUR_NUMBER), 1);
        // Bit 7 of this byte makes the player blink, which shields from hits but does not prevent
        // a take.
        m.ram8(field_addr(pl, SPR_MISC), c.misc);
        enemy(m, 0, c.facing0, c.wait0);
        enemy(m, 1, c.facing1, 0);
        enemy(m, 2, c.facing2, 0);
        enemy(m, 3, 0x82, 0, 300); // marked, far away: only loses its taken bit
        // It stands on the player's spot and is unmarked, so it would hit or be knocked out if bit
        // 6 of its misc byte did not exclude it. Its fields are missing from the allowed ranges,
        // so any change to it fails.
        enemy(m, 4, 0, 0);
        m.ram8(field_addr(gm_actor(4), SPR_MISC), 0x40); // not tested at all
        // A behaviour number of 1 makes the reset to 0 by a knock-out visible.
        for (uint32_t i = 0; i < 3; i++) m.ram16(field_addr(gm_actor(i), ACT_BEHAVIOUR_NUMBER), 1);
        // One live special object is enough to see the marking that goes with a take or a hit. In
        // the other rows it must stay unchanged.
        m.ram8(field_addr(GM_SPECIAL_POOL, SPR_FLAGS), 0x80);
        // The routine takes its player from A6 and not from a stack argument.
        m.regs.a[6] = pl;
        ASSERT_EQ(m.call(Zq_017B9C, 0x017B9C), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, A0, A1, A2, A3}));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, A0, A1, A2, A3}));
        EXPECT_TRUE(m.ram8_is(field_addr(gm_actor(0), SPR_FACING), c.want_facing0));
        EXPECT_TRUE(m.ram8_is(field_addr(gm_actor(2), SPR_FACING), c.want_facing2));
        // Enemy 3 loses its taken bit even in rows where the loop over the enemies ends early, so
        // the clearing is done for all of them before contacts are tested.
        EXPECT_TRUE(m.ram8_is(field_addr(gm_actor(3), SPR_FACING), 0x80));
        // The player's hitbox word must have its old value when the routine returns, on the early
        // exits as well.
        EXPECT_TRUE(m.ram16_is(field_addr(pl, ACT_HITBOX_WORD), PLAYER_HITBOX));
        // A hit writes hit kind 1 to the player and resets the behaviour number to 0. A knock-out
        // does the same to an enemy, but with hit kind 2.
        EXPECT_TRUE(m.ram16_is(field_addr(pl, ACT_HIT_KIND), c.hit ? 1 : 0));
        EXPECT_TRUE(m.ram16_is(field_addr(pl, ACT_BEHAVIOUR_NUMBER), c.hit ? 0 : 1));
        EXPECT_TRUE(m.ram8_is(PLAYER_HITS, c.hit ? 1 : 0));
        EXPECT_TRUE(m.ram16_is(GM_ENEMY_ROUND_TAG, c.hit ? 42 : 0));
        for (uint32_t i = 0; i < 3; i++) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(m.ram16_is(field_addr(gm_actor(i), ACT_HIT_KIND), c.knock_outs ? 2 : 0));
            EXPECT_TRUE(m.ram16_is(field_addr(gm_actor(i), ACT_BEHAVIOUR_NUMBER), c.knock_outs ? 0 : 1));
            // The bonus code is looked up through the player's word 6, which reads the 0x55 stored
            // at KO_BONUS + 12.
            EXPECT_TRUE(m.ram16_is(field_addr(gm_actor(i), ACT_BONUS_CODE), c.knock_outs ? 0x55 : 0));
        }
        EXPECT_EQ(m.port_writes().empty(), !c.music); // the stop of the tune goes to the sound module
        // These ranges hold for all rows; the blocks below add more only for the outcome that the
        // row expects, so a side effect of another outcome is caught.
        std::vector<ram_range_t> allowed = {{field_addr(gm_actor(0), SPR_FACING), 1},
                                            {field_addr(gm_actor(2), SPR_FACING), 1},
                                            {field_addr(gm_actor(3), SPR_FACING), 1},
                                            {m.entry.a[7] - 128, 128}};
        if (c.taker || c.hit) {
            // The timers reloaded (a take then sets all four) and the special-object marking.
            EXPECT_TRUE(m.ram8_is(field_addr(GM_SPECIAL_POOL, SPR_MISC), 0x80));
            EXPECT_TRUE(m.ram8_is(field_addr(GM_SPECIAL_POOL, PLAYER_SPECIAL_DONE), 1));
            allowed.insert(allowed.end(), {{GM_PLAYER_TIMER, 8},
                                           {field_addr(GM_SPECIAL_POOL, SPR_MISC), 1},
                                           {field_addr(GM_SPECIAL_POOL, PLAYER_SPECIAL_DONE), 1}});
        }
        if (c.taker) {
            EXPECT_TRUE(m.ram16_is(PLAYER_TAKER, c.taker));
            EXPECT_TRUE(m.ram16_is(PLAYER_TAKE_PAUSE, 90));
            // All four timers get the table value here, so the values that the reload left in the
            // first and third no longer show.
            for (uint32_t i = 0; i < 4; i++) EXPECT_TRUE(m.ram16_is(GM_PLAYER_TIMER + 2 * i, 777));
            allowed.insert(allowed.end(), {{PLAYER_TAKER, 2}, {PLAYER_TAKE_PAUSE, 2}});
        }
        if (c.music) {
            // The request ends at 0xFFFF and not at a tune number, because the change is carried
            // out within the call and nothing is left pending.
            EXPECT_TRUE(m.ram16_is(GM_MUSIC_REQUEST, 0xFFFF));
            EXPECT_TRUE(m.ram16_is(GM_MUSIC_CURRENT, GM_MUSIC_NONE));
            EXPECT_TRUE(m.ram8_is(MUSIC_GAP_BYTE, 3));
            allowed.insert(allowed.end(),
                           {{GM_MUSIC_REQUEST, 2}, {GM_MUSIC_CURRENT, 2}, {MUSIC_GAP_BYTE, 2}});
        } else {
            EXPECT_TRUE(m.ram16_is(GM_MUSIC_REQUEST, 0));
        }
        if (c.hit) {
            // The reload copies the second timer into the first and the fourth into the third.
            // Without a take these values remain.
            EXPECT_TRUE(m.ram16_is(GM_PLAYER_TIMER, 2));
            EXPECT_TRUE(m.ram16_is(GM_PLAYER_TIMER + 4, 4));
            allowed.insert(allowed.end(), {{field_addr(pl, ACT_HIT_KIND), 2},
                                           {field_addr(pl, ACT_BEHAVIOUR_NUMBER), 2},
                                           {PLAYER_HITS, 1},
                                           {GM_ENEMY_ROUND_TAG, 2}});
        }
        if (c.knock_outs) {
            for (uint32_t i = 0; i < 3; i++)
                allowed.insert(allowed.end(), {{field_addr(gm_actor(i), ACT_HIT_KIND), 2},
                                               {field_addr(gm_actor(i), ACT_BEHAVIOUR_NUMBER), 2},
                                               {field_addr(gm_actor(i), ACT_BONUS_CODE), 2}});
        }
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

TEST(PlayerSpecialContact, OnlyHittablePlayersAndFreeSpecials) {
    // A touch ends in a call to this behaviour routine. Whether it has a native form decides which
    // outcome the touching row can have, so the test asks first.
    const bool behaviour = native(Zq_01BE54, 0x01BE54);
    struct Case {
        const char* name;
        uint32_t player_misc, special_misc, special_x;
        bool hit;
    };
    const Case cases[] = {{"blinking player", 0x80, 0, 100, false},
                          {"spent special", 0, 0x80, 100, false},
                          {"no touch", 0, 0, 200, false},
                          {"touch: the player is hit", 0, 0, 100, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        boxes(m);
        // Player 2 and the third special record are used, so the routine must get past the first
        // player and two empty records to find the touch.
        const uint32_t pl = m.play(1);
        place(m, pl, 100, 100);
        m.ram8(field_addr(pl, SPR_MISC), c.player_misc);
        const uint32_t s = GM_SPECIAL_POOL + OBJECT_SIZE * 2;
        m.ram8(field_addr(s, SPR_FLAGS), 0x80);
        m.ram8(field_addr(s, SPR_MISC), c.special_misc);
        place(m, s, c.special_x, 100);
        const int32_t got = m.call(Zq_017D70, 0x017D70);
        // Without the native behaviour the routine gives up with -1, but the hit kind has already
        // been written by then. The interpreter takes over from that state and not from the entry
        // state.
        if (c.hit && !behaviour) {
            EXPECT_EQ(got, -1);
            EXPECT_TRUE(m.ram16_is(field_addr(pl, ACT_HIT_KIND), 1));
            continue;
        }
        ASSERT_EQ(got, 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, A0, A1, A2}));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, A0, A1, A2}));
        // Only the rows without a hit pin down RAM, with nothing but stack bytes allowed. After a
        // hit the changes depend on the behaviour routine and are not listed here.
        if (!c.hit) {
            EXPECT_TRUE(m.changed_only({{m.entry.a[7] - 64, 64}}));
        }
    }
}

TEST(PlayerEffectContact, FirstFreeTouchingEffectPerPlayer) {
    PlayerMachine m;
    boxes(m);
    const uint32_t p0 = m.play(0);
    place(m, p0, 100, 100);
    // The two players qualify in different ways: player 1 through a non-zero behaviour number,
    // player 2 through its hit kind while its behaviour number stays 0.
    m.ram16(field_addr(p0, ACT_BEHAVIOUR_NUMBER), 1);
    const uint32_t p1 = m.play(1);
    place(m, p1, 300, 100);
    m.ram16(field_addr(p1, ACT_HIT_KIND), 2);
    auto effect = [&](uint32_t i, uint32_t flags, uint32_t misc, uint32_t x) {
        const uint32_t e = GM_EFFECT_POOL + OBJECT_SIZE * i;
        m.ram8(field_addr(e, SPR_FLAGS), flags);
        m.ram8(field_addr(e, SPR_MISC), misc);
        // The byte starts as 0xFE. Collecting replaces the low three bits, to 1 for player 1
        // (0xF9) and 3 for player 2 (0xFB), and keeps the upper five.
        m.ram8(field_addr(e, OBJ_EFFECT_FLAGS), 0xF8 | 6);
        place(m, e, x, 100);
        return e;
    };
    effect(0, 0x00, 0, 100);    // not live
    effect(1, 0x80, 0x80, 100); // already collected
    effect(2, 0x80, 0, 200);    // too far
    // Records 0 to 2 each fail one condition, so the first match is record 3. It lies 4 pixels
    // from the player, which still counts as a touch.
    const uint32_t e3 = effect(3, 0x80, 0, 104);
    const uint32_t e4 = effect(4, 0x80, 0, 100); // second touch of player 1: not taken
    const uint32_t e9 = effect(9, 0x80, 0, 300);
    // The upper halves are filled so that the checks below can tell word and byte writes from long
    // ones: D1 and D2 may change only in the low word, D5 only in the low byte.
    m.regs.d[1] = 0x11110000;
    m.regs.d[2] = 0x22220000;
    m.regs.d[5] = 0x55555555;
    ASSERT_EQ(m.call(Zq_0180DE, 0x0180DE), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram8_is(field_addr(e3, OBJ_EFFECT_FLAGS), 0xF9));
    EXPECT_TRUE(m.ram8_is(field_addr(e9, OBJ_EFFECT_FLAGS), 0xFB));
    // Record 4 touches player 1 as well but keeps 0xFE, because the search for a player ends at
    // the first match.
    EXPECT_TRUE(m.ram8_is(field_addr(e4, OBJ_EFFECT_FLAGS), 0xFE));
    EXPECT_TRUE(m.reg(D1, 0x1111FFFF));
    // The counter runs down from 71, so stopping at record 9 leaves 71 - 9 = 62 in the low word.
    EXPECT_TRUE(m.reg(D2, 0x22220000 | (71 - 9)));
    EXPECT_TRUE(m.reg(D4, 5));
    EXPECT_TRUE(m.reg(D5, 0x555555FB));
    EXPECT_TRUE(m.reg(D6, 2));
    EXPECT_TRUE(m.reg(A0, 0x404A48));
    // A1 stays at the record found by the last search, which is player 2's.
    EXPECT_TRUE(m.reg(A1, e9));
    EXPECT_TRUE(m.changed_only({{field_addr(e3, OBJ_EFFECT_FLAGS), 1},
                                {field_addr(e9, OBJ_EFFECT_FLAGS), 1},
                                {m.entry.a[7] - 64, 64}}));

    // A player standing still and not hit is not tested; a search that finds nothing leaves D2 at
    // 0xFFFF and A1 at the last record.
    PlayerMachine n;
    boxes(n);
    const uint32_t q = n.play(0);
    n.ram16(field_addr(q, ACT_HIT_KIND), 1);
    const uint32_t r1 = n.play(1);
    n.ram16(field_addr(r1, ACT_HIT_KIND), 0xFFFF);
    n.ram16(field_addr(r1, ACT_BEHAVIOUR_NUMBER), 3);
    // No effect record is set up on this machine, so the search has nothing to find and runs
    // through the whole pool.
    place(n, r1, 5000, 100);
    ASSERT_EQ(n.call(Zq_0180DE, 0x0180DE), 0);
    EXPECT_TRUE(n.reg(D2, 0xFFFF));
    // There are 72 records, numbered 0 to 71. The counter passes 0 and ends at 0xFFFF, but the
    // pointer is not moved on after the last miss.
    EXPECT_TRUE(n.reg(A1, GM_EFFECT_POOL + OBJECT_SIZE * 71));
    EXPECT_TRUE(n.changed_only({{n.entry.a[7] - 64, 64}}));
}

TEST(PlayerKnockOutSound, ByTheChainLength) {
    // A chain has ended when the burst count is 0 while the previous count is not. The knock-out
    // count then picks the sound. The state word holds player 1's state in its high byte and
    // player 2's in its low byte.
    struct Case {
        const char* name;
        uint32_t burst, prev, ko, state;
        int result;
        uint32_t sound, tally;
    };
    // A count of 1 or 0x83 plays sound 3, and 0x82 plays 17 and raises the tally by 0x80, or by
    // 0x81 if both players are in play: 10 becomes 0x8A or 0x8B. Counts from 2 to 0x81 give -1.
    const Case cases[] = {{"chain still running", 1, 1, 1, 0x0200, 0, 0, 10},
                          {"ended with no knock-out", 0, 2, 0, 0x0200, 0, 0, 10},
                          {"one knock-out", 0, 2, 1, 0x0200, 0, 3, 10},
                          {"0x83 counts as one", 0, 2, 0x83, 0x0200, 0, 3, 10},
                          {"0x82: the long chain", 0, 2, 0x82, 0x0200, 0, 17, 10 + 0x80},
                          {"0x82 with both players in play", 0, 2, 0x82, 0x0202, 0, 17, 10 + 0x81},
                          {"2 to 0x81 bails", 0, 2, 2, 0x0200, -1, 0, 10},
                          {"0x81 bails", 0, 2, 0x81, 0x0200, -1, 0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        m.ram16(GM_PLAYER_STATE, c.state);
        m.ram8(GM_BONUS_SPAWNS_LEFT, 10);
        // Player 1's chain ended with one knock-out; player 2's row is the case.
        m.ram_bytes(PLAYER_BURST_PREV, {1, c.prev});
        m.ram_bytes(GM_PLAYER_BURST_COUNT, {0, c.burst});
        m.ram_bytes(GM_PLAYER_KO_COUNT, {1, c.ko});
        ASSERT_EQ(m.call(Zq_01D332, 0x01D332), c.result);
        if (c.result < 0) {
            // The bail is decided before player 1's sound: nothing reached the sound ring.
            EXPECT_TRUE(m.port_writes().empty());
            continue;
        }
        EXPECT_TRUE(m.returned());
        // This sound is expected in all rows that return, including those in which player 2 plays
        // none.
        EXPECT_TRUE(m.sounded(3)); // player 1's single knock-out
        if (c.sound) {
            // Player 2's sounds lie 32 above player 1's, so its sound 3 is sent as 35 and 17 as
            // 49.
            EXPECT_TRUE(m.sounded(c.sound + 32));
        }
        EXPECT_TRUE(m.ram8_is(GM_BONUS_SPAWNS_LEFT, c.tally));
        // The current burst count becomes the previous one, so an ended chain is not reported
        // again on the next call.
        EXPECT_TRUE(m.ram8_is(PLAYER_BURST_PREV + 1, c.burst));
        // The knock-out count is cleared only when the burst count is 0. While the chain runs it
        // is kept so that the end can still be judged by it.
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_KO_COUNT + 1, c.burst == 0 ? 0 : c.ko));
        // The loop counter is a word that ends at 0xFFFF; the upper half of D1 keeps what it had
        // on entry.
        EXPECT_TRUE(m.reg(D1, m.entry.d[1] | 0xFFFF));
        EXPECT_TRUE(m.reg(A0, 0x408226));
        EXPECT_TRUE(m.reg(A1, 0x40822A));
        EXPECT_TRUE(m.reg(A2, 0x40822E));
        EXPECT_TRUE(m.reg(A6, 0x404A48));
        EXPECT_TRUE(m.changed_only(with_sound({{PLAYER_BURST_PREV, 2},
                                               {GM_PLAYER_KO_COUNT, 2},
                                               {GM_BONUS_SPAWNS_LEFT, 1},
                                               {m.entry.a[7] - 64, 64}})));
    }
}

TEST(PlayerPlorbContact, LandBurstAndPush) {
    // The three box flags say which contact tests can succeed, and a false one is switched off in
    // the setup. The fields from bounce on are expected results: state 4 is a burst plorb, and the
    // idle values are the two bytes after the call.
    struct Case {
        const char* name;
        uint32_t p, behaviour, hit_kind, frozen;
        int32_t vspeed;
        uint32_t now; // input now byte
        bool land, burst_box, push_box;
        int32_t moved;    // x - previous x, in 16.16
        uint32_t plorb_x; // player at x 100
        // results
        bool bounce;
        uint32_t state, push_marks, idle0, idle1;
        int32_t x_after;
    };
    const int32_t X = 100 << 16;
    // In push_marks the top two bits are 11 for not pushed, 00 for a push to the left and 01 for
    // one to the right. Bit 4 is set in the two rows where player 2 pushes, giving 0x10 and 0x50,
    // and clear in player 1's 0x40. A standing player is moved by 3 * 512 = 0x600, a small part of
    // a pixel in 16.16, and leaves the mark at 0xC0.
    const Case cases[] = {
        {"frozen: only the marks", 0, 2, 0, 1, 0, 0, true, true, true, 0, 100, 0, 0, 0xC0, 9, 9, X},
        {"standing still and not pushed: not tested", 0, 0, 0, 0, 0, 0, true, true, true, 0, 100, 0, 0, 0xC0,
         9, 9, X},
        {"44 pixels away: not tested", 0, 2, 0, 0, 0, 0, true, true, true, 0, 144, 0, 0, 0xC0, 9, 9, X},
        {"landing without jump bursts", 1, 3, 0, 0, 0, 0, true, false, false, 0, 110, 0, 4, 0xC0, 9, 9, X},
        {"rising through it: the burst box", 1, 2, 0, 0, -1, 0, true, true, false, 0, 110, 0, 4, 0xC0, 9, 9,
         X},
        {"pushed by a player moving left", 1, 1, 0, 0, 0, 0, false, false, true, -0x8000, 110, 0, 0, 0x10, 9,
         9, X - 0x8000},
        {"pushed by a player moving right", 1, 1, 0, 0, 0, 0, false, false, true, 0x8000, 90, 0, 0, 0x50, 9,
         9, X + 0x8000},
        {"hit kind 3, still, not standing", 0, 0, 3, 0, 0, 0, false, false, true, 0, 110, 0, 0, 0x40, 9, 9,
         X},
        {"standing player left of it is pushed back", 1, 1, 0, 0, 0, 0, false, false, true, 0, 110, 0, 0,
         0xC0, 0, 9, X - 3 * 512},
        {"standing player right of it", 0, 1, 0, 0, 0, 0, false, false, true, 0, 90, 0, 0, 0xC0, 9, 0,
         X + 3 * 512},
        {"landing with jump held bounces", 0, 3, 0, 0, 0, INPUT_JUMP, true, false, false, 0, 110, true, 0,
         0xC0, 9, 9, X},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        boxes(m);
        // Boxes 0x1A, 0x29 and 0x2A serve the landing, burst and push tests. Switching one off
        // makes that test fail although the positions overlap.
        if (!c.land) box_off(m, 0x1A);
        if (!c.burst_box) box_off(m, 0x29);
        if (!c.push_box) box_off(m, 0x2A);
        m.ram8(GM_GAME_MODE, 2);
        m.ram8(PLAYER_FROZEN, c.frozen);
        // The limit of 3 is the factor in the expected shift of 3 * 512 for a standing player.
        m.ram32(GM_PLORB_PUSH_LIMIT, 3);
        // Both bytes start at 9 so that a reset to 0 stands out. The byte cleared is not the one
        // with the player's own number: the row with p 1 clears byte 0, the row with p 0 clears
        // byte 1.
        m.ram_bytes(PLAYER_IDLE, {9, 9});
        m.rom32(PLAYER_ROM_PUSH_SCRIPT, 0x1D0000);
        const uint32_t pl = m.play(c.p);
        m.ram32(field_addr(pl, SPR_X), static_cast<uint32_t>(X + c.moved));
        // This is the player's previous x. The sign of the difference to SPR_X decides the push
        // direction, so moved -0x8000 is half a pixel to the left.
        m.ram32(field_addr(pl, ACT_TARGET_POS_X), static_cast<uint32_t>(X));
        m.ram16(field_addr(pl, SPR_Y_INT), 100);
        m.ram16(field_addr(pl, ACT_HITBOX_WORD), PLAYER_HITBOX);
        m.ram16(field_addr(pl, ACT_BEHAVIOUR_NUMBER), c.behaviour);
        m.ram16(field_addr(pl, ACT_HIT_KIND), c.hit_kind);
        // A negative speed means rising. The row with -1 has the landing box on as well, but the
        // burst has to come from the burst box.
        m.ram32(field_addr(pl, ACT_VSPEED), static_cast<uint32_t>(c.vspeed));
        // The player record points to its input bytes, and the jump button is read from the first
        // of them. The address only has to be free RAM.
        m.ram32(field_addr(pl, ACT_TARGET), 0x400700);
        m.ram8(0x400700, c.now);
        // Plorb 5 is used, so the per-plorb timers checked below must be indexed by 5 and the
        // search must pass five records that are not live.
        const uint32_t plorb = gm_object(5);
        m.ram8(field_addr(plorb, SPR_FLAGS), 0x80);
        m.ram8(field_addr(plorb, SPR_MISC), 0x20);
        m.ram16(field_addr(plorb, SPR_X_INT), c.plorb_x);
        m.ram16(field_addr(plorb, SPR_Y_INT), 100);
        // Starting from 0 makes the unpushed mark 0xC0 something that the routine must have
        // written itself.
        m.ram8(field_addr(plorb, OBJ_PUSH), 0x00);
        m.ram8(field_addr(plorb, OBJ_PLORB_STATE), 0);
        // The owner changes only on a burst, when it becomes the player's index. Index 0 is a
        // valid owner, so 0x77 is used to show an untouched byte.
        m.ram8(field_addr(plorb, OBJ_OWNER), 0x77);
        ASSERT_EQ(m.call(Zq_017E48, 0x017E48), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.saved_below({D0, D1, D2, D3, D4, D5, A0, A1, A2, A3}));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, A0, A1, A2, A3}));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb, OBJ_PLORB_STATE), c.state));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb, OBJ_OWNER), c.state ? c.p : 0x77));
        EXPECT_TRUE(m.ram8_is(field_addr(plorb, OBJ_PUSH), c.push_marks));
        // Plorb 0 is not live and is still reset to 0xC0: the marks are renewed for the whole
        // table, even when the game is frozen.
        EXPECT_TRUE(m.ram8_is(field_addr(gm_object(0), OBJ_PUSH), 0xC0));
        EXPECT_TRUE(m.ram32_is(field_addr(pl, SPR_X), static_cast<uint32_t>(c.x_after)));
        EXPECT_TRUE(m.ram8_is(PLAYER_IDLE, c.idle0));
        EXPECT_TRUE(m.ram8_is(PLAYER_IDLE + 1, c.idle1));
        EXPECT_TRUE(m.ram16_is(field_addr(pl, ACT_HITBOX_WORD), PLAYER_HITBOX));
        // Contacts are tried if the game is not frozen and the player moves or has hit kind 3. The
        // x of 144 stands for the one row that is too far away, 44 pixels from the player.
        const bool tested = !c.frozen && (c.behaviour != 0 || c.hit_kind == 3) && c.plorb_x != 144;
        EXPECT_TRUE(m.ram8_is(PLAYER_STAT_BURSTS, c.state ? 1 : 0));
        // The low attribute timer is set to 10 when the push box touches, whether the plorb or the
        // player ends up being moved. A burst leaves it at 0.
        EXPECT_TRUE(m.ram8_is(GM_PLORB_ATTR_LO_TIMER + 5, tested && !c.state && c.push_box ? 10 : 0));
        if (c.idle0 == 0 || c.idle1 == 0) {
            // A player who is shifted back also gets the push animation: the cursor is loaded with
            // the script address stored in ROM above.
            EXPECT_TRUE(m.ram32_is(field_addr(pl, ACT_ANIM_CURSOR), 0x1D0000));
        }
        // These ranges are the union for all rows. The two bytes at OBJ_PUSH also cover the plorb
        // state, which has no range of its own, and the exact values are fixed by the checks
        // above.
        std::vector<ram_range_t> allowed = {
            {m.entry.a[7] - 128, 128},         {PLAYER_IDLE, 2},
            {PLAYER_STAT_BURSTS, 1},           {GM_PLORB_ATTR_LO_TIMER + 5, 1},
            {field_addr(pl, SPR_X), 4},        {field_addr(pl, ACT_ANIM_CURSOR), 6},
            {field_addr(plorb, OBJ_OWNER), 1}, {field_addr(plorb, OBJ_PUSH), 2}};
        for (uint32_t i = 0; i < GM_PLORB_COUNT; i++)
            allowed.push_back({field_addr(gm_object(i), OBJ_PUSH), 1});
        if (c.bounce) {
            // The jump start with the direction of the input (none here), sound 6, the plorb's
            // bounce timer and a point; the plorb itself is left as it is.
            EXPECT_TRUE(m.ram16_is(field_addr(pl, ACT_BEHAVIOUR_NUMBER), 2));
            EXPECT_TRUE(m.ram8_is(field_addr(pl, SPR_MISC), 0x20));
            EXPECT_TRUE(m.ram16_is(field_addr(pl, ACT_JUMP_HEIGHT), 100));
            EXPECT_TRUE(m.ram8_is(PLAYER_STAT_JUMPS, 1));
            EXPECT_TRUE(m.ram8_is(GM_PLORB_ATTR_HI_TIMER + 5, 10));
            EXPECT_TRUE(m.ram32_is(GM_PLAYER_SCORE, 1));
            EXPECT_TRUE(m.sounded(6));
            // Sound writes are added only for the bounce, so a sound in another row fails the
            // final check.
            allowed = with_sound(allowed);
            allowed.insert(allowed.end(), {{field_addr(pl, SPR_MISC), 1},
                                           {field_addr(pl, ACT_ANIM_SCRIPT), 12},
                                           {field_addr(pl, ACT_BEHAVIOUR), 10},
                                           {field_addr(pl, ACT_VSPEED), 4},
                                           {field_addr(pl, ACT_JUMP_HEIGHT), 2},
                                           {field_addr(pl, ACT_JUMP_DIR), 2},
                                           {field_addr(pl, ACT_CURVE_INDEX), 2},
                                           {PLAYER_STAT_JUMPS, 1},
                                           {GM_PLORB_ATTR_HI_TIMER + 5, 1},
                                           {GM_PLAYER_SCORE, 4},
                                           {GM_TOP_SCORE, 4},
                                           {GM_TOP_SCORE_STAGE, 2}});
        } else {
            // The high attribute timer belongs to the bounce alone; a burst or a push must leave
            // it at 0.
            EXPECT_TRUE(m.ram8_is(GM_PLORB_ATTR_HI_TIMER + 5, 0));
        }
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

// A bounce on a plorb: the jump start in the held direction, sound 6, the plorb's bounce timer and
// the award (5 points with item flag bit 6, else 1) with its cap and top score; the player is done
// with the plorbs after it, so the second plorb it touches is not burst.
TEST(PlayerPlorbContact, ScoreFromTheBounce) {
    struct Case {
        const char* name;
        uint32_t mode, item_flags, score, top, top_stage;
        // Expected afterwards.
        uint32_t score_after, top_after, top_stage_after;
    };
    // 99999998 + 5 stops at 99999999, which beats the top score of 0 and records the player's
    // stage 4. 995 + 5 equals the top score, but stage 6 is above 4 and stays. In mode 0 even a
    // score of 1000 over a top of 900 changes nothing.
    const Case cases[] = {
        {"one point", 2, 0x00, 1000, 5000, 1, 1001, 5000, 1},
        {"five points with the item flag", 2, 0x40, 1000, 5000, 1, 1005, 5000, 1},
        {"capped at 99,999,999", 2, 0x40, 99999998, 0, 1, 99999999, 99999999, 4},
        {"a tie with a higher top stage keeps it", 2, 0x40, 995, 1000, 6, 1000, 1000, 6},
        {"outside a game no points", 0, 0x40, 1000, 900, 1, 1000, 900, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerMachine m;
        boxes(m);
        const uint32_t pl = m.play(0);
        place(m, pl, 100, 100);
        m.ram16(field_addr(pl, ACT_HITBOX_WORD), PLAYER_HITBOX);
        // Behaviour 3 with the jump button held is what turns the landing into a bounce instead of
        // a burst.
        m.ram16(field_addr(pl, ACT_BEHAVIOUR_NUMBER), 3);
        m.ram32(field_addr(pl, ACT_TARGET), 0x400700);
        m.ram8(0x400700, INPUT_JUMP | INPUT_RIGHT);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram8(GM_PLAYER_ITEM_FLAGS, c.item_flags);
        m.ram32(GM_PLAYER_SCORE, c.score);
        m.ram32(GM_TOP_SCORE, c.top);
        m.ram16(GM_TOP_SCORE_STAGE, c.top_stage);
        m.ram16(GM_PLAYER_STAGE, 4);
        // Both plorbs lie exactly on the player, so only the end of the loop after the bounce can
        // save the second one from being tested.
        for (uint32_t k : {0u, 1u}) {
            const uint32_t plorb = gm_object(k);
            m.ram8(field_addr(plorb, SPR_FLAGS), 0x80);
            m.ram8(field_addr(plorb, SPR_MISC), 0x20);
            place(m, plorb, 100, 100);
        }
        // As a 16.16 value this is -4.0, and negative speeds go upwards. It must appear unchanged
        // as the player's vertical speed.
        m.rom32(GM_ROM_CLASS_JUMP_SPEED, 0xFFFC0000);
        ASSERT_EQ(m.call(Zq_017E48, 0x017E48), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, D4, D5, A0, A1, A2, A3}));
        // The jump itself starts in any of these modes, but the statistic counts it only in mode
        // 2, the same condition that guards the points.
        EXPECT_TRUE(m.ram8_is(PLAYER_STAT_JUMPS, c.mode == 2 ? 1 : 0));
        EXPECT_TRUE(m.ram32_is(field_addr(pl, ACT_VSPEED), 0xFFFC0000));
        EXPECT_TRUE(m.ram8_is(field_addr(pl, SPR_MISC), 0x20));
        EXPECT_TRUE(m.ram16_is(field_addr(pl, ACT_BEHAVIOUR_NUMBER), 2));
        EXPECT_TRUE(m.ram16_is(field_addr(pl, ACT_JUMP_HEIGHT), 100));
        // The held right button gives direction 1, and the steering byte gets the same value.
        EXPECT_TRUE(m.ram8_is(field_addr(pl, ACT_JUMP_DIR), 1));
        EXPECT_TRUE(m.ram8_is(field_addr(pl, ACT_STEER), 1));
        EXPECT_TRUE(m.sounded(6));
        // Only the timer of plorb 0, the first in the table, is started. The timer of plorb 1 is
        // not in the allowed ranges.
        EXPECT_TRUE(m.ram8_is(GM_PLORB_ATTR_HI_TIMER, 10));
        EXPECT_TRUE(m.ram32_is(GM_PLAYER_SCORE, c.score_after));
        EXPECT_TRUE(m.ram32_is(GM_TOP_SCORE, c.top_after));
        EXPECT_TRUE(m.ram16_is(GM_TOP_SCORE_STAGE, c.top_stage_after));
        EXPECT_TRUE(m.ram8_is(field_addr(gm_object(0), OBJ_PLORB_STATE), 0));
        EXPECT_TRUE(m.ram8_is(field_addr(gm_object(1), OBJ_PLORB_STATE), 0));
        std::vector<ram_range_t> allowed = with_sound({{field_addr(pl, SPR_MISC), 1},
                                                       {field_addr(pl, ACT_ANIM_SCRIPT), 12},
                                                       {field_addr(pl, ACT_BEHAVIOUR), 10},
                                                       {field_addr(pl, ACT_VSPEED), 4},
                                                       {field_addr(pl, ACT_JUMP_HEIGHT), 2},
                                                       {field_addr(pl, ACT_JUMP_DIR), 2},
                                                       {field_addr(pl, ACT_CURVE_INDEX), 2},
                                                       {PLAYER_STAT_JUMPS, 1},
                                                       {GM_PLORB_ATTR_HI_TIMER, 1},
                                                       {GM_PLAYER_SCORE, 4},
                                                       {GM_TOP_SCORE, 4},
                                                       {GM_TOP_SCORE_STAGE, 2},
                                                       {m.entry.a[7] - 128, 128}});
        // The push marks of the whole table may change because they are reset at the start of the
        // call, before contacts are looked at.
        for (uint32_t i = 0; i < GM_PLORB_COUNT; i++)
            allowed.push_back({field_addr(gm_object(i), OBJ_PUSH), 1});
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

TEST(PlayerPushMarks, EveryPlorbUnpushed) {
    PlayerMachine m;
    // One record more than the 24 plorbs is filled, so that a loop running one too far is noticed.
    // 0x15 has the top two bits clear and some lower bits set.
    for (uint32_t i = 0; i < 25; i++) m.ram8(field_addr(gm_object(i), OBJ_PUSH), 0x15);
    ASSERT_EQ(m.call(Zq_0180BC, 0x0180BC), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.saved_below({D0, D1, A0}));
    // The two top bits are set and the other six kept: 0x15 | 0xC0 = 0xD5. Storing a plain 0xC0
    // would lose the lower bits.
    EXPECT_TRUE(m.ram8_is(field_addr(gm_object(23), OBJ_PUSH), 0xD5));
    EXPECT_TRUE(m.ram8_is(field_addr(gm_object(24), OBJ_PUSH), 0x15)); // the first shot record is not a plorb
    // Twelve bytes are exactly the three saved registers, so the routine may use no more stack
    // than that.
    std::vector<ram_range_t> allowed = {{m.entry.a[7] - 12, 12}};
    for (uint32_t i = 0; i < GM_PLORB_COUNT; i++) allowed.push_back({field_addr(gm_object(i), OBJ_PUSH), 1});
    EXPECT_TRUE(m.changed_only(allowed));
}

} // namespace
