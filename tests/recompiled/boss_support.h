// The boss fight on the fixture machine: the boss record and its state slot, two players, a quiet
// hit-point bar and target bookkeeping, so that a state routine's per-frame work changes little.
#pragma once

#include "recompiled/bosses/gm_boss.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

namespace bossfix {

using namespace recfix;

constexpr uint32_t BOSS = 0x404148; // enemy record 0
constexpr uint32_t SLOT = 0x40F800; // the long that holds the boss's next state routine
constexpr uint32_t P1 = 0x404948, P2 = 0x4049C8;
constexpr uint32_t TARGET_VARS = GM_TARGET_ACTOR, TARGET_VARS_LEN = 0x0F;
constexpr uint32_t BAR_VARS = GM_BOSS_HIT_POINTS, BAR_VARS_LEN = 0x0F;
constexpr uint32_t BOSS_VARS = GM_BOSS_LIST_PTR, BOSS_VARS_LEN = 0x2A;

// Both players in play and targetable, the last choice on player 1, no switch pending; the bar in
// state 2 (the per-frame work only clears the half flag); no colour flash.
inline void fight(Machine& m) {
    m.rom_longs(GM_ROM_PLAYER_ACTORS, {P1, P2});
    m.ram8(GM_PLAYER_STATE, 2);
    m.ram8(GM_PLAYER_STATE + 1, 2);
    m.ram32(GM_TARGET_ACTOR, P1);
    m.ram8(GM_TARGET_PREV_INDEX, 0);
    m.ram8(GM_TARGET_NEXT_INDEX, 1);
    m.ram8(GM_TARGET_SWITCH_FLAGS, 0x03);
    m.ram8(GM_HP_BAR_STATE, 2);
    m.ram16(field_addr(BOSS, BOSS_FLASH), 0xFFFF);
    m.ram16(field_addr(BOSS, BOSS_HIT_COUNT), 40);
    m.ram16(GM_BOSS_HIT_POINTS, 40);
    m.ram16(GM_BOSS_DEPTH, 900);
    m.ram8(GM_BOSS_COLOUR, 170);
    m.ram8(GM_ROUND_SETTING, 1);
    m.regs.a[6] = BOSS;
    m.regs.a[4] = SLOT;
}

inline void place(Machine& m, uint32_t actor, uint32_t x, uint32_t y) {
    m.ram16(field_addr(actor, SPR_X_INT), x);
    m.ram16(field_addr(actor, SPR_Y_INT), y);
}

// Velocity factors of Zq_0BDD3E for direction d.
inline void velocity_factors(Machine& m, uint32_t d, uint32_t fx, uint32_t fy) {
    m.rom_longs(0x0BE572 - 8 * d, {fx, fy});
}

// Zq_0BDC16 gives direction d whatever the two points: every octant's base is d and no
// threshold is ever below the ratio.
inline void direction_always(Machine& m, uint32_t d) {
    for (uint32_t n = 1; n <= 32; n++) m.rom16(0x0BDC9A + 2 * n, 0x7FFF);
    for (uint32_t o = 0; o < 8; o++) m.rom_words(0x0BDCDC + 4 * o, {d, 0});
}

// Every record of the effect pool live (none can be allocated).
inline void effects_full(Machine& m) {
    for (uint32_t i = 0; i < GM_EFFECT_COUNT; i++) m.ram8(GM_EFFECT_POOL + OBJECT_SIZE * i, 0x80);
}
inline void shots_full(Machine& m) {
    for (uint32_t i = 0; i <= 43; i++) m.ram8(GM_SHOT_POOL - OBJECT_SIZE + OBJECT_SIZE * i, 0x80);
}

inline std::vector<ram_range_t> fight_ranges(const Machine& m, std::vector<ram_range_t> more = {}) {
    std::vector<ram_range_t> r = {{BOSS, ACTOR_SIZE},
                                  {SLOT, 4},
                                  {TARGET_VARS, TARGET_VARS_LEN},
                                  {BAR_VARS, BAR_VARS_LEN},
                                  {BOSS_VARS, BOSS_VARS_LEN},
                                  {m.entry.a[7] - 256, 256}};
    r.insert(r.end(), more.begin(), more.end());
    return r;
}

} // namespace bossfix
