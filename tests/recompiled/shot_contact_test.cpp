// Shot contacts: the per-frame pass over the shot pool, the player part with its guard and cases,
// and the enemy part with its shield, hold and knock-out rules.
#include "plorb_support.h"
#include "recompiled/zq.h"

#include <gtest/gtest.h>

using namespace recfix;
using namespace plorbfix;

namespace {

// The 256 bytes below the stack top, which the tests here let a call change as scratch space.
const ram_range_t STACK{STACK_TOP - 0x100, 0x100};
// The target of enemy case 4, which marks the touch on the shot and does nothing to the enemy.
constexpr uint32_t NOTHING_CASE = 0x044AE6;

// A live shot at (x, y) with the given contact bits and its box 0x12.
void live_shot(Machine& m, uint32_t i, uint32_t x, uint32_t y, uint32_t bits) {
    // Coordinates take the upper word of each long, so 100 is stored as 0x00640000. The facing
    // byte starts as 0xFF to make cleared mark bits visible; tests that check for exact marks set
    // it to 0 afterwards.
    Record(m, shot(i))
        .b(SPR_FLAGS, 0x80)
        .b(SPR_FACING, 0xFF)
        .l(SPR_X, x << 16)
        .l(SPR_Y, y << 16)
        .w(OBJ_HITBOX_WORD, PLORB_HITBOX)
        .b(OBJ_CONTACT_BITS.off, bits);
}

// A live enemy or player at (x, y) with one fixed box word. Fields not written here are left as
// they are, so behaviour number and hit kind stay 0 on a fresh machine unless the test sets them.
void live_actor(Machine& m, uint32_t rec, uint32_t x, uint32_t y) {
    Record(m, rec).b(SPR_FLAGS, 0x80).l(SPR_X, x << 16).l(SPR_Y, y << 16).w(ACT_HITBOX_WORD, 0x191F);
}

// Fills both case tables with eight targets each, indexed by case number. The contact bits hold
// the player case in the low three bits and the enemy case above them: 0x21 is player case 1 with
// enemy case 4. 0x044000, at player case 7 and enemy case 5, is the target the tests count as
// unknown, for which the call returns -1.
void cases(Machine& m) {
    m.rom_longs(SHOT_ROM_PLAYER_CASES,
                {0, 0x044766, 0x0447A6, 0x0447C4, 0x044804, 0x044844, 0x044882, 0x044000});
    m.rom_longs(SHOT_ROM_ENEMY_CASES, {0, 0x04494A, 0x0449B8, 0x044A40, NOTHING_CASE, 0x044000, 0, 0});
}

// Every sound code has a channel of its own, so a request shows as its code in the pending bytes
// and as its commands in the ring.
void sound_channels(Machine& m) {
    // 128 pointers take 0x200 bytes, so the table ends well before the entries at 0x1E1000. Each
    // entry is four bytes apart and names its own code as the channel.
    constexpr uint32_t TABLE = 0x1E0000, ENTRIES = 0x1E1000;
    m.ram8(GM_SOUND_MODE, SND_MODE_UNMUTED);
    m.rom16(GM_ROM_SOUND_LIMIT, 127);
    m.ram32(GM_SOUND_TABLE_PTR, TABLE);
    for (uint32_t c = 0; c < 128; c++) {
        m.rom32(TABLE + 4 * c, ENTRIES + 4 * c);
        m.rom_bytes(ENTRIES + 4 * c, {SND_TYPE_CHANNEL, c, 0});
    }
}
// The port writes of the sound request for `code` alone, on a fresh machine.
std::vector<port_write_t> sound_writes(uint32_t code) {
    // A separate machine gives the expected port writes, so a test compares against the sound
    // routine itself instead of a copied list. If the request bails the list is empty.
    Machine ref;
    sound_channels(ref);
    if (ref.call(Zq_0F42E6, 0x0F42E6, {W(code)}) != 0) return {};
    return ref.port_writes();
}
// Each code has its own pending byte, which holds the code once requested. Code 0 would match a
// cleared byte, so ask only for codes that are not 0.
bool sounded(const Machine& m, uint32_t code) {
    return m.peek8(GM_SOUND_PENDING + code) == code;
}

} // namespace

