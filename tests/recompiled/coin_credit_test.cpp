// Coins and credits: the per-frame coin routine over a run of frames (coins, rates, lockouts,
// meters, service credits, jams), the slot routines it is built from, and the small routines the
// game uses to start, ask for coins and lock the slots.
#include "recompiled/coins_eeprom/gm_coins.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace recfix;

namespace {

// Inputs held in one frame, as coin_port_now has them but active high: bits 4-7 coin slots 1-4,
// bit 0 the test switch, bits 1-3 the service buttons.
constexpr uint8_t IDLE = 0x00;
constexpr uint8_t SLOT1 = 0x10;
constexpr uint8_t SLOT2 = 0x20;
constexpr uint8_t SLOT3 = 0x40;
constexpr uint8_t SERVICE1 = 0x02;
constexpr uint8_t TEST = 0x01;

// The board's inputs are active low, so the held bits are inverted here. The coin bits stay in
// place and the low four move to bits 8-11 of the button word: SLOT1 gives coins 0xEF, TEST gives
// buttons 0xFEFF.
void hold(Machine& m, uint8_t held) {
    m.board->input_coins = uint8_t(~(held & 0xF0));
    m.board->input_buttons = uint16_t(0xFFFF & ~((held & 0x0F) << 8));
}

uint32_t slot(uint32_t n) {
    return GM_COIN_SLOTS + COIN_SLOT_SIZE * n;
}
uint32_t slot_credits(uint32_t n) {
    return GM_SLOT_CREDITS + 2 * n;
}

// A coin system after its reset with the switches idle and every slot open.
void coin_system(Machine& m, uint8_t mode) {
    m.ram8(GM_COIN_MODE, mode);
    // The last sample must read as idle. Left at 0x00, the first frame would see all eight
    // switches released, and a release is what counts a coin.
    m.ram8(GM_COIN_PORT_NOW, 0xFF);
    m.ram8(GM_COIN_PORT_A, COIN_OUT_LOCKS);
    m.ram8(GM_COIN_PORT_B, COIN_OUT_LOCKS);
    m.ram32(GM_COIN_UNIT_PTR_B, GM_COIN_UNITS_B);
    m.ram32(GM_COIN_UNIT_PTR_D, GM_COIN_UNITS_D);
    hold(m, IDLE);
}

// Whether a routine of another group has become native: a stub bails on any input.
bool callee_native(native_routine_fn fn, uint32_t entry) {
    // The probe runs on a machine of its own, so whatever it queues or plays cannot reach the
    // machine under test.
    Machine scratch;
    return scratch.call(fn, entry, {W(0xE400)}) == 0;
}

int32_t coin_frame(Machine& m) {
    // The stack pointer and pc start each frame afresh while RAM carries over, which is how
    // timers, phases and edges build up across frames.
    m.regs.a[7] = STACK_TOP;
    m.regs.pc = 0;
    return m.call(Zq_0ECF58, 0x0ECF58);
}

} // namespace

// ---- The per-frame coin routine over several frames ----------------------------------------------

