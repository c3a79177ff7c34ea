// Palette set of a scene: blocks from block 2 on for the palettes of the ROM list at 0x0A5908. Its
// ending is the loader's, which the hook cannot hand back: the work is Zq_0A5424_body.
#include "recompiled/panels_displays/gm_palette_blocks.h"

int32_t Zq_0A5424_body(native_mem_t* fm, native_regs_t* r) {
    return palblock_set_body(fm, r, 0x0A542A, 0x0A5908, 2, 0x0A543C);
}

int32_t Zq_0A5424(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
