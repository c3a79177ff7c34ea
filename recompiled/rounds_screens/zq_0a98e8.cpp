// Timed spawns of a new stage: the timed item at frame 120 (29 in a hurry) and the earned bonus
// code at frame 420 (30), each on its bonus cell. A spawn refused by a full pool is not retried.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t ITEM_RETURN = 0x0A993C;
constexpr uint32_t CODE_RETURN = 0x0A9998;
constexpr uint32_t CELL_ITEM = 0;
constexpr uint32_t CELL_CODE = 2;

// The effect at a (column, row) cell pair, in 8-pixel units.
int32_t spark(native_mem_t* fm, native_regs_t* r, uint32_t code, uint32_t pair, uint32_t return_pc) {
    r->d[0] = 8 * rd8(fm, pair);
    r->d[1] = 8 * rd8(fm, pair + 1);
    r->a[1] = pair;
    return rounds_spawn(fm, r, return_pc, code, r->d[0], r->d[1]);
}
} // namespace

int32_t Zq_0A98E8(native_mem_t* fm, native_regs_t* r) {
    if (rd16s(fm, GM_STAGE_AREA) > static_cast<int32_t>(GM_ROUNDS_BONUS_LAST_AREA) ||
        rd8(fm, GM_ROUNDS_BONUS_RANDOM) != 0 || (rd8(fm, GM_ROUND_END_BITS) & GM_ROUNDS_END_CLEARED)) {
        zq_rts(r);
        return 0;
    }
    const bool hurry = static_cast<int8_t>(rd8(fm, GM_ROUNDS_HURRY_TIMER)) > 0;
    const uint32_t clock = rd32(fm, GM_ROUNDS_BONUS_ITEM_CLOCK);
    const uint32_t cells = rd32(fm, GM_ROUNDS_BONUS_CELLS);
    r->d[0] = hurry ? GM_ROUNDS_ITEM_TIME_HURRY : GM_ROUNDS_ITEM_TIME;
    if (clock == r->d[0]) {
        const uint32_t code = rd16(fm, GM_ROUNDS_BONUS_ITEM_CODE);
        if (code != 0 && spark(fm, r, code, cells + CELL_ITEM, ITEM_RETURN) < 0) return -1;
    } else if (!(rd8(fm, GM_ROUND_END_BITS) & GM_ROUNDS_END_CLEARED) &&
               rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING) {
        r->d[0] = hurry ? GM_ROUNDS_CODE_TIME_HURRY : GM_ROUNDS_CODE_TIME;
        const uint32_t code = rd16(fm, GM_ROUNDS_BONUS_CODE);
        if (clock == r->d[0] && code != 0 && rd16(fm, GM_ROUND_TIMER) >= GM_ROUNDS_CODE_MIN_TIMER &&
            spark(fm, r, code, cells + CELL_CODE, CODE_RETURN) < 0)
            return -1;
    }
    zq_rts(r);
    return 0;
}