TEST(CoinRoutine, Scenarios) {
    // The defaults describe an idle machine, so a case names only what differs. C++20 designated
    // initialisers must follow the order of declaration, which fixes where a new field can go.
    struct Case {
        const char* name;
        uint8_t mode = 0;
        std::array<uint8_t, 2> rate_a = {1, 1}, rate_b = {1, 1}; // coins, credits
        uint16_t credits = 0;
        std::array<uint16_t, 4> slot_credits = {0, 0, 0, 0};
        std::array<uint8_t, 4> pulses = {0, 0, 0, 0};
        uint8_t override_bits = 0, lock_flag = 0;
        std::vector<uint8_t> frames = {IDLE};
        int serial_frame = -1, sound_frame = -1; // first frame that queues a serial code or plays a sound
        // After the last frame:
        uint16_t credits_after = 0;
        std::array<uint16_t, 4> slot_credits_after = {0, 0, 0, 0};
        // sound_pending counts the coins whose sound is still to come, so it is back at 0 in the
        // case that runs up to the sound.
        uint16_t total = 0, sound_pending = 0, service_count = 0;
        // A port shadow holds the lock bits 0x03, set for an open slot, and the meter bits 0x04
        // and 0x08. The lock bits are slots 1 and 2 on port A, slots 3 and 4 on port B. So 0x07 is
        // both slots open with the first meter on, and 0x04 both locked with that meter still on.
        uint8_t port_a = 0x03, port_b = 0x03;
        std::vector<uint8_t> serial = {};
        std::array<uint8_t, 4> phases = {0, 0, 0, 0};
        int port_a_written = -1; // the lockout port as the last frame wrote it
    };
    // A coin takes two entries in frames, held and then let go, because the release counts it;
    // hence serial_frame is 1. In the case of 2 coins for 3 credits the second release, in frame
    // 3, makes 8 + 3 = 11, which is cut to 9, and the lock bits are cleared in the shadow. The
    // meter has run since frame 1, so after frame 4 its phase is 4, its bit is still set and the
    // shadow is 0x04.
    const Case cases[] = {
        {.name = "one coin of rate 1/1 gives a credit, a meter pulse and a coin report",
         .frames = {SLOT1, IDLE},
         .serial_frame = 1,
         .credits_after = 1,
         .total = 1,
         .sound_pending = 1,
         .port_a = 0x07,
         .serial = {0xE4, 0xFF},
         .phases = {1, 0, 0, 0}},
        {.name = "the coin sound plays five frames after the coin",
         .frames = {SLOT1, IDLE, IDLE, IDLE, IDLE, IDLE, IDLE},
         .serial_frame = 1,
         .sound_frame = 6,
         .credits_after = 1,
         .total = 1,
         .port_a = 0x07,
         .serial = {0xE4, 0xFF},
         .phases = {6, 0, 0, 0}},
        {.name = "2 coins for 3 credits at 8 credits: 9 credits, locked from the next frame",
         .rate_a = {2, 3},
         .credits = 8,
         .frames = {SLOT1, IDLE, SLOT1, IDLE, IDLE},
         .serial_frame = 1,
         .credits_after = 9,
         .total = 2,
         .sound_pending = 2,
         .port_a = 0x04,
         .serial = {0xE4, 0xFF, 0xE4, 0xFF},
         .phases = {4, 0, 0, 0},
         .port_a_written = 0x04},
        {.name = "a coin while the credits are full counts but gives nothing",
         .credits = 9,
         .frames = {SLOT1, IDLE},
         .serial_frame = 1,
         .credits_after = 9,
         .total = 1,
         .sound_pending = 1,
         .port_a = 0x04,
         .serial = {0xE4, 0xFF},
         .phases = {1, 0, 0, 0}},
        {.name = "coins on slots 1 and 2 in one frame both count into the credits",
         .rate_b = {1, 2},
         .frames = {SLOT1 | SLOT2, IDLE},
         .serial_frame = 1,
         .credits_after = 3,
         .total = 2,
         .sound_pending = 2,
         .port_a = 0x0F,
         .serial = {0xE4, 0xFF, 0xE4, 0xFF},
         .phases = {1, 1, 0, 0}},
        {.name = "per-slot mode: a coin on slot 3 counts into its own counter, meter on port A",
         .mode = 4,
         .frames = {SLOT3, IDLE},
         .serial_frame = 1,
         .slot_credits_after = {0, 0, 1, 0},
         .total = 1,
         .sound_pending = 1,
         .port_a = 0x07,
         .serial = {0xE4, 0xFF},
         .phases = {0, 0, 1, 0}},
        {.name = "override 0x05 locks slots 1 and 3 whatever the credits",
         .override_bits = 0x05,
         .port_a = 0x02,
         .port_b = 0x02},
        {.name = "the lock flag locks both slots", .lock_flag = 0xFF, .port_a = 0x00},
        {.name = "per-slot mode locks each full slot alone",
         .mode = 4,
         .slot_credits = {9, 0, 9, 0},
         .slot_credits_after = {9, 0, 9, 0},
         .port_a = 0x02,
         .port_b = 0x02},
        {.name = "paired mode locks the pair of a full counter",
         .mode = 3,
         .slot_credits = {9, 0, 3, 0},
         .slot_credits_after = {9, 0, 3, 0},
         .port_a = 0x00,
         .port_b = 0x03},
        {.name = "paired mode: a pulse of slot 2 holds back the meter of slot 3",
         .mode = 3,
         .pulses = {0, 1, 1, 0},
         .port_a = 0x0B,
         .phases = {0, 1, 0, 0}},
        {.name = "common mode: slot 3 meters on port B",
         .pulses = {0, 0, 1, 1},
         .port_b = 0x0F,
         .phases = {0, 0, 1, 1}},
        {.name = "service credit in the common mode",
         .frames = {SERVICE1, IDLE},
         .serial_frame = 1,
         .credits_after = 1,
         .sound_pending = 1,
         .service_count = 1,
         .serial = {0xE5, 0xFF}},
        {.name = "no service credit beyond 9",
         .credits = 9,
         .frames = {SERVICE1, IDLE},
         .credits_after = 9,
         .port_a = 0x00},
        {.name = "service credit in the per-slot mode stops at 9 per slot",
         .mode = 4,
         .slot_credits = {9, 8, 0, 9},
         .frames = {SERVICE1, IDLE},
         .serial_frame = 1,
         .slot_credits_after = {9, 9, 1, 9},
         .sound_pending = 1,
         .service_count = 1,
         .port_a = 0x00,
         .port_b = 0x01,
         .serial = {0xE5, 0xFF}},
    };
    const bool serial = callee_native(Zq_0F4F8A, 0x0F4F8A);
    const bool sound = callee_native(Zq_0F42E6, 0x0F42E6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        coin_system(m, c.mode);
        m.ram_words(GM_COIN_RATE_A, {c.rate_a[0], c.rate_a[1], c.rate_b[0], c.rate_b[1]});
        m.ram16(GM_CREDITS, c.credits);
        for (uint32_t n = 0; n < 4; n++) {
            m.ram16(slot_credits(n), c.slot_credits[n]);
            m.ram8(field_addr(slot(n), COIN_SLOT_PULSES), c.pulses[n]);
        }
        m.ram8(GM_COIN_LOCK_OVERRIDE, c.override_bits);
        m.ram8(GM_COIN_LOCK_FLAG, c.lock_flag);
        // The first frame whose callee of another group is still a stub bails there.
        int bail_at = -1;
        // The serial queue is asked first because a coin or service credit is reported in the
        // frame that counts it, before the sound, which follows five frames later.
        if (!serial && c.serial_frame >= 0)
            bail_at = c.serial_frame;
        else if (!sound && c.sound_frame >= 0)
            bail_at = c.sound_frame;
        int32_t rc = 0;
        size_t f = 0;
        for (; f < c.frames.size(); f++) {
            hold(m, c.frames[f]);
            rc = coin_frame(m);
            if (rc < 0) break;
            EXPECT_TRUE(m.returned());
        }
        // A bail leaves the frame half done, so the results after the last frame cannot be checked
        // and the case ends here.
        if (bail_at >= 0) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(f, size_t(bail_at)) << "bailed in another frame than the callee's";
            continue;
        }
        ASSERT_EQ(rc, 0) << "frame " << f;
        EXPECT_TRUE(m.ram16_is(GM_CREDITS, c.credits_after));
        for (uint32_t n = 0; n < 4; n++) {
            EXPECT_TRUE(m.ram16_is(slot_credits(n), c.slot_credits_after[n]));
            EXPECT_TRUE(m.ram8_is(field_addr(slot(n), COIN_SLOT_PHASE), c.phases[n]));
        }
        EXPECT_TRUE(m.ram16_is(GM_COIN_TOTAL, c.total));
        EXPECT_TRUE(m.ram8_is(GM_COIN_SOUND_PENDING, c.sound_pending));
        EXPECT_TRUE(m.ram16_is(GM_SERVICE_COUNT, c.service_count));
        EXPECT_TRUE(m.ram16_is(GM_SERVICE_COUNT_2, c.service_count));
        EXPECT_TRUE(m.ram8_is(GM_SERVICE_CREDIT_FLAG, 0));
        EXPECT_TRUE(m.ram8_is(GM_COIN_PORT_A, c.port_a));
        EXPECT_TRUE(m.ram8_is(GM_COIN_PORT_B, c.port_b));
        // The word at offset 0x82 of the ring grows by one per queued byte: a coin or a service
        // credit adds two bytes, a code and 0xFF, so two coins make 4.
        EXPECT_TRUE(m.ram16_is(GM_SERIAL_RING + 0x82, c.serial.size()));
        for (size_t i = 0; i < c.serial.size(); i++) EXPECT_TRUE(m.ram8_is(GM_SERIAL_RING + i, c.serial[i]));
        if (c.sound_frame >= 0) {
            EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 139));
        }
        // Each frame first writes out the shadow the frame before it left, so 0x04 here is the
        // lockout decided in frame 3, seen on the port in frame 4.
        if (c.port_a_written >= 0) {
            ASSERT_FALSE(m.port_writes().empty());
            EXPECT_EQ(m.port_writes()[0], (port_write_t{GM_PORT_COIN_A, uint8_t(c.port_a_written)}));
        }
    }
}

