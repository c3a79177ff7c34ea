// After the fall animation on the ground: once it has ended the player loses a life (game over with
// the serial report when none was left), re-enters and the stage music is asked for.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ENTRY = 0x018FAC;
} // namespace

int32_t Zq_018FAC(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = r->a[6];
    if ((get(fm, rec, SPR_STATUS) & SPR_STATUS_SCRIPT_END) && player_life_lost(fm, r, ENTRY, rec) < 0)
        return -1;
    zq_rts(r);
    return 0;
}
