// Music sequencer and gated sounds: the change now and on request, the end command, the
// per-frame sequencer with its deferred change and end, the knock-out ticks and the jingle.
#include "recompiled/sound_serial/gm_music.h"
#include "recompiled/sound_serial/gm_sound.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recfix;

namespace {

constexpr uint32_t TABLE = 0x0E8000;
// Entries are spaced 4 bytes apart, although three bytes of each are filled in.
constexpr uint32_t ENTRIES = 0x0E9000;
constexpr uint32_t BAD_CODE = 99; // its entry's type makes the sound routines bail

// Every code is a one-channel sound on channel code & 0x3F, so a request shows in sound_pending.
struct MusicMachine : Machine {
    // The starting state is in a game with no tune playing and none requested; 0xFFFF stands for
    // "none" in both words. A test then sets just the fields it is about.
    MusicMachine() {
        ram32(GM_SOUND_TABLE_PTR, TABLE);
        // The table stops short of the limit word that follows it in ROM.
        for (uint32_t code = 0; code < 200; code++) {
            rom32(TABLE + 4 * code, ENTRIES + 4 * code);
            // Type 0 is playable and type 9 is refused. The third byte, 0x44, shows up again in
            // the end command when a parameter is taken from the entry.
            rom_bytes(ENTRIES + 4 * code, {code == BAD_CODE ? 9u : 0u, code & 0x3F, 0x44});
        }
        rom16(GM_ROM_SOUND_LIMIT, 199);
        ram16(MUSIC_CURRENT, 0xFFFF);
        ram16(MUSIC_REQUEST, 0xFFFF);
        ram8(GM_GAME_MODE, 2);
    }
    // Codes 64 apart share a channel, so this tells two codes apart only if their low six bits
    // differ, as with 148 (channel 20) and 178 (channel 50).
    bool played(uint32_t code) const { return peek8(GM_SOUND_PENDING + (code & 0x3F)) != 0; }
    // Call this before the routine under test; it replaces the in-game mode that the constructor
    // set.
    void attract_silent() {
        ram8(GM_GAME_MODE, 1);
        ram8(GM_DEMO_SOUND_OFF, 0xFF);
    }
};
// What the sequencer and the sound routines may change, besides the stack below the entry A7.
std::vector<ram_range_t> music_ram(const Machine& m) {
    // The three bytes from MUSIC_GAP cover the gap counter and the change and end flags, which the
    // tests below expect to change within this list.
    return {{MUSIC_CURRENT, 2},         {MUSIC_HOLD, 2},         {MUSIC_GAP, 3},
            {GM_LAST_SOUND, 2},         {GM_SOUND_PENDING, 128}, {GM_SOUND_CMD, 8},
            {m.entry.a[7] - 0x60, 0x60}};
}

// ---- Change now ------------------------------------------------------------------------------------

TEST(MusicChange, StopOrStart) {
    // One call does one step: it stops the current tune or starts the requested one, never both. A
    // request that finds a tune playing is therefore left behind the pending flag for a later
    // call.
    struct Case {
        const char* name;
        uint32_t current, request, stage_tune;
        bool silent;
        uint32_t current_after, pending_after, last_sound;
        std::vector<uint32_t> played;
    };
    // Tunes 148 and the stage tune each bring a second sound, so last_sound holds the follower's
    // code. In the 148 row the stage tune is 148 as well, and 178 rather than 179 must follow.
    const std::vector<Case> cases = {
        {"a playing tune is stopped, the request waits", 5, 7, 0, false, 0xFFFF, 1, 0, {}},
        {"a playing tune is stopped, no request", 5, 0xFFFF, 0, false, 0xFFFF, 0, 0, {}},
        {"the request starts", 0xFFFF, 7, 0, false, 7, 0, 7, {7}},
        {"tune 148 is followed by 178", 0xFFFF, 148, 148, false, 148, 0, 178, {148, 178}},
        {"the stage tune is followed by 179", 0xFFFF, 7, 7, false, 7, 0, 179, {7, 179}},
        {"muted in attract mode, still current", 0xFFFF, 7, 7, true, 7, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicMachine m;
        if (c.silent) m.attract_silent();
        m.ram16(MUSIC_CURRENT, c.current), m.ram16(MUSIC_REQUEST, c.request);
        m.ram16(GM_STAGE_TUNE, c.stage_tune);
        m.ram8(GM_SOUND_PENDING + 5, 5); // tune 5's channel, released by the stop
        // The marker in the high word shows that the routine replaces just the low word of D0.
        m.regs.d[0] = 0xABCD0000;
        ASSERT_EQ(m.call(Zq_045B74, 0x045B74), 0);
        EXPECT_TRUE(m.ram16_is(MUSIC_CURRENT, c.current_after));
        // The gap restarts at 3 after a stop and after a start alike, even when the start is
        // muted.
        EXPECT_TRUE(m.ram8_is(MUSIC_GAP, 3));
        EXPECT_TRUE(m.ram8_is(MUSIC_CHANGE_PENDING, c.pending_after));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.last_sound));
        for (uint32_t code : c.played) EXPECT_TRUE(m.played(code)) << code;
        if (c.current != 0xFFFF) {
            EXPECT_TRUE(m.ram8_is(GM_SOUND_PENDING + 5, 0)); // released
        } else if (c.request != 148) {
            // A start leaves the stage tune's number in the low word of D0. Tune 148 is left out
            // of this check, as is a stop.
            EXPECT_TRUE(m.reg(D0, 0xABCD0000 | c.stage_tune));
        }
        // The stop rows play nothing, yet they must write to the port too; a muted start is the
        // one case without a write.
        EXPECT_EQ(m.port_writes().empty(), c.silent);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only(music_ram(m)));
    }
    // With no tune and no request the routine must leave all RAM alone, so the gap is not
    // restarted either.
    MusicMachine idle;
    ASSERT_EQ(idle.call(Zq_045B74, 0x045B74), 0);
    EXPECT_TRUE(idle.returned());
    EXPECT_TRUE(idle.changed_only({}));
}

