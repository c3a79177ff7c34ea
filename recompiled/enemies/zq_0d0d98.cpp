// Attached part flying home: a step toward its place, onto it within 10 pixels.
#include "recompiled/enemies/gm_attached_parts.h"

int32_t Zq_0D0D98(native_mem_t* fm, native_regs_t* r) {
    return parts_run(fm, r, 0x0D0D98);
}
