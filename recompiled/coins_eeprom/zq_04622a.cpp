// Loads the input-sequence detectors from the zero-ended list at A0.
#include "recompiled/coins_eeprom/gm_demo_input.h"

int32_t Zq_04622A(native_mem_t* fm, native_regs_t* r) {
    demo_code_load(fm, r->a[0]);
    zq_rts(r);
    return 0;
}
