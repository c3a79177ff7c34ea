// The sound gate in front of the game's sound requests: which settings open it, the code 139 that
// some call sites let through, and what an open gate leaves behind (last_sound, a balanced stack).
#include "recompiled/sound_serial/gm_sound_gate.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

using namespace recfix;

namespace {

constexpr uint32_t SITE = 0x0C1000;
uint32_t g_code = 0;

template <GateClause clause> int32_t gated(native_mem_t* fm, native_regs_t* r) {
    if (gm_gated_sound(fm, r, SITE + 6, g_code, clause) < 0) return -1;
    zq_rts(r);
    return 0;
}

} // namespace

TEST(SoundGate, OpensOnCoinInhibitDemoSoundsOrAGameAndFor139WhereAllowed) {
    struct Case {
        const char* name;
        uint8_t coin_inhibit, demo_off, mode;
        uint32_t code;
        bool lets_139, open;
    };
    const Case cases[] = {
        {"demo sounds on", 0, 0, 0, 122, false, true},
        {"demo sounds off outside a game", 0, 0xFF, 0, 122, false, false},
        {"demo sounds off in a game", 0, 0xFF, 2, 122, false, true},
        {"coins inhibited", 1, 0xFF, 0, 122, false, true},
        {"139 without the clause", 0, 0xFF, 0, 139, false, false},
        {"139 with the clause", 0, 0xFF, 0, 139, true, true},
        {"another code with the clause", 0, 0xFF, 0, 138, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.ram8(GM_COIN_INHIBIT, c.coin_inhibit);
        m.ram8(GM_DEMO_SOUND_OFF, c.demo_off);
        m.ram8(GM_GAME_MODE, c.mode);
        m.ram16(GM_LAST_SOUND, 7);
        g_code = c.code;
        auto fn = c.lets_139 ? gated<GateClause::lets_139_through> : gated<GateClause::plain>;
        ASSERT_EQ(m.call(fn, SITE), 0);
        EXPECT_TRUE(m.returned());
        EXPECT_TRUE(m.ram16_is(GM_LAST_SOUND, c.open ? c.code : 7));
        if (c.open) {
            // The code word and the request's return address, below the caller's return address.
            EXPECT_EQ(m.peek16(m.entry.a[7] - 2), c.code);
            EXPECT_EQ(m.peek32(m.entry.a[7] - 6), SITE + 6);
            EXPECT_TRUE(m.changed_only({{GM_LAST_SOUND, 2}, {m.entry.a[7] - 32, 32}}));
        } else {
            EXPECT_TRUE(m.changed_only({}));
        }
    }
}
