// A boss shot waiting its delay; the frame that finds it 0 switches to the move step and moves.
#include "recompiled/bosses/gm_boss.h"

namespace {
constexpr uint32_t MOVE_ROUTINE = 0x0B9D16;
} // namespace

int32_t Zq_0B9D08(native_mem_t* fm, native_regs_t* r) {
    const uint32_t s = r->a[6];
    const uint32_t delay = get(fm, s, BOSS_SHOT_DELAY);
    set(fm, s, BOSS_SHOT_DELAY, delay - 1);
    if (delay == 0) {
        wr32(fm, r->a[4], MOVE_ROUTINE);
        boss_shot_move(fm, r);
    }
    zq_rts(r);
    return 0;
}
