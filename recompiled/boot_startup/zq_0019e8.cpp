// Stage map row unpacker: D2 + 1 words from A2, each written as its four nibbles (highest first)
// into bytes from A1.
#include "recompiled/boot_startup/gm_startup.h"

int32_t Zq_0019E8(native_mem_t* fm, native_regs_t* r) {
    gs_unpack_words(fm, r);
    zq_rts(r);
    return 0;
}
