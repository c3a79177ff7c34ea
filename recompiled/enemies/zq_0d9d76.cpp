// The charging walker's request jump: a pending jump request launches it toward its walking
// direction.
#include "recompiled/enemies/gm_charging_walker.h"

int32_t Zq_0D9D76(native_mem_t* fm, native_regs_t* r) {
    if (cwalk_request_jump(fm, r, GM_CWALK_REQUEST_JUMP_RETURN) < 0) return -1;
    zq_rts(r);
    return 0;
}
