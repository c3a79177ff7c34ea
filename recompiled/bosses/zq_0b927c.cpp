// One frame of the boss's volley state: a volley of shots every 64 frames until the count runs out
// or a player in play cannot be aimed at.
#include "recompiled/bosses/gm_boss.h"

namespace {
constexpr uint32_t VOLLEY_METHOD = 73;
constexpr uint32_t VOLLEY_METHOD_RETURN = 0x0B92B8;
const zq_target_t VOLLEY_METHODS[] = {zq_target(0x0B9B54, Zq_0B9B54)};
} // namespace

int32_t Zq_0B927C(native_mem_t* fm, native_regs_t* r) {
    const uint32_t boss = r->a[6];
    if (boss_search_player(fm, r)) {
        wr32(fm, r->a[4], rd32(fm, GM_BOSS_NEXT_STATE));
        zq_rts(r);
        return 0;
    }
    const uint32_t phase = get(fm, boss, BOSS_COUNTER) & BOSS_VOLLEY_PERIOD_MASK;
    zq_set_low16(&r->d[0], phase);
    // The volley's sounds come before the per-frame work, which bails on the state it finds now:
    // deciding first keeps the interpreter from requesting them a second time.
    if (phase == 0 && get(fm, boss, BOSS_COUNTER) != 0 && boss_frame_bails(fm, boss, BossFrame::copy))
        return -1;
    if (phase == 0 && class_method_call(fm, r, VOLLEY_METHOD_RETURN, VOLLEY_METHOD, boss,
                                        get(fm, boss, SPR_X), get(fm, boss, SPR_Y), VOLLEY_METHODS) < 0)
        return -1;
    if (!boss_count_down(fm, boss, BOSS_COUNTER)) {
        wr32(fm, r->a[4], rd32(fm, GM_BOSS_NEXT_STATE));
        zq_rts(r);
        return 0;
    }
    if (boss_frame(fm, r, BOSS_VOLLEY_FRAME_RETURN, BossFrame::copy) < 0) return -1;
    zq_rts(r);
    return 0;
}
