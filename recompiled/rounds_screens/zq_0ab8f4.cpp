// The timed item's code for the round: by the count the previous round reached, one code per
// second under 30 seconds. The random draws are left to the game's code.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t FRAMES_PER_ENTRY = 60;
} // namespace

int32_t Zq_0AB8F4(native_mem_t* fm, native_regs_t* r) {
    wr32(fm, GM_ROUNDS_BONUS_ITEM_CODE, 0);
    wr8(fm, GM_ROUND_END_BITS, rd8(fm, GM_ROUND_END_BITS) & ~uint32_t(GM_ROUNDS_END_CLEARED));
    if (rd8(fm, GM_BONUS_SELECT_FLAG) != 0 || rd8(fm, GM_ROUNDS_BONUS_RANDOM) != 0) return -1;
    const uint32_t count = rd16(fm, GM_ROUNDS_PREV_CLOCK);
    const uint32_t u = GM_ROUNDS_CLEAR_TIME - (count < GM_ROUNDS_CLEAR_TIME ? count : GM_ROUNDS_CLEAR_TIME);
    r->d[0] = u / FRAMES_PER_ENTRY;
    r->d[1] = u % FRAMES_PER_ENTRY;
    r->a[1] = GM_ROUNDS_ROM_TIMED_CODES;
    wr16(fm, GM_ROUNDS_BONUS_ITEM_CODE, rd16(fm, r->a[1] + 2 * r->d[0]));
    wr8(fm, GM_BONUS_SELECT_FLAG, 0);
    wr8(fm, GM_ROUNDS_BONUS_RANDOM, 0);
    zq_rts(r);
    return 0;
}