TEST(ShotContact, PassOverTheShots) {
    struct Case {
        const char* name;
        uint32_t misc, bits;
        int32_t rc;
        uint32_t want_facing;
    };
    // Player 0 stands apart from the shot; enemy 0 stands on it.
    const Case cases_[] = {
        {"contact bits 0: marks cleared, nothing tested", 0, 0x00, 0, 0xE3},
        {"no contact: marks cleared", 0x80, 0x21, 0, 0xE3},
        {"enemy case with nothing to do marks the touch", 0, 0x20, 0, 0xE7},
        {"player case tested, player apart", 0, 0x01, 0, 0xE3},
        {"unknown player case", 0, 0x07, -1, 0},
        {"unknown enemy case", 0, 0x28, -1, 0},
    };
    for (const Case& c : cases_) {
        SCOPED_TRACE(c.name);
        Machine m;
        cases(m);
        hit_boxes(m);
        live_shot(m, 10, 100, 100, c.bits);
        m.ram8(field_addr(shot(10), SPR_MISC), c.misc);
        live_actor(m, player(0), 300, 300);
        live_actor(m, enemy(0), 100, 100);
        // The pass counts in the low word of D7 only: it ends at -1 there while the upper 0x1234
        // survives.
        m.regs.d[7] = 0x12345678;
        ASSERT_EQ(m.call(Zq_0446A6, 0x0446A6), c.rc);
        // After a bail only the return code is checked; registers and RAM are left part way
        // through the pass.
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(shot(10), SPR_FACING), c.want_facing));
        EXPECT_TRUE(m.reg(D7, 0x1234FFFF));
        // A6 stops one record past the pool's last shot: 44 records of 64 bytes.
        EXPECT_TRUE(m.reg(A6, GM_SHOT_POOL + 44 * 64));
        EXPECT_TRUE(m.changed_only({{field_addr(shot(10), SPR_FACING), 1}, STACK}));
    }
}

