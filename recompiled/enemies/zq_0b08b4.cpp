// Targeting start: the first choice starts from a random player, and the countdown is loaded.
#include "recompiled/enemies/gm_target.h"

int32_t Zq_0B08B4(native_mem_t* fm, native_regs_t* r) {
    if (zq_call(fm, r, 0x0B08BA, Zq_00657A) < 0) return -1;
    r->d[0] = rd32(fm, GM_XORSHIFT_STATE) & 1;
    wr8(fm, GM_TARGET_NEXT_INDEX, r->d[0]);
    gm_target_choice_call(fm, r, 0x0B08C8);
    wr16(fm, GM_TARGET_SWITCH_COUNT, rd16(fm, GM_TARGET_SWITCH_RELOAD));
    zq_rts(r);
    return 0;
}
