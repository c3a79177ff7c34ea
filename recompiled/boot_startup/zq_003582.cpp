// Conditional display set-up. When it is asked for, the game's code goes on after pushing a word
// on a stack the hook cannot hand back, so that path is left to the interpreter; its work is
// Zq_003582_body.
#include "recompiled/boot_startup/gm_startup.h"

namespace {
constexpr uint32_t SETUP_RETURN = 0x003596;
}

// The asked-for path: display mode 1, record 48 and the stage counters, and the word 1 pushed.
int32_t Zq_003582_body(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GS_DISPLAY_MODE, 1);
    if (zq_call(fm, r, SETUP_RETURN, Zq_003704) < 0) return -1;
    zq_push16(fm, r, 1);
    return 0;
}

int32_t Zq_003582(native_mem_t* fm, native_regs_t* r) {
    if (rd8(fm, GS_DISPLAY_SWITCH) != 0) return -1;
    zq_rts(r);
    return 0;
}
