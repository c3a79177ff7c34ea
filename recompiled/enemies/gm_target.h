// The player that enemies and the boss aim at: the target variables and the choice itself, which
// several routines carry compiled in.
#pragma once

#include "recompiled/zq.h"

#include <cstdint>

constexpr uint32_t GM_TARGET_ACTOR = 0x40ECFC;
constexpr uint32_t GM_TARGET_PREV_ACTOR = 0x40ED00;
constexpr uint32_t GM_TARGET_SWITCH_COUNT = 0x40ED04;
constexpr uint32_t GM_TARGET_SWITCH_RELOAD = 0x40ED06;
constexpr uint32_t GM_TARGET_SWITCH_FLAGS = 0x40ED08;
constexpr uint32_t GM_TARGET_NEXT_INDEX = 0x40ED09;
constexpr uint32_t GM_TARGET_PREV_INDEX = 0x40ED0A;
constexpr uint8_t TARGET_FLAG_PLAYER_1 = 0x01;
constexpr uint8_t TARGET_FLAG_PLAYER_2 = 0x02;
constexpr uint8_t TARGET_FLAG_TIMED = 0x04;
constexpr uint8_t TARGET_FLAG_SWITCH_NOW = 0x08;
constexpr uint32_t GM_TARGET_NONE = 0xFFFFFFFF;
// Two longs: the actor_t of player index 0 and 1.
constexpr uint32_t GM_ROM_PLAYER_ACTORS = 0x0B089C;
constexpr uint8_t ACT_MISC_NOT_TARGETABLE = 0x80;

// The target choice: the saved index first, else the other player, else none; the next index
// toggles whatever the outcome. D0 = the index chosen (or tried last).
inline void gm_target_choice(native_mem_t* fm, native_regs_t* r) {
    const uint32_t i = rd8(fm, GM_TARGET_NEXT_INDEX);
    wr8(fm, GM_TARGET_PREV_INDEX, i);
    wr32(fm, GM_TARGET_PREV_ACTOR, rd32(fm, GM_TARGET_ACTOR));
    const uint32_t other = (i ^ 1) & 0xFF;
    wr8(fm, GM_TARGET_NEXT_INDEX, other);
    if (rd8(fm, GM_PLAYER_STATE + i) == 2) {
        r->d[0] = i;
        wr32(fm, GM_TARGET_ACTOR, rd32(fm, GM_ROM_PLAYER_ACTORS + 4 * i));
    } else if (rd8(fm, GM_PLAYER_STATE + other) == 2) {
        wr8(fm, GM_TARGET_NEXT_INDEX, other);
        r->d[0] = other;
        wr32(fm, GM_TARGET_ACTOR, rd32(fm, GM_ROM_PLAYER_ACTORS + 4 * other));
    } else {
        r->d[0] = other;
        wr32(fm, GM_TARGET_ACTOR, GM_TARGET_NONE);
    }
}

// A choice run as a called body: its return address written into the slot below A7, as the JSR
// leaves it there, and popped again.
inline void gm_target_choice_call(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    wr32(fm, r->a[7] - 4, return_pc);
    gm_target_choice(fm, r);
}

inline void gm_target_previous_test(native_mem_t* fm, native_regs_t* r) {
    r->d[0] = rd8(fm, GM_TARGET_PREV_INDEX);
    if (rd8(fm, GM_PLAYER_STATE + r->d[0]) != 2)
        wr8(fm, GM_TARGET_SWITCH_FLAGS, rd8(fm, GM_TARGET_SWITCH_FLAGS) | TARGET_FLAG_SWITCH_NOW);
}

inline void gm_target_timed_step(native_mem_t* fm, native_regs_t* r, uint32_t inner_return) {
    const uint32_t n = rd16(fm, GM_TARGET_SWITCH_COUNT);
    wr16(fm, GM_TARGET_SWITCH_COUNT, n - 1);
    if (n != 0) return;
    gm_target_choice_call(fm, r, inner_return);
    wr16(fm, GM_TARGET_SWITCH_COUNT, rd16(fm, GM_TARGET_SWITCH_RELOAD));
}

inline void gm_target_bits(native_mem_t* fm, native_regs_t* r) {
    uint32_t flags = rd8(fm, GM_TARGET_SWITCH_FLAGS) & ~uint32_t(TARGET_FLAG_PLAYER_1 | TARGET_FLAG_PLAYER_2);
    wr8(fm, GM_TARGET_SWITCH_FLAGS, flags);
    for (int index = 1; index >= 0; index--) {
        const uint32_t u = static_cast<uint32_t>(index);
        r->a[0] = rd32(fm, GM_ROM_PLAYER_ACTORS + 4 * u);
        if (rd8(fm, GM_PLAYER_STATE + u) == 2 && !(get(fm, r->a[0], SPR_MISC) & ACT_MISC_NOT_TARGETABLE)) {
            flags |= 1u << u;
            wr8(fm, GM_TARGET_SWITCH_FLAGS, flags);
        }
    }
    zq_set_low16(&r->d[0], 0xFFFF);
}