// The shadows reach the ports at the start of the next frame, before anything else is decided.
TEST(CoinRoutine, IdleFrameWritesTheShadowsAndLocksFullCredits) {
    // The port gets 0xA3 as it stood on entry, and only then do the 9 credits clear the lock bits,
    // leaving 0xA0 with the other bits kept. Port B's 0x5C has both lock bits clear already, so it
    // is not among the changed bytes.
    Machine m;
    coin_system(m, 0);
    m.ram8(GM_COIN_PORT_A, 0xA3);
    m.ram8(GM_COIN_PORT_B, 0x5C);
    m.ram16(GM_CREDITS, 9);
    m.regs.d[1] = 0x11111100;
    m.regs.d[3] = 0x33333300;
    ASSERT_EQ(coin_frame(m), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_EQ(m.port_writes(), (std::vector<port_write_t>{{GM_PORT_COIN_A, 0xA3}, {GM_PORT_COIN_B, 0x5C}}));
    EXPECT_TRUE(m.ram8_is(GM_COIN_PORT_A, 0xA0));
    EXPECT_TRUE(m.ram8_is(GM_COIN_PORT_NOW, 0xFF));
    EXPECT_TRUE(m.ram8_is(GM_COIN_PORT_PREV, 0xFF));
    EXPECT_TRUE(m.reg(D3, 0x33333300)); // no edges
    EXPECT_TRUE(m.changed_only({{GM_COIN_PORT_A, 1},
                                {GM_COIN_PORT_NOW, 4},
                                {GM_CREDIT_WORK, 2},
                                {GM_CREDITED_TIMER, 8},
                                {GM_COIN_SLOTS, 16},
                                {m.entry.a[7] - 16, 16}}));
}

TEST(CoinRoutine, Bails) {
    struct Case {
        const char* name;
        uint8_t held;
        uint16_t credits, slot4_credits;
        uint8_t inhibit;
        int32_t rc;
    };
    // The per-slot counter is checked although mode 0 keeps its credits elsewhere, and the
    // comparison is unsigned, so 0xFFFF counts as 65535 and not as -1. Nine is the largest count
    // accepted. Inhibit takes effect before these checks.
    const Case cases[] = {
        {"test switch held", TEST, 0, 0, 0, -1},
        {"credits above 9", IDLE, 10, 0, 0, -1},
        {"a per-slot counter above 9", IDLE, 0, 10, 0, -1},
        {"a negative counter is above 9", IDLE, 0xFFFF, 0, 0, -1},
        {"coin inhibit ignores the test switch and the counters", TEST, 10, 10, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        coin_system(m, 0);
        hold(m, c.held);
        m.ram16(GM_CREDITS, c.credits);
        m.ram16(slot_credits(3), c.slot4_credits);
        m.ram8(GM_COIN_INHIBIT, c.inhibit);
        EXPECT_EQ(coin_frame(m), c.rc);
        if (c.rc < 0) {
            EXPECT_TRUE(m.port_writes().empty()) << "decided before the ports are written";
            continue;
        }
        // Inhibited: sampling and the lockout only.
        EXPECT_EQ(m.port_writes().size(), 2u);
        EXPECT_TRUE(m.ram8_is(GM_COIN_PORT_A, 0x00));
        EXPECT_TRUE(m.ram8_is(GM_COIN_PORT_RELEASED, 0x00));
        // The idle frame's list also has the slots and the credited timers; their absence here
        // shows that the slot handling is skipped.
        EXPECT_TRUE(m.changed_only(
            {{GM_COIN_PORT_A, 1}, {GM_COIN_PORT_NOW, 4}, {GM_CREDIT_WORK, 2}, {m.entry.a[7] - 16, 16}}));
    }
}

// A switch held longer than 30 frames is a jam; the reset counts a switch held since power-on as
// one already.
TEST(CoinRoutine, JammedSwitchBails) {
    // The coin routine bails when the slot's timer goes past 30. Held frames 1 to 30 store their
    // own number and frame 31 bails.
    Machine m;
    coin_system(m, 0);
    for (int f = 1; f <= 31; f++) {
        SCOPED_TRACE(f);
        hold(m, SLOT1);
        ASSERT_EQ(coin_frame(m), f <= 30 ? 0 : -1);
        if (f <= 30) {
            EXPECT_TRUE(m.ram8_is(field_addr(slot(0), COIN_SLOT_TIMER), f));
        }
    }

    // The reset sets each slot timer to 30, so the first frame with the switch held makes 31 and
    // bails. Without the reset the same frame would count 1 and pass.
    Machine r;
    r.ram16(GM_GAME_SETTINGS, 0);
    ASSERT_EQ(r.call(Zq_0ECF26, 0x0ECF26), 0);
    // coin_system is not used here, so the pointer to slot 2's units has to be set by hand.
    r.ram32(GM_COIN_UNIT_PTR_B, GM_COIN_UNITS_B);
    hold(r, SLOT2);
    EXPECT_EQ(coin_frame(r), -1);
}

// The per-frame service of the kernel runs the coin routine first.
TEST(PerFrameService, RunsTheCoinRoutine) {
    Machine m;
    coin_system(m, 0);
    m.ram16(GM_FRAME_COUNTER, 41);
    ASSERT_EQ(m.call(Zq_0E9A48, 0x0E9A48), 0);
    EXPECT_TRUE(m.returned());
    EXPECT_TRUE(m.ram16_is(GM_FRAME_COUNTER, 42));
    EXPECT_EQ(m.port_writes(), (std::vector<port_write_t>{{GM_PORT_COIN_A, 0x03}, {GM_PORT_COIN_B, 0x03}}));

    hold(m, TEST);
    // The registers go back to the entry state for a second run on the same RAM. The counter is
    // already 42 and must stay there, since the coin routine runs, and bails, before it is counted
    // up.
    m.regs = m.entry;
    EXPECT_EQ(m.run(Zq_0E9A48, 0x0E9A48), -1) << "the coin routine's bail is passed on";
    EXPECT_TRUE(m.ram16_is(GM_FRAME_COUNTER, 42));
}

// ---- Slot routines ---------------------------------------------------------------------------------

TEST(CoinSampling, EdgesAndPorts) {
    // The samples are active low, so a press is a bit that went from 1 to 0 and a release one from
    // 0 to 1. From 0xFD to 0xDE bits 5 and 0 fall, giving pressed 0x21, and bit 1 rises, giving
    // released 0x02.
    struct Case {
        uint8_t prev, held;
        uint8_t now, pressed, released;
    };
    const Case cases[] = {{0xFF, SLOT1, 0xEF, 0x10, 0x00},
                          {0xEF, IDLE, 0xFF, 0x00, 0x10},
                          {0xFD, SLOT2 | TEST, 0xDE, 0x21, 0x02},
                          {0x00, IDLE, 0xFF, 0x00, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.prev));
        Machine m;
        m.ram8(GM_COIN_PORT_NOW, c.prev);
        m.ram8(GM_COIN_PORT_A, 0x81);
        m.ram8(GM_COIN_PORT_B, 0x42);
        hold(m, c.held);
        ASSERT_EQ(m.call(Zq_0ED628, 0x0ED628), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_COIN_PORT_NOW, c.now));
        EXPECT_TRUE(m.ram8_is(GM_COIN_PORT_PREV, c.prev));
        EXPECT_TRUE(m.ram8_is(GM_COIN_PORT_PRESSED, c.pressed));
        EXPECT_TRUE(m.ram8_is(GM_COIN_PORT_RELEASED, c.released));
        EXPECT_EQ(m.port_writes(),
                  (std::vector<port_write_t>{{GM_PORT_COIN_A, 0x81}, {GM_PORT_COIN_B, 0x42}}));
        EXPECT_TRUE(m.changed_only({{GM_COIN_PORT_NOW, 4}}));
    }
}

