// Attached part fly step: one step at speed 96 toward its place on the parent.
#include "recompiled/enemies/gm_attached_parts.h"

int32_t Zq_0D15D2(native_mem_t* fm, native_regs_t* r) {
    return parts_run(fm, r, 0x0D15D2);
}
