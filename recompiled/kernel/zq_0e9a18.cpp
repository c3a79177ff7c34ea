// Task kernel: lowers the interrupt mask once the per-frame side has set irq_enable_flag. The
// waiting loop before that is left to the interpreter.
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

int32_t Zq_0E9A18(native_mem_t* fm, native_regs_t* r) {
    if (rd8(fm, GM_IRQ_ENABLE_FLAG) == 0) return -1;
    r->sr &= static_cast<uint16_t>(~SR_MASK_BITS);
    zq_rts(r);
    return 0;
}
