// Clears the third playfield.
#include "recompiled/rounds_screens/gm_playfield_fill.h"

int32_t Zq_01B40A(native_mem_t* fm, native_regs_t* r) {
    pf_clear_area(fm, r, PF_AREA_2);
    zq_rts(r);
    return 0;
}