TEST(CoinSwitchTimer, Cases) {
    // D1 is the active low sample and D2 the number of the slot's bit in it. The processor takes
    // the bit number of a register modulo 32, so 37 tests bit 5, which is clear in 0xDF and counts
    // as held.
    struct Case {
        const char* name;
        uint32_t d1, d2;
        uint8_t timer, inhibit;
        int32_t rc;
        uint8_t after;
    };
    const Case cases[] = {
        {"released clears", 0xFF, 4, 12, 0, 0, 0},
        {"held counts", 0xEF, 4, 12, 0, 0, 13},
        {"bit number taken modulo 32", 0xDF, 37, 0, 0, 0, 1},
        {"held for 30 frames is still fine", 0xEF, 4, 29, 0, 0, 30},
        {"the 31st frame is a jam", 0xEF, 4, 30, 0, -1, 31},
        {"inhibit clears a held switch", 0xEF, 4, 30, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(field_addr(slot(1), COIN_SLOT_TIMER), c.timer);
        m.ram8(GM_COIN_INHIBIT, c.inhibit);
        m.regs.a[0] = slot(1);
        m.regs.d[1] = c.d1;
        m.regs.d[2] = c.d2;
        ASSERT_EQ(m.call(Zq_0ED4D6, 0x0ED4D6), c.rc);
        if (c.rc == 0) {
            EXPECT_TRUE(m.returned());
        }
        EXPECT_TRUE(m.ram8_is(field_addr(slot(1), COIN_SLOT_TIMER), c.after));
        EXPECT_TRUE(m.changed_only({{field_addr(slot(1), COIN_SLOT_TIMER), 1}}));
    }
}

TEST(CoinInsertion, PublicForm) {
    struct Case {
        const char* name;
        uint8_t now, released, timer, hook;
        uint16_t units, credits;
        int32_t rc; // once the serial queue is native
        uint16_t units_after, credits_after;
        // D4's low word comes back as 0 when no credit was given and untouched when one was. The
        // long below A7 tells the path: 0x0ED40A with no coin and no hook, 0x0ED45A through the
        // credit hook, 0x0ED44A after a credit.
        uint32_t d0, d4, trace; // trace: the long the game's code leaves below A7
    };
    // With a rate of 2 coins for 1 credit, a coin at 0 units leaves 1 unit and no credit, and a
    // coin at 1 unit completes the credit and returns the units to 0.
    const Case cases[] = {
        {"no coin", 0xFF, 0x00, 0, 0, 1, 7, 0, 1, 7, 0xD0D0D0D0, 0x44440000, 0x0ED40A},
        {"no coin, credit hook on: D0 gets the credits", 0xFF, 0x00, 0, 1, 1, 7, 0, 1, 7, 0xD0D00007,
         0x44440000, 0x0ED45A},
        {"a coin short of a credit", 0xFF, 0x20, 0, 1, 0, 7, 0, 1, 7, 0xD0D00007, 0x44440000, 0x0ED45A},
        {"the coin that completes a credit", 0xFF, 0x20, 0, 1, 1, 8, 0, 0, 9, 0xD0D0D0D0, 0x44444444,
         0x0ED44A},
        {"a credit beyond 9 is cut to 9", 0xFF, 0x20, 0, 0, 1, 9, 0, 0, 9, 0xD0D0D0D0, 0x44444444, 0x0ED44A},
        {"a jammed switch", 0xDF, 0x00, 30, 0, 0, 7, -1, 0, 0, 0, 0, 0},
    };
    const bool serial = callee_native(Zq_0F4F8A, 0x0F4F8A);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_CREDIT_HOOK_FLAG, c.hook);
        m.ram16(GM_CREDIT_WORK, c.credits);
        m.ram_words(GM_COIN_RATE_B, {2, 1});
        m.ram16(GM_COIN_UNITS_B, c.units);
        m.ram8(field_addr(slot(1), COIN_SLOT_TIMER), c.timer);
        // The slot routine takes its whole context in registers: slot record, sample, bit number,
        // released bits, rate, credited timer and units. They must all describe the same slot,
        // here slot 2 with bit 5.
        m.regs.a[0] = slot(1);
        m.regs.d[0] = 0xD0D0D0D0;
        m.regs.d[1] = c.now;
        m.regs.d[2] = 5;
        m.regs.d[3] = c.released;
        m.regs.d[4] = 0x44444444;
        m.regs.a[2] = GM_COIN_RATE_B;
        m.regs.a[3] = GM_CREDITED_TIMER + 2;
        m.regs.a[4] = GM_COIN_UNITS_B;
        const int32_t rc = m.call(Zq_0ED406, 0x0ED406);
        // The coin is counted before its report is queued, so with a stub behind the queue the
        // routine still leaves one meter pulse when it bails.
        if (c.released && !serial) {
            EXPECT_EQ(rc, -1) << "the serial queue is a stub";
            EXPECT_TRUE(m.ram8_is(field_addr(slot(1), COIN_SLOT_PULSES), 1)); // reached the queue call
            continue;
        }
        ASSERT_EQ(rc, c.rc);
        if (rc < 0) continue;
        const uint32_t e = m.entry.a[7];
        EXPECT_TRUE(m.returned());
        // After a coin D0's upper word is the serial queue's answer.
        if (c.released) {
            if (c.trace == 0x0ED45A) {
                EXPECT_EQ(m.regs.d[0] & 0xFFFF, c.d0 & 0xFFFF);
            }
        } else {
            EXPECT_TRUE(m.reg(D0, c.d0));
        }
        EXPECT_TRUE(m.reg(D4, c.d4));
        EXPECT_TRUE(m.ram32_is(e - 4, c.trace));
        EXPECT_TRUE(m.ram16_is(GM_COIN_UNITS_B, c.units_after));
        EXPECT_TRUE(m.ram16_is(GM_CREDIT_WORK, c.credits_after));
        if (!c.released) {
            EXPECT_TRUE(m.changed_only({{field_addr(slot(1), COIN_SLOT_TIMER), 1}, {e - 4, 4}}));
            continue;
        }
        // The coinless cases have left by now, so zero units can only mean that this coin
        // completed a credit, which sets the credited timer to 240.
        const bool credited = c.units_after == 0;
        EXPECT_TRUE(m.ram8_is(field_addr(slot(1), COIN_SLOT_PULSES), 1));
        EXPECT_TRUE(m.ram8_is(GM_COIN_SOUND_PENDING, 1));
        EXPECT_TRUE(m.ram16_is(GM_COIN_TOTAL, 1));
        EXPECT_TRUE(m.ram16_is(GM_CREDITED_TIMER + 2, credited ? 240 : 0));
        EXPECT_TRUE(m.ram8_is(GM_SERIAL_RING, 0xE4));
        EXPECT_TRUE(m.ram8_is(GM_SERIAL_RING + 1, 0xFF));
        EXPECT_TRUE(m.changed_only({{field_addr(slot(1), COIN_SLOT_PULSES), 1},
                                    {GM_COIN_SOUND_PENDING, 1},
                                    {GM_COIN_TOTAL, 2},
                                    {GM_COIN_UNITS_B, 2},
                                    {GM_CREDIT_WORK, 2},
                                    {GM_CREDITED_TIMER + 2, 2},
                                    {GM_SERIAL_RING, 0x88},
                                    {e - 12, 12}}));
    }
}

