// Attached part hook 5 of the parent: nothing to do.
#include "recompiled/enemies/gm_attached_parts.h"

int32_t Zq_0D1156(native_mem_t* fm, native_regs_t* r) {
    return parts_run(fm, r, 0x0D1156);
}
