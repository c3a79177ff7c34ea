// Service svc_set_param: stores the parameter word and clears its acknowledge word.
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

int32_t Zq_0E9740(native_mem_t* fm, native_regs_t* r) {
    wr16(fm, GM_SET_PARAM_VALUE, rd16(fm, r->a[6] + ALINE_PARAM));
    wr16(fm, GM_SET_PARAM_ACK, 0);
    zq_cc_nz16(r, 0);
    zq_rts(r);
    return 0;
}
