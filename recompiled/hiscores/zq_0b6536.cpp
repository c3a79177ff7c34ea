// Clears the effect pool before a screen. The game's code goes on with a word pushed on a stack
// the hook cannot hand back, so the routine is left to the interpreter; its work is
// Zq_0B6536_body.
#include "recompiled/hiscores/gm_ranking_screen.h"

namespace {
constexpr uint32_t CLEAR_RETURN = 0x0B6548;
} // namespace

int32_t Zq_0B6536_body(native_mem_t* fm, native_regs_t* r) {
    const uint32_t entry_a7 = r->a[7];
    if (ranking_clear_effects(fm, r, CLEAR_RETURN) < 0) return -1;
    r->a[7] = entry_a7 - 2;
    wr16(fm, r->a[7], GM_RANKING_PUSHED_WORD);
    return 0;
}

int32_t Zq_0B6536(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
