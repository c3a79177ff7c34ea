// End of a sequence animation: once it has ended the actor walks again and can be hit.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ENTRY = 0x018F20;
} // namespace

int32_t Zq_018F20(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = r->a[6];
    if (get(fm, rec, SPR_STATUS) & SPR_STATUS_SCRIPT_END) {
        set(fm, rec, SPR_STATUS, get(fm, rec, SPR_STATUS) & ~PLAYER_STATUS_SEQUENCE);
        set(fm, rec, SPR_MISC, get(fm, rec, SPR_MISC) & ~PLAYER_MISC_UNHITTABLE);
        if (player_set_behaviour(fm, r, ENTRY, rec, PLAYER_BEHAVIOUR_WALK) < 0) return -1;
    }
    zq_rts(r);
    return 0;
}
