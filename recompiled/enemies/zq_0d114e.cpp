// Attached part hook 1 of the parent: nothing to do.
#include "recompiled/enemies/gm_attached_parts.h"

int32_t Zq_0D114E(native_mem_t* fm, native_regs_t* r) {
    return parts_run(fm, r, 0x0D114E);
}