TEST(CoinMeter, PulsePhases) {
    struct Case {
        uint8_t phase;
        uint8_t shadow_after, phase_after, pulses_after, d0_low;
    };
    // One pulse takes 16 frames: the meter bit is on for calls that start at phase 0 to 6 and off
    // from 7 on. A start at 15 or above, even 200, ends the cycle, clears the phase and takes one
    // pulse off. D0's low byte is the new phase minus the limit it was last compared with: 0 + 1 -
    // 8 = 0xF9, 7 + 1 - 16 = 0xF8 and 200 + 1 - 16 = 0xB9.
    const Case cases[] = {{0, 0x29, 1, 2, 0xF9},   {6, 0x29, 7, 2, 0xFF},  {7, 0x21, 8, 2, 0xF8},
                          {14, 0x21, 15, 2, 0xFF}, {15, 0x21, 0, 1, 0x00}, {200, 0x21, 0, 1, 0xB9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.phase));
        Machine m;
        m.ram8(field_addr(slot(2), COIN_SLOT_PHASE), c.phase);
        m.ram8(field_addr(slot(2), COIN_SLOT_PULSES), 2);
        m.regs.a[0] = slot(2);
        m.regs.a[4] = GM_COIN_PORT_B;
        m.regs.d[1] = 3;
        m.regs.d[0] = 0x12345678;
        // D1 names meter bit 3, so 0x21 is off and 0x29 is on. The shadow starts opposite to the
        // expected state, so a routine that does not touch it fails.
        m.ram8(GM_COIN_PORT_B, c.phase < 7 ? 0x21 : 0x29);
        ASSERT_EQ(m.call(Zq_0ED4F0, 0x0ED4F0), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_COIN_PORT_B, c.shadow_after));
        EXPECT_TRUE(m.ram8_is(field_addr(slot(2), COIN_SLOT_PHASE), c.phase_after));
        EXPECT_TRUE(m.ram8_is(field_addr(slot(2), COIN_SLOT_PULSES), c.pulses_after));
        EXPECT_TRUE(m.reg(D0, 0x12345600 | c.d0_low));
        EXPECT_TRUE(m.changed_only({{GM_COIN_PORT_B, 1}, {field_addr(slot(2), COIN_SLOT_PULSES), 2}}));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

