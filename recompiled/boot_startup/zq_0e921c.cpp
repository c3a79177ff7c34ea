// Boot step: sprite RAM cleared and both sprite banks prepared.
#include "recompiled/boot_startup/gm_boot.h"

int32_t Zq_0E921C(native_mem_t* fm, native_regs_t* r) {
    if (gb_sprite_banks(fm, r) < 0) return -1;
    zq_rts(r);
    return 0;
}