TEST(ShotContact, PlayerPart) {
    struct Case {
        const char* name;
        uint32_t case_no, guard, misc, x, freeze, bad_sound;
        int32_t rc;
        uint32_t want_guard, want_facing, want_hit_kind;
    };
    // A guard that is not 0 only counts down, 3 to 2, and skips the test. A touch marks the shot
    // with 0x08 and sets the guard to 45, even for the freeze case while the timer runs, where the
    // player's hit kind stays 9. When the sound request bails, the guard, the mark and hit kind 2
    // are already in place. An unknown target bails before any of them is written.
    const Case cases_[] = {
        {"guarded: counts down, not tested", 1, 3, 0, 100, 0, 0, 0, 2, 0x00, 9},
        {"not hittable", 1, 0, 0x80, 100, 0, 0, 0, 0, 0x00, 9},
        {"apart", 1, 0, 0, 300, 0, 0, 0, 0, 0x00, 9},
        {"freeze case while frozen: only the guard", 6, 0, 0, 100, 5, 0, 0, 45, 0x08, 9},
        {"touch: hurt, behaviour 0 and the sound", 1, 0, 0, 100, 0, 0, 0, 45, 0x08, 2},
        {"freeze case: stunned", 6, 0, 0, 100, 0, 0, 0, 45, 0x08, 1},
        {"touch: the sound request bails", 1, 0, 0, 100, 0, 12, -1, 45, 0x08, 2},
        {"unknown case target", 7, 0, 0, 100, 0, 0, -1, 0, 0x00, 9},
    };
    for (const Case& c : cases_) {
        SCOPED_TRACE(c.name);
        Machine m;
        cases(m);
        hit_boxes(m);
        sound_probe(m, c.bad_sound);
        live_shot(m, 0, 100, 100, c.case_no);
        m.ram8(field_addr(shot(0), SPR_FACING), 0);
        live_actor(m, player(0), c.x, 100);
        // Hit kind 9 and behaviour 5 are values that no case here writes, so a player left alone
        // can be told from one that was hit.
        Record(m, player(0)).b(SPR_MISC, c.misc).w(ACT_HIT_KIND.off, 9).w(ACT_BEHAVIOUR_NUMBER, 5);
        m.ram8(GM_PLAYER_HIT_GUARD, c.guard);
        m.ram8(GM_PLAYER_HIT_GUARD + 1, 7); // player 2 is not live: his guard stays
        m.ram16(GM_FREEZE_TIMER, c.freeze);
        // The part is called directly, so the test supplies what it takes as input: the shot's
        // record in A6 and the case number in D0.
        m.regs.a[6] = shot(0), m.regs.d[0] = c.case_no;
        ASSERT_EQ(m.call(Zq_0446E4, 0x0446E4), c.rc);
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_HIT_GUARD, c.want_guard));
        EXPECT_TRUE(m.ram8_is(field_addr(shot(0), SPR_FACING), c.want_facing));
        if (c.case_no != 7) {
            EXPECT_TRUE(m.ram16_is(field_addr(player(0), ACT_HIT_KIND), c.want_hit_kind));
        }
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_HIT_GUARD + 1, 7));
        EXPECT_TRUE(m.ram16_is(field_addr(player(0), ACT_HITBOX), 0x191F));
        // Both players are always gone through: A4 ends one record past the second and D3 at 2,
        // even when the first was touched.
        EXPECT_TRUE(m.reg(A4, player(2)));
        EXPECT_TRUE(m.reg(D3, 2));
        EXPECT_TRUE(m.reg(D4, 0xFFFF));
        std::vector<ram_range_t> allowed = {
            {GM_PLAYER_HIT_GUARD, 1}, {field_addr(shot(0), SPR_FACING), 1}, STACK};
        // A changed hit kind means the case ran and started behaviour 0, which writes several
        // fields, so the whole record may change here. PlayerCaseWritesTheHitKindWord pins down
        // the exact fields.
        if (c.want_hit_kind != 9) {
            EXPECT_TRUE(m.ram16_is(field_addr(player(0), ACT_BEHAVIOUR_NUMBER), 0));
            allowed.push_back({player(0), ACTOR_SIZE});
        }
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

