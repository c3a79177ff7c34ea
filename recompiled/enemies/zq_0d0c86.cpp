// Attached part parked off the left edge, high, with its parking script.
#include "recompiled/enemies/gm_attached_parts.h"

int32_t Zq_0D0C86(native_mem_t* fm, native_regs_t* r) {
    return parts_run(fm, r, 0x0D0C86);
}