TEST(CoinSound, Phases) {
    struct Case {
        const char* name;
        uint8_t pending, phase, inhibit;
        bool sound;
        uint8_t pending_after, phase_after;
    };
    // A pending coin holds its sound back until the phase reaches 5: a phase of 4 on entry becomes
    // 0 and one coin comes off the count, so 2 pending coins sound one after the other, five calls
    // apart.
    const Case cases[] = {
        {"nothing pending resets the phase", 0, 3, 0, false, 0, 0},
        {"pending counts the phase up", 2, 3, 0, false, 2, 4},
        {"the fifth frame requests sound 139", 2, 4, 0, true, 1, 0},
        {"inhibited: the coin is taken off without a sound", 2, 4, 1, false, 1, 0},
    };
    const bool request = callee_native(Zq_0F42E6, 0x0F42E6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_COIN_SOUND_PENDING, c.pending);
        m.ram8(GM_COIN_SOUND_PHASE, c.phase);
        m.ram8(GM_COIN_INHIBIT, c.inhibit);
        const int32_t rc = m.call(Zq_0ED54C, 0x0ED54C);
        ASSERT_EQ(rc, c.sound && !request ? -1 : 0) << "a bail of the sound request is passed on";
        // These are checked before a bail ends the case, because the counters and the last sound
        // are stored before the request is made.
        EXPECT_TRUE(m.ram8_is(GM_COIN_SOUND_PENDING, c.pending_after));
        EXPECT_TRUE(m.ram8_is(GM_COIN_SOUND_PHASE, c.phase_after));
        const uint32_t e = m.entry.a[7];
        if (c.sound) {
            EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, 139));
            EXPECT_TRUE(m.ram16_is(e - 2, 139)); // the request's code word
        }
        if (rc < 0) continue;
        EXPECT_TRUE(m.returned());
        if (c.sound) {
            EXPECT_TRUE(m.changed_only({{GM_COIN_SOUND_PENDING, 2}, {GM_LAST_SOUND, 2}, {e - 6, 6}}));
        } else {
            EXPECT_TRUE(m.changed_only({{GM_COIN_SOUND_PENDING, 2}}));
        }
    }
}

