// Plorb state reset: every live record of the plorb pool is put into plorb state 5.
#include "recompiled/mover_walls/gm_record_pools.h"
#include "recompiled/zq.h"

namespace {
constexpr uint16_t SAVED = ZQ_D7 | ZQ_A2; // the loop's counter and pointer, given back unchanged
} // namespace

int32_t Zq_0AFD2E(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    for (uint32_t i = 0; i < GM_PLORB_COUNT; i++) {
        const uint32_t plorb = GM_PLORB_POOL + OBJECT_SIZE * i;
        if (get(fm, plorb, SPR_FLAGS) & SPR_FLAG_LIVE) set(fm, plorb, OBJ_PLORB_STATE, PLORB_STATE_RESET);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
