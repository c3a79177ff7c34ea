// Returning part: visible at once, flies home, and once there reports in bit 7 and takes its script.
#include "recompiled/enemies/gm_attached_parts.h"

int32_t Zq_0D1050(native_mem_t* fm, native_regs_t* r) {
    return parts_run(fm, r, 0x0D1050);
}