TEST(CoinLockout, BothSlots) {
    struct Case {
        uint8_t flag;
        uint16_t credits;
        uint8_t after;
    };
    // Nine credits or more lock, by an unsigned comparison, so 0x8000 locks as well; the flag
    // locks even at 0 credits. From 0xF5, open gives 0xF7 and locked 0xF4, so both lock bits are
    // written whatever they held and the other six are kept.
    const Case cases[] = {{0, 0, 0xF7}, {0, 8, 0xF7}, {0, 9, 0xF4}, {0, 0x8000, 0xF4}, {0xFF, 0, 0xF4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.credits);
        Machine m;
        m.ram8(GM_COIN_LOCK_FLAG, c.flag);
        m.ram16(GM_CREDIT_WORK, c.credits);
        m.ram8(GM_COIN_PORT_B, 0xF5);
        m.regs.a[2] = GM_COIN_PORT_B;
        ASSERT_EQ(m.call(Zq_0ED248, 0x0ED248), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_COIN_PORT_B, c.after));
        EXPECT_TRUE(m.changed_only({{GM_COIN_PORT_B, 1}}));
    }
}

// ---- Reset, lock switches, start and coins needed ----------------------------------------------------

TEST(CoinReset, ModeFromSettings) {
    struct Case {
        uint16_t settings;
        uint32_t mode;
    };
    // The mode is the top three bits of the settings word: 0x8020 >> 13 = 4 and 0xFFFF >> 13 = 7,
    // while the low bits in 0x0007 have no effect.
    const Case cases[] = {{0x0000, 0}, {0x8020, 4}, {0xFFFF, 7}, {0x0007, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Machine m;
        m.ram16(GM_GAME_SETTINGS, c.settings);
        m.regs.d[3] = 0xFFFFFFFF;
        // Z starts as the opposite of what is expected, so the flag has to come from the routine.
        m.regs.sr = SR_START | (c.mode ? CC_Z : 0);
        ASSERT_EQ(m.call(Zq_0ECF26, 0x0ECF26), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_COIN_PORT_NOW, 0xFF));
        for (uint32_t n = 0; n < 4; n++) EXPECT_TRUE(m.ram8_is(field_addr(slot(n), COIN_SLOT_TIMER), 30));
        EXPECT_TRUE(m.ram8_is(GM_COIN_MODE, c.mode));
        // A reset leaves the slots locked through this flag until something clears it, as the
        // routine at 0x0ED6AA does.
        EXPECT_TRUE(m.ram8_is(GM_COIN_LOCK_FLAG, 0xFF));
        EXPECT_TRUE(m.reg(D3, c.mode));
        EXPECT_TRUE(m.cc(c.mode ? "z" : "Z"));
        EXPECT_TRUE(m.changed_only({{GM_COIN_PORT_NOW, 1},
                                    {GM_COIN_MODE, 1},
                                    {GM_COIN_LOCK_FLAG, 1},
                                    {slot(0), 1},
                                    {slot(1), 1},
                                    {slot(2), 1},
                                    {slot(3), 1}}));
    }
}

