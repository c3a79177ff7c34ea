// Clears the second playfield.
#include "recompiled/rounds_screens/gm_playfield_fill.h"

int32_t Zq_01B3FE(native_mem_t* fm, native_regs_t* r) {
    pf_clear_area(fm, r, PF_AREA_1);
    zq_rts(r);
    return 0;
}