TEST(MusicChange, CalleeBailsArePassedOn) {
    // The bad code sits in the current tune to make the stop fail, then in the request to make the
    // start fail. Both must come back as -1 with nothing sent.
    for (bool stop : {true, false}) {
        MusicMachine m;
        m.ram16(stop ? MUSIC_CURRENT : MUSIC_REQUEST, BAD_CODE);
        EXPECT_EQ(m.call(Zq_045B74, 0x045B74), -1) << (stop ? "stop" : "start");
        EXPECT_TRUE(m.port_writes().empty());
    }
}

TEST(MusicChange, RequestNowOrDeferred) {
    // In a game a request waits while the hold or the gap runs; outside one it goes through at
    // once. The mode is compared as a signed byte, so 0x80 is -128 and counts as below 2.
    struct Case {
        const char* name;
        uint32_t mode, hold, gap;
        bool now;
    };
    const Case cases[] = {{"in a game, settled", 2, 0, 0, true},
                          {"in a game, gap running", 2, 0, 3, false},
                          {"in a game, hold running", 2, 9, 0, false},
                          {"outside a game, even during the gap", 1, 9, 3, true},
                          {"game mode 0x80 is below 2", 0x80, 0, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicMachine m;
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram16(MUSIC_HOLD, c.hold), m.ram8(MUSIC_GAP, c.gap);
        m.ram16(MUSIC_REQUEST, 7);
        ASSERT_EQ(m.call(Zq_045B5C, 0x045B5C), 0);
        // Nothing is playing here, so a change made now goes straight to starting tune 7, while a
        // deferred one leaves just the flag set.
        EXPECT_TRUE(m.ram16_is(MUSIC_CURRENT, c.now ? 7 : 0xFFFF));
        EXPECT_TRUE(m.ram8_is(MUSIC_CHANGE_PENDING, c.now ? 0 : 1));
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only(music_ram(m)));
    }
}

// ---- End -------------------------------------------------------------------------------------------

std::vector<port_write_t> ring_bytes(uint32_t from, std::vector<uint32_t> bytes) {
    std::vector<port_write_t> v;
    // The address counts up without wrapping, so the start position plus the number of bytes must
    // stay inside the ring.
    for (uint32_t b : bytes) v.push_back({SND_RING + from++, static_cast<uint8_t>(b)});
    return v;
}

