// Attached part step that does nothing.
#include "recompiled/enemies/gm_attached_parts.h"

int32_t Zq_0CD5FC(native_mem_t* fm, native_regs_t* r) {
    return parts_run(fm, r, 0x0CD5FC);
}
