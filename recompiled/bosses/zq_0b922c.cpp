// The boss's attack pattern: at its end the burst, and the state the attack leads to.
#include "recompiled/bosses/gm_boss.h"

namespace {
constexpr uint32_t FRAME_RETURN = 0x0B9230;
} // namespace

int32_t Zq_0B922C(native_mem_t* fm, native_regs_t* r) {
    if (boss_frame(fm, r, FRAME_RETURN, BossFrame::copy) < 0) return -1;
    const uint32_t boss = r->a[6];
    const uint32_t status = get(fm, boss, SPR_STATUS);
    set(fm, boss, SPR_STATUS, status & ~uint32_t(SPR_STATUS_SCRIPT_END));
    if ((status & SPR_STATUS_SCRIPT_END) && boss_attack_end(fm, r) < 0) return -1;
    zq_rts(r);
    return 0;
}
