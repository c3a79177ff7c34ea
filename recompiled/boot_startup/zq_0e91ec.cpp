// Boot step: the line-RAM word at 0x621000 and the area behind it.
#include "recompiled/boot_startup/gm_boot.h"

namespace {
constexpr uint32_t FILL_RETURN = 0x0E9210;
}

int32_t Zq_0E91EC(native_mem_t* fm, native_regs_t* r) {
    wr16(fm, 0x621000, 240);
    if (gb_fill(fm, r, FILL_RETURN, 0x621002, 0x1000) < 0) return -1;
    zq_rts(r);
    return 0;
}
