// Attached part: the parent's hook (seven empty routines), then the part sticks to its place.
#include "recompiled/enemies/gm_attached_parts.h"

int32_t Zq_0D1108(native_mem_t* fm, native_regs_t* r) {
    return parts_run(fm, r, 0x0D1108);
}
