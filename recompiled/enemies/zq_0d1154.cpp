// Attached part hook 4 of the parent: nothing to do.
#include "recompiled/enemies/gm_attached_parts.h"

int32_t Zq_0D1154(native_mem_t* fm, native_regs_t* r) {
    return parts_run(fm, r, 0x0D1154);
}