// Runs each enemy case against one enemy standing on the shot. The fields that decide the outcome
// are the shield bit 0x80 in facing, the hold bit 0x40 in misc, the behaviour number, where 0 is
// resting, and a ROM flag looked up by the hit kind.
TEST(ShotContact, EnemyPart) {
    struct Case {
        const char* name;
        uint32_t case_no, facing, misc, behaviour, hit_kind, ko_allowed;
        int32_t rc;
        uint32_t want_shot_facing, want_enemy_facing, want_hit_kind;
        bool plorb_bursts;
    };
    // The shield comes first: bit 0x10 goes on both shot and enemy, and the case is not run. Case
    // 1 skips a held enemy and needs the flag only if the enemy rests. Case 2 also skips a held
    // one but needs the flag even if it moves. Case 3 ignores the hold, needs the flag only at
    // rest, and releases the plorb. An unknown target bails before the shot is marked.
    const Case cases_[] = {
        {"shielded enemy: both marked only", 1, 0x80, 0, 0, 0, 1, 0, 0x10, 0x90, 0, false},
        {"nothing case", 4, 0, 0, 0, 0, 1, 0, 0x04, 0x00, 0, false},
        {"knock-out of a held enemy: nothing", 1, 0, 0x40, 1, 5, 1, 0, 0x04, 0x00, 5, false},
        {"knock-out of a resting enemy in a safe state", 1, 0, 0, 0, 5, 0, 0, 0x04, 0x00, 5, false},
        {"knock-out of a moving enemy: the shot kept on it", 1, 0, 0, 1, 5, 0, 0, 0x04, 0x00, 3, false},
        {"hurt of a held enemy: nothing", 2, 0, 0x40, 1, 5, 1, 0, 0x04, 0x00, 5, false},
        {"hurt needs the state flag", 2, 0, 0, 1, 5, 0, 0, 0x04, 0x00, 5, false},
        {"hurt", 2, 0, 0, 0, 5, 1, 0, 0x04, 0x00, 2, false},
        {"hurt-any of a held moving enemy bursts its plorb", 3, 0, 0x40, 1, 5, 0, 0, 0x04, 0x00, 2, true},
        {"hurt-any of a resting enemy in a safe state", 3, 0, 0x40, 0, 5, 0, 0, 0x04, 0x00, 5, false},
        {"unknown case", 5, 0, 0, 0, 0, 1, -1, 0x00, 0x00, 0, false},
    };
    for (const Case& c : cases_) {
        SCOPED_TRACE(c.name);
        Machine m;
        cases(m);
        hit_boxes(m);
        sound_probe(m, 0);
        m.ram8(GM_GAME_MODE, 2);
        // The flag is set for state 5 only, the hit kind used by the rows whose outcome depends on
        // it.
        m.rom8(SHOT_ROM_KO_ALLOWED + 5, c.ko_allowed);
        // Award entries are four bytes per shot kind, a bonus word and then a points word; the
        // shot below is of kind 7, hence the offset 28.
        m.rom_words(SHOT_ROM_AWARDS + 4 * 7, {0x0777, 50});
        live_shot(m, 0, 100, 100, c.case_no << 3);
        Record(m, shot(0)).b(SPR_FACING, 0).b(OBJ_KIND, 7).b(OBJ_OWNER, 1);
        live_actor(m, enemy(5), 100, 100);
        Record(m, enemy(5))
            .b(SPR_FACING, c.facing)
            .b(SPR_MISC, c.misc)
            .w(ACT_BEHAVIOUR_NUMBER, c.behaviour)
            .w(ACT_HIT_KIND.off, c.hit_kind);
        // The plorb is linked to enemy 5 in both directions in every row, held or not. A plorb
        // that bursts therefore comes from the hold bit and the case, not from the link alone.
        floating_plorb(m, 3, 100, 100);
        m.ram32(field_addr(plorb(3), OBJ_HELD_ENEMY), enemy(5));
        m.ram32(GM_ENEMY_HELD_PLORB + 4 * 5, plorb(3));
        live_actor(m, enemy(9), 300, 100); // apart
        // Inputs as for the player part: A6 is the shot and D0 the enemy case, already shifted
        // down from the contact bits.
        m.regs.a[6] = shot(0), m.regs.d[0] = c.case_no;
        ASSERT_EQ(m.call(Zq_0448D0, 0x0448D0), c.rc);
        EXPECT_TRUE(m.ram8_is(field_addr(shot(0), SPR_FACING), c.want_shot_facing));
        if (c.rc < 0) continue;
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(field_addr(enemy(5), SPR_FACING), c.want_enemy_facing));
        EXPECT_TRUE(m.reg(A3, GM_ENEMY_TABLE));
        EXPECT_TRUE(m.reg(D4, 0xFFFF));
        // The loop goes through all 16 enemies whatever happened to enemy 5: D5 is the offset past
        // the last 128-byte record and D6 the count.
        EXPECT_TRUE(m.reg(D5, 16 * 128));
        EXPECT_TRUE(m.reg(D6, 16));
        std::vector<ram_range_t> allowed = {
            {field_addr(shot(0), SPR_FACING), 1}, {field_addr(enemy(5), SPR_FACING), 1}, STACK};
        // The rows are chosen so that a hit changes the hit kind: it goes from 5 to 2 or 3. A new
        // row whose enemy already has the resulting kind would be taken for one left alone.
        const bool awarded = c.want_hit_kind != c.hit_kind;
        EXPECT_TRUE(m.ram16_is(field_addr(enemy(5), ACT_HIT_KIND), c.want_hit_kind));
        if (awarded) {
            // The bonus word and the points of the shot's kind, to the shot's owner; behaviour 0.
            EXPECT_TRUE(m.ram16_is(field_addr(enemy(5), ACT_BONUS_CODE), 0x0777));
            // Scores are longs, one per player, and owner 1 is the second player, so the points
            // land at offset 4. They also pass the top score of the fresh machine, which is why
            // the top score and its stage may change below.
            EXPECT_TRUE(m.ram32_is(GM_PLAYER_SCORE + 4, 50));
            EXPECT_TRUE(m.ram16_is(field_addr(enemy(5), ACT_BEHAVIOUR_NUMBER), 0));
            // Only the knock-out, hit kind 3, stores the shot's address in the enemy's record.
            EXPECT_TRUE(
                m.ram32_is(field_addr(enemy(5), SHOT_ENEMY_SHOT), c.want_hit_kind == 3 ? shot(0) : 0));
            allowed.insert(allowed.end(), {{enemy(5), ACTOR_SIZE},
                                           {GM_PLAYER_SCORE + 4, 4},
                                           {GM_TOP_SCORE, 4},
                                           {GM_TOP_SCORE_STAGE, 2}});
        }
        // The burst is only requested through the plorb's state, and the link to the enemy is
        // cleared in the same call.
        EXPECT_TRUE(m.ram8_is(field_addr(plorb(3), OBJ_PLORB_STATE),
                              c.plorb_bursts ? PLORB_BURST_REQUESTED : PLORB_FLOATING));
        EXPECT_TRUE(m.ram32_is(field_addr(plorb(3), OBJ_HELD_ENEMY), c.plorb_bursts ? 0 : enemy(5)));
        if (c.plorb_bursts)
            allowed.insert(allowed.end(), {{field_addr(plorb(3), OBJ_PLORB_STATE), 1},
                                           {field_addr(plorb(3), OBJ_HELD_ENEMY), 4}});
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

TEST(ShotContact, EnemySoundByTheOwnerWord) {
    // The hurt case's sound: 35 for an owner word not 0, else 3; the request bails for the probed code.
    struct Case {
        uint32_t owner, probe;
        int32_t rc;
    };
    // Each owner is run with both codes. A return of -1 shows that the probed code was requested,
    // and 0 shows that the other owner's code was not.
    const Case cases_[] = {{1, 35, -1}, {1, 3, 0}, {0, 3, -1}, {0, 35, 0}};
    for (const Case& c : cases_) {
        SCOPED_TRACE(std::to_string(c.owner) + " " + std::to_string(c.probe));
        Machine m;
        cases(m);
        hit_boxes(m);
        sound_probe(m, c.probe);
        // The enemy rests with hit kind 5, so the hurt case needs this flag; without it no sound
        // would be requested and every row would return 0.
        m.rom8(SHOT_ROM_KO_ALLOWED + 5, 1);
        live_shot(m, 0, 100, 100, 2 << 3);
        Record(m, shot(0)).b(SPR_FACING, 0).b(OBJ_KIND, 7).b(OBJ_OWNER, c.owner);
        live_actor(m, enemy(5), 100, 100);
        Record(m, enemy(5)).w(ACT_HIT_KIND.off, 5);
        m.regs.a[6] = shot(0), m.regs.d[0] = 2;
        EXPECT_EQ(m.call(Zq_0448D0, 0x0448D0), c.rc);
    }
}

TEST(ShotContact, PlayerCaseWritesTheHitKindWord) {
    // The touched player's whole hit-kind word is the case's, whatever both its bytes held before;
    // the other player is tested and left alone.
    struct Case {
        const char* name;
        uint32_t p, case_no, old_word, want_hit_kind, sound;
    };
    // The column p is the index, so 1 stands for player 2. Old words such as 0x7F09 have a high
    // byte set: a byte-sized write of 2 would leave 0x7F02 and fail. Case 2 is the row without a
    // sound and the one that stores the shot's address.
    const Case cases_[] = {
        {"player 2 hurt", 1, 1, 9, 2, 44},
        {"player 2 hurt, both bytes set before", 1, 1, 0x7F09, 2, 44},
        {"player 1 trapped: the shot kept, no sound", 0, 2, 0x0109, 3, 0},
        {"player 2 stunned while no freeze runs", 1, 6, 0x0109, 1, 48},
        {"player 1 knocked down", 0, 5, 0x0109, 8, 15},
    };
    for (const Case& c : cases_) {
        SCOPED_TRACE(c.name);
        Machine m;
        cases(m);
        hit_boxes(m);
        sound_channels(m);
        live_shot(m, 0, 100, 100, c.case_no);
        m.ram8(field_addr(shot(0), SPR_FACING), 0);
        const uint32_t other = player(1 - c.p);
        live_actor(m, player(c.p), 100, 100);
        // Behaviour 0 of the player table starts animation 5, keeping the move kind.
        m.rom16(0x01BE98, 5);
        m.rom16(0x01BEA2, 0xFFFF);
        // Entry 0 of the behaviour table leads to 0x018DF6, while the record below starts on
        // 0x018D64, so a started behaviour shows in both the behaviour and the frame routine.
        m.rom32(0x030000, 0x018DF6);
        // Entry 5 of the animation table leads to script 0x032000, different from the 0x033000 the
        // player begins with.
        m.rom32(0x031000 + 4 * 5, 0x032000);
        // The animation and behaviour fields that should change start with values unlike the
        // expected ones: delay 2 must become 0, animation 1 must become 5 and behaviour 1 must
        // become 0. The move kind starts at 1 and has to stay there.
        Record(m, player(c.p))
            .w(ACT_MOVE_KIND, 1)
            .l(ACT_ANIM_TABLE, 0x031000)
            .l(ACT_ANIM_SCRIPT, 0x033000)
            .l(ACT_ANIM_CURSOR, 0x033008)
            .w(ACT_ANIM_DELAY, 2)
            .w(ACT_ANIM_NUMBER, 1)
            .l(ACT_BEHAVIOUR_TABLE, 0x030000)
            .l(ACT_BEHAVIOUR, 0x018D64)
            .l(ACT_FRAME_ROUTINE, 0x018D64)
            .w(ACT_BEHAVIOUR_NUMBER, 1)
            .w(ACT_HIT_KIND.off, c.old_word)
            .w(ACT_PLAYER_INDEX, c.p);
        // Live, so it is really tested, but 200 pixels away from the shot on x.
        live_actor(m, other, 300, 100);
        Record(m, other)
            .w(ACT_HIT_KIND.off, c.old_word)
            .w(ACT_BEHAVIOUR_NUMBER, 5)
            .w(ACT_PLAYER_INDEX, 1 - c.p);
        m.regs.a[6] = shot(0), m.regs.d[0] = c.case_no;
        ASSERT_EQ(m.call(Zq_0446E4, 0x0446E4), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(field_addr(player(c.p), ACT_HIT_KIND), c.want_hit_kind));
        EXPECT_TRUE(m.ram32_is(field_addr(player(c.p), ACT_BEHAVIOUR), 0x018DF6));
        EXPECT_TRUE(m.ram32_is(field_addr(player(c.p), ACT_FRAME_ROUTINE), 0x018DF6));
        EXPECT_TRUE(m.ram16_is(field_addr(player(c.p), ACT_BEHAVIOUR_NUMBER), 0));
        EXPECT_TRUE(m.ram32_is(field_addr(player(c.p), ACT_ANIM_SCRIPT), 0x032000));
        EXPECT_TRUE(m.ram32_is(field_addr(player(c.p), ACT_ANIM_CURSOR), 0x032000));
        EXPECT_TRUE(m.ram16_is(field_addr(player(c.p), ACT_ANIM_DELAY), 0));
        EXPECT_TRUE(m.ram16_is(field_addr(player(c.p), ACT_ANIM_NUMBER), 5));
        EXPECT_TRUE(m.ram16_is(field_addr(player(c.p), ACT_MOVE_KIND), 1));
        EXPECT_TRUE(m.ram8_is(GM_PLAYER_HIT_GUARD + c.p, SHOT_HIT_GUARD_FRAMES));
        EXPECT_TRUE(m.ram8_is(field_addr(shot(0), SPR_FACING), SHOT_FACING_PLAYER));
        EXPECT_TRUE(m.ram16_is(field_addr(other, ACT_HIT_KIND), c.old_word));
        EXPECT_TRUE(m.reg(A4, player(2)));
        EXPECT_TRUE(m.reg(D3, 2));
        // Only the low word of D4 is set to -1; the upper word keeps what it had on entry.
        EXPECT_TRUE(m.reg(D4, m.entry.d[4] | 0xFFFF));
        // The result of the last test: the touch of player 2, or player 2 apart.
        EXPECT_TRUE(m.reg(D1, (m.entry.d[1] & 0xFFFF0000) | (c.p == 1 ? 1 : 0)));
        // The ranges are exact: 12 bytes from the script cover script, cursor, delay and animation
        // number, and 10 from the behaviour cover behaviour, frame routine and number. A stray
        // write elsewhere in the player's record fails the test.
        std::vector<ram_range_t> allowed = {
            {field_addr(player(c.p), ACT_HIT_KIND), 2},   {field_addr(player(c.p), ACT_ANIM_SCRIPT), 12},
            {field_addr(player(c.p), ACT_BEHAVIOUR), 10}, {GM_PLAYER_HIT_GUARD + c.p, 1},
            {field_addr(shot(0), SPR_FACING), 1},         STACK};
        if (c.case_no == 2) {
            EXPECT_TRUE(m.ram32_is(field_addr(player(c.p), SHOT_PLAYER_SHOT), shot(0)));
            allowed.push_back({field_addr(player(c.p), SHOT_PLAYER_SHOT), 4});
        }
        // The requested code must be pending and the port output must equal that of the same
        // request made alone, so a second sound would be noticed. Case 2 must send nothing at all.
        if (c.sound) {
            EXPECT_TRUE(sounded(m, c.sound));
            EXPECT_EQ(m.port_writes(), sound_writes(c.sound));
            allowed.insert(allowed.end(), {{GM_SOUND_PENDING + c.sound, 1}, {GM_SOUND_CMD, 20}});
        } else {
            EXPECT_TRUE(m.port_writes().empty());
        }
        EXPECT_TRUE(m.changed_only(allowed));
    }
}

TEST(ShotContact, EnemyStateFlagByTheHitKindWord) {
    // The state flag that lets a resting enemy be hit is the ROM byte of its whole hit-kind word
    // (D1.w, a signed index), and a hit leaves the whole word 2 or 3. The flags at the indexes of
    // the word's single bytes (and of the word unsigned) are set the other way. Enemy 15, the last
    // one tested, stands on the shot, so D1.w still holds the word when nothing was done.
    struct Case {
        const char* name;
        uint32_t case_no, old_word, flag;
        uint32_t want_hit_kind, sound; // the old word: left alone
    };
    const Case cases_[] = {
        {"hurt of a free enemy in state 0", 2, 0, 1, 2, 35},
        {"hurt of a state-3 enemy not to be hit", 2, 3, 0, 3, 0},
        {"knock-out of a state-3 enemy not to be hit", 1, 3, 0, 3, 0},
        {"hurt-any of a state-3 enemy not to be hit", 3, 3, 0, 3, 0},
        {"hurt of a state-3 enemy to be hit", 2, 3, 1, 2, 35},
        {"knock-out of an enemy whose word is 0x0100", 1, 0x0100, 1, 3, 0},
        {"hurt-any of an enemy whose word is -1: the byte below the flags", 3, 0xFFFF, 1, 2, 35},
    };
    for (const Case& c : cases_) {
        SCOPED_TRACE(c.name);
        Machine m;
        cases(m);
        hit_boxes(m);
        sound_channels(m);
        m.ram8(GM_GAME_MODE, 2);
        // The word is sign-extended before it is added, so 0xFFFF means index -1 and the byte just
        // below the table; 0x0100 means index 256.
        const uint32_t own = SHOT_ROM_KO_ALLOWED + static_cast<uint32_t>(static_cast<int16_t>(c.old_word));
        // Puts the opposite flag at each index a wrong lookup would use. For 0x0100 these are 1
        // and 0, the high and low bytes; the word itself is the right index and is skipped. For
        // word 0 all three match the right index, so that row has no decoy.
        for (uint32_t decoy : {c.old_word >> 8, c.old_word & 0xFF, c.old_word})
            if (SHOT_ROM_KO_ALLOWED + decoy != own) m.rom8(SHOT_ROM_KO_ALLOWED + decoy, c.flag ^ 1);
        m.rom8(own, c.flag);
        m.rom_words(SHOT_ROM_AWARDS + 4 * 7, {0x0777, 50});
        live_shot(m, 0, 100, 100, c.case_no << 3);
        Record(m, shot(0)).b(SPR_FACING, 0).b(OBJ_KIND, 7).b(OBJ_OWNER, 1);
        live_actor(m, enemy(15), 100, 100);
        Record(m, enemy(15)).w(ACT_HIT_KIND.off, c.old_word);
        m.regs.a[6] = shot(0), m.regs.d[0] = c.case_no;
        ASSERT_EQ(m.call(Zq_0448D0, 0x0448D0), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(field_addr(enemy(15), ACT_HIT_KIND), c.want_hit_kind));
        // The shot is marked as touching an enemy in every row, including those where the flag
        // forbids the hit.
        EXPECT_TRUE(m.ram8_is(field_addr(shot(0), SPR_FACING), SHOT_FACING_ENEMY));
        EXPECT_TRUE(m.reg(A3, GM_ENEMY_TABLE));
        EXPECT_TRUE(m.reg(D4, m.entry.d[4] | 0xFFFF));
        EXPECT_TRUE(m.reg(D5, 16 * 128));
        EXPECT_TRUE(m.reg(D6, 16));
        std::vector<ram_range_t> allowed = {{field_addr(shot(0), SPR_FACING), 1}, STACK};
        // An unchanged hit kind stands for an enemy left alone, so a row must not expect a hit
        // that leaves the kind it started with, such as a permitted knock-out of a state-3 enemy.
        // D1 then still holds the looked-up word under its entry upper half.
        if (c.want_hit_kind == c.old_word) {
            EXPECT_TRUE(m.reg(D1, (m.entry.d[1] & 0xFFFF0000) | c.old_word));
            EXPECT_TRUE(m.ram32_is(GM_PLAYER_SCORE + 4, 0));
        } else {
            // Bonus word and points of kind 7 to player 2.
            EXPECT_TRUE(m.ram16_is(field_addr(enemy(15), ACT_BONUS_CODE), 0x0777));
            EXPECT_TRUE(m.ram32_is(GM_PLAYER_SCORE + 4, 50));
            allowed.insert(allowed.end(), {{field_addr(enemy(15), ACT_HIT_KIND), 2},
                                           {field_addr(enemy(15), ACT_BONUS_CODE), 2},
                                           {GM_PLAYER_SCORE + 4, 4},
                                           {GM_TOP_SCORE, 4},
                                           {GM_TOP_SCORE_STAGE, 2}});
        }
        // The first condition is needed because the state-3 rows that are left alone also expect
        // 3, and no shot is stored for those.
        if (c.want_hit_kind != c.old_word && c.want_hit_kind == 3) { // knocked out: the shot kept on it
            EXPECT_TRUE(m.ram32_is(field_addr(enemy(15), SHOT_ENEMY_SHOT), shot(0)));
            allowed.push_back({field_addr(enemy(15), SHOT_ENEMY_SHOT), 4});
        }
        if (c.sound) {
            // The owner word is not 0: the second player's hit sound.
            EXPECT_TRUE(sounded(m, c.sound));
            EXPECT_EQ(m.port_writes(), sound_writes(c.sound));
            allowed.insert(allowed.end(), {{GM_SOUND_PENDING + c.sound, 1}, {GM_SOUND_CMD, 20}});
        } else {
            EXPECT_TRUE(m.port_writes().empty());
        }
        // For a hit enemy just the hit kind, the bonus word and, after a knock-out, the shot's
        // address may change. These enemies rest already, so no other field of the record is
        // expected to move.
        EXPECT_TRUE(m.changed_only(allowed));
    }
}
