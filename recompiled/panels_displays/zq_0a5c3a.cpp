// Palette set of a scene: blocks from block 3 on for the palettes of the ROM list at 0x0A6180. Its
// ending is the loader's, which the hook cannot hand back: the work is Zq_0A5C3A_body.
#include "recompiled/panels_displays/gm_palette_blocks.h"

int32_t Zq_0A5C3A_body(native_mem_t* fm, native_regs_t* r) {
    return palblock_set_body(fm, r, 0x0A5C40, 0x0A6180, 3, 0x0A5C52);
}

int32_t Zq_0A5C3A(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
