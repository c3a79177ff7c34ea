// Per-frame special-object manager: with no object left the phase and the player events are reset,
// otherwise the routine of the current phase runs.
#include "recompiled/enemies/gm_enemy_manager.h"

namespace {
constexpr uint32_t PHASE_RETURN = 0x0C9642;
constexpr uint16_t SAVED = ZQ_DN(0, 5) | ZQ_AN(0, 3);
} // namespace

int32_t Zq_0C960C(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    uint32_t live = 0;
    for (uint32_t k = 0; k < GM_EMGR_SPECIAL_RECORDS; k++) live += emgr_special_live(fm, k) ? 1 : 0;
    if (live == 0) {
        wr8(fm, GM_EMGR_SPECIAL_PHASE, 0);
        wr32(fm, GM_TARGET_PLAYER_FLAGS, 0);
    } else {
        const uint32_t routine = rd32(fm, GM_EMGR_ROM_PHASE_ROUTINES + 4 * rd8(fm, GM_EMGR_SPECIAL_PHASE));
        if (routine != GM_EMGR_PHASE_EVENTS && routine != GM_EMGR_PHASE_IDLE) return -1;
        zq_push32(fm, r, PHASE_RETURN);
        if (routine == GM_EMGR_PHASE_EVENTS && emgr_event_step(fm, r) < 0) return -1;
        zq_rts(r);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
