// Boot step: the palette from the game ROM. The copy runs in a subroutine two calls deep, whose
// return addresses stay below the stack pointer.
#include "recompiled/boot_startup/gm_boot.h"

int32_t Zq_0E9214(native_mem_t* fm, native_regs_t* r) {
    wr32(fm, r->a[7] - 4, 0x0E921A);
    wr32(fm, r->a[7] - 8, 0x0EDE88);
    gb_palette(fm, r);
    zq_rts(r);
    return 0;
}
