// Enemy calm-down count: unless exactly one live enemy is still free (not caught), every live
// enemy stops its calm state and its vertical speed.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint16_t SAVED = ZQ_D0 | ZQ_D1 | ZQ_A0;
constexpr uint32_t CAUGHT_HIT_KIND = 1;

bool live(native_mem_t* fm, uint32_t rec) {
    return (get(fm, rec, SPR_FLAGS) & SPR_FLAG_LIVE) != 0;
}
} // namespace

int32_t Zq_019714(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    uint32_t free_count = 0;
    for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
        const uint32_t rec = gm_actor(i);
        if (!live(fm, rec)) continue;
        const bool caught =
            get(fm, rec, ACT_BEHAVIOUR_NUMBER) == 0 && get(fm, rec, ACT_HIT_KIND) == CAUGHT_HIT_KIND;
        if (!caught) free_count++;
    }
    if (free_count != 1) {
        for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
            const uint32_t rec = gm_actor(i);
            if (!live(fm, rec)) continue;
            set(fm, rec, SPR_MISC, get(fm, rec, SPR_MISC) & ~ENEMY_MISC_CALM);
            set(fm, rec, ACT_VSPEED, 0);
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
