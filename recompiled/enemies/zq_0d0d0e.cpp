// Attached part: sticks to its place and starts its first in-place script unless it runs already.
#include "recompiled/enemies/gm_attached_parts.h"

int32_t Zq_0D0D0E(native_mem_t* fm, native_regs_t* r) {
    return parts_run(fm, r, 0x0D0D0E);
}
