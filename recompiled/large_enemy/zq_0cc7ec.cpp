// The large enemy's state dispatch: the routine of its state from the ROM's state table; a state or
// a routine the table should not hold bails.
#include "recompiled/large_enemy/gm_large_enemy.h"

namespace {
constexpr zq_target_t STATES[] = {zq_target(GM_LARGE_STATE_0, Zq_0CC808),
                                  zq_target(GM_LARGE_STATE_1, Zq_0CCCBC),
                                  zq_target(GM_LARGE_STATE_2, Zq_0CCD30)};
} // namespace

int32_t Zq_0CC7EC(native_mem_t* fm, native_regs_t* r) {
    r->d[0] = get(fm, r->a[6], LARGE_STATE);
    const uint32_t routine = rd32(fm, GM_LARGE_STATE_TABLE + 4 * r->d[0]);
    if (zq_call_indirect(fm, r, GM_LARGE_STATE_RETURN, routine, STATES) < 0) return -1;
    zq_rts(r);
    return 0;
}