TEST(CoinLocks, SmallRoutines) {
    struct Case {
        const char* name;
        native_routine_fn fn;
        uint32_t entry;
        uint8_t flag_after, a_after, b_after;
    };
    // Locking all four clears bits 0 and 1 in both shadows: 0x5F becomes 0x5C and 0xA6 becomes
    // 0xA4. Setting the lock flag alone leaves the shadows as they are; the lockout routine acts
    // on it later.
    const Case cases[] = {{"lock flag set", Zq_0ED6A4, 0x0ED6A4, 0xFF, 0x5F, 0xA6},
                          {"lock flag cleared", Zq_0ED6AA, 0x0ED6AA, 0x00, 0x5F, 0xA6},
                          {"all four slots locked", Zq_0ED670, 0x0ED670, 0x33, 0x5C, 0xA4},
                          {"the empty credit hook", Zq_0ED460, 0x0ED460, 0x33, 0x5F, 0xA6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        // 0x33 is neither of the two values the switches store, so a routine that writes the flag
        // is told apart from one that leaves it.
        m.ram8(GM_COIN_LOCK_FLAG, 0x33);
        m.ram8(GM_COIN_PORT_A, 0x5F);
        m.ram8(GM_COIN_PORT_B, 0xA6);
        for (uint32_t i = 0; i < 8; i++) m.regs.d[i] = 0x100 * i;
        ASSERT_EQ(m.call(c.fn, c.entry), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram8_is(GM_COIN_LOCK_FLAG, c.flag_after));
        EXPECT_TRUE(m.ram8_is(GM_COIN_PORT_A, c.a_after));
        EXPECT_TRUE(m.ram8_is(GM_COIN_PORT_B, c.b_after));
        EXPECT_TRUE(m.kept({D0, D1, D2, D3, A0, A2}));
        EXPECT_TRUE(m.changed_only({{GM_COIN_LOCK_FLAG, 1}, {GM_COIN_PORT_A, 2}}));
        EXPECT_TRUE(m.port_writes().empty());
    }
}

TEST(CoinsNeeded, Cases) {
    struct Case {
        const char* name;
        uint16_t price, units, credits;
        uint32_t d0;
    };
    // A price of 0 means one credit a start: the units are ignored and D0's low word is 0 or 0xFF.
    // With a price, a credit left or enough units clears all of D0; otherwise its low word is
    // price minus units, 3 - 1 = 2, and with units of -1 it is 3 + 1 = 4.
    const Case cases[] = {
        {"price covered by the units", 3, 3, 0, 0x00000000},
        {"credits left", 3, 0, 1, 0x00000000},
        {"coins still needed", 3, 1, 0, 0xABCD0002},
        {"signed: negative units need more", 3, 0xFFFF, 0, 0xABCD0004},
        {"one credit a start, credits left", 0, 0, 2, 0xABCD0000},
        {"one credit a start, none left", 0, 5, 0, 0xABCD00FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GM_CREDIT_PRICE, c.price);
        m.ram16(GM_COIN_UNITS, c.units);
        m.ram16(GM_CREDITS, c.credits);
        m.regs.d[0] = 0xABCD1234;
        ASSERT_EQ(m.call(Zq_0ED5CC, 0x0ED5CC), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_TRUE(m.changed_only({}));
    }
}

TEST(TakeStart, Cases) {
    struct Case {
        const char* name;
        uint16_t price, price_b, units, credits;
        uint16_t units_after, credits_after;
        uint32_t d0;
        uint16_t sr_after;
    };
    // With a price of 2 the units pay: 3 - 2 = 1. Short of units, a credit is first turned into
    // GM_CREDIT_PRICE_B units, so 1 + 4 - 2 = 3 and the credits drop to 0. D0's low word returns
    // the price used, 0 when a whole credit paid.
    const Case cases[] = {
        {"a start costs one credit", 0, 4, 2, 3, 2, 2, 0xABCD0000, 0x2315},
        {"units pay the price", 2, 4, 3, 1, 1, 1, 0xABCD0002, 0x2015},
        {"units short: a credit is broken into units", 2, 4, 1, 1, 3, 0, 0xABCD0002, 0x2015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram16(GM_CREDIT_PRICE, c.price);
        m.ram16(GM_CREDIT_PRICE_B, c.price_b);
        m.ram16(GM_COIN_UNITS, c.units);
        m.ram16(GM_CREDITS, c.credits);
        m.regs.d[0] = 0xABCD1234;
        // The paths differ in the status register: paying a credit returns 0x2315 unchanged, while
        // paying in units ends at 0x2015, an interrupt mask of 0 instead of 3 with the same
        // condition codes.
        m.regs.sr = 0x2315;
        ASSERT_EQ(m.call(Zq_0ED5F0, 0x0ED5F0), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_COIN_UNITS, c.units_after));
        EXPECT_TRUE(m.ram16_is(GM_CREDITS, c.credits_after));
        EXPECT_TRUE(m.reg(D0, c.d0));
        EXPECT_EQ(m.regs.sr, c.sr_after);
        EXPECT_TRUE(m.changed_only({{GM_COIN_UNITS, 2}, {GM_CREDITS, 2}}));
    }
}
