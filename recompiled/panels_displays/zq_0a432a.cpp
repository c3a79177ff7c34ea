// Palette set of a scene: blocks from block 1 on for the palettes of the ROM list at 0x0A4754. Its
// ending is the loader's, which the hook cannot hand back: the work is Zq_0A432A_body.
#include "recompiled/panels_displays/gm_palette_blocks.h"

int32_t Zq_0A432A_body(native_mem_t* fm, native_regs_t* r) {
    return palblock_set_body(fm, r, 0x0A4330, 0x0A4754, 1, 0x0A4342);
}

int32_t Zq_0A432A(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
