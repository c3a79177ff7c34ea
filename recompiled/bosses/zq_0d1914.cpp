// Sweep step of the hit-point bar: a sweep object sent along the bar when the last one is done
// and the countdown runs out. A6 is the large enemy.
#include "recompiled/bosses/gm_hp_bar.h"

int32_t Zq_0D1914(native_mem_t* fm, native_regs_t* r) {
    if (hp_bar_sweep_run(fm, r) < 0) return -1;
    zq_rts(r);
    return 0;
}