TEST(MusicEnd, CommandHoldAndGap) {
    struct Case {
        const char* name;
        uint32_t table_word, param, pending;
        std::vector<uint32_t> command; // empty: none sent
    };
    // In the second row 0x81 and 0xF0 both have bit 7 set, so each is replaced by 0x44 from tune
    // 5's entry. The last row shows that the missing command does not stop the tune from being
    // ended.
    const std::vector<Case> cases = {
        {"the end command", 0x0011, 0x0022, 5, {7, 0x89, 0x85, 0x11, 0x22, 0x34, 0}},
        {"parameters with bit 7 come from the entry",
         0x0081,
         0x00F0,
         5,
         {7, 0x89, 0x85, 0x44, 0x44, 0x34, 0}},
        {"no pending byte: no command, still ended", 0x0011, 0x0022, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicMachine m;
        m.ram16(MUSIC_CURRENT, 5);
        m.ram16(MUSIC_HOLD_RELOAD, 0x1234);
        // The table holds one word per tune, so tune 5 is at byte 10.
        m.rom16(MUSIC_ROM_END_TABLE + 10, c.table_word);
        m.ram16(MUSIC_END_PARAM, c.param);
        m.ram8(GM_SOUND_PENDING + 5, c.pending);
        m.ram8(MUSIC_END_PENDING, 1);
        // The index is stored as twice the position, with its low byte at the odd address: 0x20
        // means position 0x10, and seven bytes later 0x17 is stored as 0x2E.
        m.board->dpram_local[SND_RING_INDEX - GM_SHARED_RAM + 1] = 0x20; // position 0x10
        for (int i = 0; i < 3; i++) m.regs.d[i] = 0xD0 + i, m.regs.a[i] = 0xA0 + i;
        ASSERT_EQ(m.call(Zq_045C7C, 0x045C7C), 0);
        EXPECT_TRUE(m.ram16_is(MUSIC_CURRENT, 0xFFFF));
        EXPECT_TRUE(m.ram16_is(MUSIC_HOLD, 0x1234));
        EXPECT_TRUE(m.ram8_is(MUSIC_GAP, 3));
        EXPECT_TRUE(m.ram8_is(MUSIC_END_PENDING, 0));
        std::vector<port_write_t> want;
        if (!c.command.empty()) {
            want = ring_bytes(0x10, c.command);
            // The writes are compared in order, so the index must move after the command bytes are
            // in the ring, high byte first.
            want.push_back({SND_RING_INDEX, 0x00});
            want.push_back({SND_RING_INDEX + 1, 0x2E}); // position 0x17, twice
        }
        EXPECT_EQ(m.port_writes(), want);
        EXPECT_TRUE(m.kept({D0, D1, D2, A0, A1, A2}));
        EXPECT_TRUE(m.returned());
        // The sound-pending bytes are not listed: the end command reads the channel's byte but
        // must not clear it, unlike the stop in a change.
        EXPECT_TRUE(m.changed_only({{MUSIC_CURRENT, 2},
                                    {MUSIC_HOLD, 2},
                                    {MUSIC_GAP, 3},
                                    {GM_SOUND_CMD, 8},
                                    {m.entry.a[7] - 0x30, 0x30}}));
    }
}

TEST(MusicEnd, DeferredOrNothingPlaying) {
    struct Case {
        const char* name;
        uint32_t current, hold, gap, pending_after;
    };
    const Case cases[] = {
        {"gap running", 5, 0, 2, 1}, {"hold running", 5, 4, 0, 1}, {"nothing playing", 0xFFFF, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicMachine m;
        m.ram16(MUSIC_CURRENT, c.current), m.ram16(MUSIC_HOLD, c.hold), m.ram8(MUSIC_GAP, c.gap);
        // The flag starts as the opposite of the expected value, so a routine that never wrote it
        // would fail each row.
        m.ram8(MUSIC_END_PENDING, 1 - c.pending_after);
        m.regs.d[0] = 0x12345678;
        ASSERT_EQ(m.call(Zq_045C7C, 0x045C7C), 0);
        EXPECT_TRUE(m.ram8_is(MUSIC_END_PENDING, c.pending_after));
        EXPECT_TRUE(m.reg(D0, 0x12345678));
        // D0 is pushed before the checks are made, so even the early way out leaves its old value
        // below the entry A7.
        EXPECT_TRUE(m.saved_below({D0}));
        EXPECT_TRUE(m.port_writes().empty());
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only({{MUSIC_END_PENDING, 1}, {m.entry.a[7] - 4, 4}}));
    }
}

// ---- Sequencer -------------------------------------------------------------------------------------

TEST(MusicSequencer, CountdownsAndPendingWork) {
    // A d0 of 0xFFFF means that D0 is not checked in that row.
    struct Case {
        const char* name;
        uint32_t hold, gap, change, end;
        uint32_t hold_after, gap_after, d0;
        uint32_t current_after;
    };
    // The frame that brings the gap to 0 does no pending work; that waits for the next call. When
    // both flags are set the change goes first, which the third row shows by its hold staying 0
    // instead of being reloaded with 0x1234.
    const Case cases[] = {
        {"both count down", 2, 1, 1, 1, 1, 0, 2, 5},
        {"the gap alone", 0, 1, 1, 0, 0, 0, 1, 5},
        {"a pending change runs once both are out", 0, 0, 1, 1, 0, 3, 0xFFFF, 0xFFFF},
        {"else a pending end, entered past the D0 save", 0, 0, 0, 1, 0x1234, 3, 0x045B5A, 0xFFFF},
        {"nothing pending", 0, 0, 0, 0, 0, 0, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicMachine m;
        m.ram16(MUSIC_CURRENT, 5), m.ram16(MUSIC_HOLD_RELOAD, 0x1234);
        m.ram16(MUSIC_HOLD, c.hold), m.ram8(MUSIC_GAP, c.gap);
        m.ram8(MUSIC_CHANGE_PENDING, c.change), m.ram8(MUSIC_END_PENDING, c.end);
        // The high word is set beforehand, so the small values expected in D0 also prove that the
        // whole register is written.
        m.regs.d[0] = 0xFFFF0000;
        ASSERT_EQ(m.call(Zq_045B26, 0x045B26), 0);
        EXPECT_TRUE(m.ram16_is(MUSIC_HOLD, c.hold_after));
        EXPECT_TRUE(m.ram8_is(MUSIC_GAP, c.gap_after));
        EXPECT_TRUE(m.ram16_is(MUSIC_CURRENT, c.current_after));
        if (c.d0 != 0xFFFF) {
            EXPECT_TRUE(m.reg(D0, c.d0));
        }
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.changed_only(music_ram(m)));
    }
}

// A change while a tune plays: stop now, the start three frames later; a second request in those
// frames only sets the pending flag again, and one start follows.
TEST(MusicSequencer, ChangeTakesTwoSteps) {
    MusicMachine m;
    m.ram16(MUSIC_CURRENT, 5);
    m.ram16(MUSIC_REQUEST, 7);
    // Tune 5 is playing, so this call merely stops it, sets the gap to 3 and leaves the change
    // pending.
    ASSERT_EQ(m.call(Zq_045B5C, 0x045B5C), 0);
    EXPECT_TRUE(m.ram16_is(MUSIC_CURRENT, 0xFFFF));
    // There is one request word and no queue, so 8 replaces 7 before 7 was ever started.
    m.ram16(MUSIC_REQUEST, 8);
    ASSERT_EQ(m.call(Zq_045B5C, 0x045B5C), 0);
    EXPECT_TRUE(m.ram8_is(MUSIC_CHANGE_PENDING, 1));
    // These three calls take the gap from 3 to 0, and the start comes on the fourth.
    for (int frame = 0; frame < 3; frame++) {
        ASSERT_EQ(m.call(Zq_045B26, 0x045B26), 0);
        EXPECT_TRUE(m.ram16_is(MUSIC_CURRENT, 0xFFFF)) << "frame " << frame;
    }
    ASSERT_EQ(m.call(Zq_045B26, 0x045B26), 0);
    EXPECT_TRUE(m.ram16_is(MUSIC_CURRENT, 8));
    EXPECT_TRUE(m.ram8_is(MUSIC_CHANGE_PENDING, 0));
    EXPECT_TRUE(m.played(8));
    EXPECT_FALSE(m.played(7));
}

// An end asked for during the gap is carried out by the sequencer after it.
TEST(MusicSequencer, EndAfterTheGap) {
    MusicMachine m;
    m.ram16(MUSIC_CURRENT, 5), m.ram8(MUSIC_GAP, 1), m.ram16(MUSIC_HOLD_RELOAD, 2);
    // Without a pending byte on the tune's channel the end would send no command, and the last
    // check would fail.
    m.ram8(GM_SOUND_PENDING + 5, 5);
    ASSERT_EQ(m.call(Zq_045C7C, 0x045C7C), 0);
    EXPECT_TRUE(m.ram8_is(MUSIC_END_PENDING, 1));
    ASSERT_EQ(m.call(Zq_045B26, 0x045B26), 0); // the gap's last frame
    EXPECT_TRUE(m.port_writes().empty());
    ASSERT_EQ(m.call(Zq_045B26, 0x045B26), 0);
    EXPECT_TRUE(m.ram8_is(MUSIC_END_PENDING, 0));
    EXPECT_TRUE(m.ram16_is(MUSIC_CURRENT, 0xFFFF));
    // Ending the tune reloads the hold, which keeps a change requested in a game waiting for these
    // frames as well.
    EXPECT_TRUE(m.ram16_is(MUSIC_HOLD, 2));
    EXPECT_FALSE(m.port_writes().empty());
}

// ---- Knock-out ticks and the jingle ----------------------------------------------------------------

TEST(GatedSounds, KnockOutTicks) {
    struct Case {
        const char* name;
        uint32_t timer;
        bool silent;
        uint32_t after;
        bool tick;
    };
    // The test is made on the timer after it is lowered: 9 becomes 8 and ticks, 1 becomes 0 and
    // ticks. A timer already at 0 is stopped and must stay silent, although 0 is a multiple of 8.
    const Case cases[] = {{"to a multiple of 8", 9, false, 8, true},
                          {"between ticks", 10, false, 9, false},
                          {"the last frame", 1, false, 0, true},
                          {"stopped", 0, false, 0, false},
                          {"muted in attract mode", 9, true, 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicMachine m;
        if (c.silent) m.attract_silent();
        m.ram16(GM_KO_SOUND_TIMER, c.timer);
        ASSERT_EQ(m.call(Zq_046798, 0x046798), 0);
        EXPECT_TRUE(m.ram16_is(GM_KO_SOUND_TIMER, c.after));
        // The tick is sound 3; the last-sound word stays 0 when no sound was let through.
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.tick ? 3 : 0));
        EXPECT_EQ(m.played(3), c.tick);
        EXPECT_TRUE(m.returned());
        std::vector<ram_range_t> changed = music_ram(m);
        changed.push_back({GM_KO_SOUND_TIMER, 2});
        EXPECT_TRUE(m.changed_only(changed));
    }
}

