// Join countdown: the countdown record (record 10) handled by the routine the two player states
// pick from the ROM table; only the clear and the shown countdown are known targets.
#include "recompiled/text_hud/gm_score_row.h"

namespace {
constexpr zq_target_t TARGETS[] = {zq_target(0x045904, Zq_045904), zq_target(0x045958, Zq_045958)};
}

int32_t Zq_0458AE(native_mem_t* fm, native_regs_t* r) {
    const uint32_t pick = 4 * rd8(fm, GM_PLAYER_STATE) + rd8(fm, GM_PLAYER_STATE + 1);
    const uint32_t target = rd32(fm, SCORE_ROM_COUNTDOWN_TABLE + 4 * pick);
    if (!zq_find_target(target, TARGETS)) return -1;
    r->a[6] = SCORE_COUNTDOWN_RECORD;
    r->d[0] = pick;
    return zq_dispatch(fm, r, target, TARGETS);
}
