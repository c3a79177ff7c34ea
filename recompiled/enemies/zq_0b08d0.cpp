// Per-frame target bookkeeping: the previous-target test, the timed or immediate switch, and the
// targetable bits, with D0 and A0 as they were.
#include "recompiled/enemies/gm_target.h"

namespace {

// rotate_player: the target choice as this file's own copy.
void rotate_player(native_mem_t* fm, native_regs_t* r) {
    gm_target_choice_call(fm, r, 0x0B090C);
}

} // namespace

int32_t Zq_0B08D0(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, ZQ_D0 | ZQ_A0);
    // The three calls share one slot below the saves; the switch's inner call lies one below it.
    const uint32_t slot = r->a[7] - 4;
    wr32(fm, slot, 0x0B08D8);
    gm_target_previous_test(fm, r);
    wr32(fm, slot, 0x0B08E4);
    r->a[7] = slot;
    const uint32_t k = (rd8(fm, GM_TARGET_SWITCH_FLAGS) >> 2) & 3;
    if (k == 1) {
        gm_target_timed_step(fm, r, 0x0B08FA);
    } else if (k >= 2) {
        wr8(fm, GM_TARGET_SWITCH_FLAGS, rd8(fm, GM_TARGET_SWITCH_FLAGS) & ~uint32_t(TARGET_FLAG_SWITCH_NOW));
        rotate_player(fm, r);
    }
    wr32(fm, slot, 0x0B08E8);
    gm_target_bits(fm, r);
    r->a[7] = slot + 4;
    zq_restore(fm, r, ZQ_D0 | ZQ_A0);
    zq_rts(r);
    return 0;
}