TEST(GatedSounds, DelayedJingle) {
    struct Case {
        const char* name;
        uint32_t delay, code;
        bool silent;
        uint32_t after;
        bool plays;
    };
    // The jingle plays on the step from 1 to 0, so a delay of 0 means that none is waiting. When
    // muted the delay still runs out, so the jingle is dropped and not kept for later.
    const Case cases[] = {{"runs out", 1, 40, false, 0, true},
                          {"still waiting", 2, 40, false, 1, false},
                          {"no jingle", 0, 40, false, 0, false},
                          {"muted in attract mode", 1, 40, true, 0, false},
                          {"code 139 is never muted", 1, 139, true, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MusicMachine m;
        if (c.silent) m.attract_silent();
        m.ram16(GM_JINGLE_DELAY, c.delay), m.ram16(GM_JINGLE_CODE, c.code);
        ASSERT_EQ(m.call(Zq_0469A4, 0x0469A4), 0);
        EXPECT_TRUE(m.ram16_is(GM_JINGLE_DELAY, c.after));
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.plays ? c.code : 0));
        EXPECT_EQ(m.played(c.code), c.plays);
        EXPECT_TRUE(m.returned());
        std::vector<ram_range_t> changed = music_ram(m);
        changed.push_back({GM_JINGLE_DELAY, 2});
        EXPECT_TRUE(m.changed_only(changed));
    }
    // One set of values serves both routines: each timer is at 1, so either routine reaches its
    // sound request on this first call.
    const std::pair<native_routine_fn, uint32_t> routines[] = {{Zq_0469A4, 0x0469A4}, {Zq_046798, 0x046798}};
    for (auto [fn, entry] : routines) {
        MusicMachine bad;
        bad.ram16(GM_JINGLE_DELAY, 1), bad.ram16(GM_JINGLE_CODE, BAD_CODE);
        bad.ram16(GM_KO_SOUND_TIMER, 1);
        // The tick's code is fixed at 3, so it is made to fail through its table entry, while the
        // jingle can simply be given the bad code.
        bad.rom32(TABLE + 4 * 3, ENTRIES + 4 * BAD_CODE); // the tick's entry made bad too
        EXPECT_EQ(bad.call(fn, entry), -1) << hex(entry);
    }
}

} // namespace
