// The charging walker's drop check, the motion state while level with its target: turns at walls
// and jump requests by the cell ahead.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9B30(native_mem_t* fm, native_regs_t* r) {
    cwalk_drop_check(fm, r, true);
    zq_rts(r);
    return 0;
}
