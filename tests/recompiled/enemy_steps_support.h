// Fixture pieces shared by the tests of the enemy steps, the chaser and the charging walker: the
// enemy and its target, a small behaviour table, and the check of a jump start.
#pragma once

#include "recompiled/enemies/gm_enemy_steps.h"
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace esteps_fix {

using namespace recfix;

constexpr uint32_t ENEMY = 0x404148;  // enemy_table record 0
constexpr uint32_t TARGET = 0x404948; // player 1
constexpr uint32_t ANIM_TABLE = 0x0A0000;
constexpr uint32_t BEHAVIOURS = 0x0A2000;
constexpr uint32_t CLASS = 2;
// The stack below the entry A7 is scratch for inner calls; nothing there is read back.
constexpr uint32_t SCRATCH = 0x100;

inline uint32_t behaviour_routine(uint32_t n) {
    return 0x0A3000 + 0x10 * n;
}
inline uint32_t anim_script(uint32_t n) {
    return 0x0A1000 + 0x40 * n;
}

// Every register distinct, A6 the enemy and A4 its frame-routine slot.
inline void enemy_registers(Machine& m) {
    for (int i = 0; i < 8; i++) m.regs.d[i] = 0xD0D00000u + 0x1111u * static_cast<uint32_t>(i);
    for (int i = 0; i < 7; i++) m.regs.a[i] = 0xA0A00000u + 0x1111u * static_cast<uint32_t>(i);
    m.regs.a[5] = A5_BASE;
    m.regs.a[6] = ENEMY;
    m.regs.a[4] = field_addr(ENEMY, ACT_FRAME_ROUTINE);
}

// Behaviours 0-4 with routines, each starting animation 10 + n and keeping move_kind, and the
// enemy pointed at them, targeting player 1, of class 2.
inline void enemy_tables(Machine& m) {
    for (uint32_t n = 0; n < 16; n++) m.rom32(ANIM_TABLE + 4 * n, anim_script(n));
    for (uint32_t n = 0; n < ACT_BEHAVIOUR_COUNT; n++) m.rom32(BEHAVIOURS + 4 * n, behaviour_routine(n));
    m.rom_words(GM_ROM_BEHAVIOUR_ANIM, {10, 11, 12, 13, 14});
    m.rom_words(GM_ROM_BEHAVIOUR_MOVE, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
    Record(m, ENEMY)
        .l(ACT_ANIM_TABLE, ANIM_TABLE)
        .l(ACT_BEHAVIOUR_TABLE, BEHAVIOURS)
        .l(ACT_TARGET, TARGET)
        .w(ACT_CLASS, CLASS)
        .l(ACT_FRAME_ROUTINE, 0x0ABCDE);
}

// What set behaviour n writes in the enemy, and what a jump start writes besides.
inline std::vector<ram_range_t> behaviour_bytes() {
    return {{field_addr(ENEMY, ACT_ANIM_SCRIPT), 12}, {field_addr(ENEMY, ACT_BEHAVIOUR), 10}};
}
inline std::vector<ram_range_t> jump_bytes() {
    std::vector<ram_range_t> v = behaviour_bytes();
    v.push_back({field_addr(ENEMY, SPR_MISC), 1});
    v.push_back({field_addr(ENEMY, ACT_VSPEED), 4});
    v.push_back({field_addr(ENEMY, ACT_JUMP_HEIGHT), 2});
    v.push_back({field_addr(ENEMY, ACT_JUMP_DIR), 2});
    v.push_back({field_addr(ENEMY, ACT_CURVE_INDEX), 2});
    return v;
}
inline std::vector<ram_range_t> with(std::vector<ram_range_t> v, std::initializer_list<ram_range_t> more) {
    v.insert(v.end(), more);
    return v;
}
inline ram_range_t scratch(const Machine& m) {
    return {m.entry.a[7] - SCRATCH, SCRATCH};
}

// The enemy left the ground at `speed` steering by `direction` (1, 0 or 0xFF) under behaviour 2.
inline void expect_jump(const Machine& m, uint32_t speed, uint32_t direction) {
    EXPECT_TRUE((m.peek8(field_addr(ENEMY, SPR_MISC)) & GM_BHV_MISC_AGAIN) != 0);
    EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_VSPEED), speed));
    EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_JUMP_HEIGHT), m.peek16(field_addr(ENEMY, SPR_Y_INT))));
    EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, ACT_JUMP_DIR), direction));
    EXPECT_TRUE(m.ram8_is(field_addr(ENEMY, ACT_STEER), direction));
    EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_CURVE_INDEX), 0));
    EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_FRAME_ROUTINE), behaviour_routine(GM_BHV_JUMP)));
    EXPECT_TRUE(m.ram16_is(field_addr(ENEMY, ACT_BEHAVIOUR_NUMBER), GM_BHV_JUMP));
    EXPECT_TRUE(m.ram32_is(field_addr(ENEMY, ACT_ANIM_CURSOR), anim_script(12)));
}

inline std::vector<int> all_registers() {
    return {D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6};
}
inline std::vector<int> all_but(std::initializer_list<int> changed) {
    std::vector<int> v;
    for (int n : all_registers()) {
        bool skip = false;
        for (int c : changed) skip = skip || c == n;
        if (!skip) v.push_back(n);
    }
    return v;
}
inline ::testing::AssertionResult kept_all_but(const Machine& m, std::initializer_list<int> changed) {
    for (int n : all_but(changed)) {
        const uint32_t now = n < 8 ? m.regs.d[n] : m.regs.a[n - 8];
        const uint32_t was = n < 8 ? m.entry.d[n] : m.entry.a[n - 8];
        if (now != was)
            return ::testing::AssertionFailure()
                   << m.name() << ": register " << (n < 8 ? "D" : "A") << (n % 8) << " changed from "
                   << hex(was) << " to " << hex(now);
    }
    return ::testing::AssertionSuccess();
}

} // namespace esteps_fix
