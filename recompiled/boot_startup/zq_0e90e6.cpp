// Boot step: character RAM from the game ROM's character image.
#include "recompiled/boot_startup/gm_boot.h"

int32_t Zq_0E90E6(native_mem_t* fm, native_regs_t* r) {
    if (gb_char_copy(fm, r, GB_CHAR_COPY_RETURN) < 0) return -1;
    zq_rts(r);
    return 0;
}
