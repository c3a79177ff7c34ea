// Attached part: sticks to its place and starts its second in-place script unless it runs already.
#include "recompiled/enemies/gm_attached_parts.h"

int32_t Zq_0D10B2(native_mem_t* fm, native_regs_t* r) {
    return parts_run(fm, r, 0x0D10B2);
}
