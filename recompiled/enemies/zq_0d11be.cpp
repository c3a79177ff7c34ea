// Attached part flying home and reporting its arrival in its own bit of the home flags.
#include "recompiled/enemies/gm_attached_parts.h"

int32_t Zq_0D11BE(native_mem_t* fm, native_regs_t* r) {
    return parts_run(fm, r, 0x0D11BE);
}
