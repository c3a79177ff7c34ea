// Vertical wrap: a record that leaves through the top of the screen comes back at the bottom and
// one that falls through the bottom comes back at the top; both positions move by 256 pixels so
// the move of this frame keeps its direction. Wraps of a player during a game are counted.
#include "recompiled/mover_walls/gm_mover.h"

namespace {
constexpr uint32_t COUNT_RETURN_UP = 0x01509E;
constexpr uint32_t COUNT_RETURN_DOWN = 0x0150DC;
} // namespace

int32_t Zq_015048(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, ZQ_D0);
    const uint32_t rec = r->a[6];
    const uint32_t facing = get(fm, rec, SPR_FACING);
    if (!(facing & SPR_FACING_NO_WRAP)) {
        set(fm, rec, SPR_FACING, facing & ~SPR_FACING_WRAPPED);
        const int32_t y = static_cast<int32_t>(get(fm, rec, SPR_Y));
        const int32_t py = static_cast<int32_t>(get(fm, rec, ACT_TARGET_POS_Y));
        uint32_t step = 0, count_return = 0;
        if (y != py) {
            if (y < py && y < GM_MOVER_WRAP_TOP) {
                step = GM_MOVER_WRAP_STEP;
                count_return = COUNT_RETURN_UP;
            } else if (y >= GM_MOVER_WRAP_BOTTOM) {
                step = 0u - GM_MOVER_WRAP_STEP;
                count_return = COUNT_RETURN_DOWN;
            }
        }
        if (count_return != 0) {
            set(fm, rec, SPR_Y, static_cast<uint32_t>(y) + step);
            set(fm, rec, ACT_TARGET_POS_Y, static_cast<uint32_t>(py) + step);
            set(fm, rec, SPR_FACING, get(fm, rec, SPR_FACING) | SPR_FACING_WRAPPED);
            if ((r->d[4] & ~0x80u) == GM_PLAYER_TABLE) {
                zq_push32(fm, r, GM_MOVER_WRAP_COUNT);
                if (zq_call(fm, r, count_return, Zq_005FC6) < 0) return -1;
                r->a[7] += 4;
            }
        }
    }
    zq_restore(fm, r, ZQ_D0);
    zq_rts(r);
    return 0;
}
