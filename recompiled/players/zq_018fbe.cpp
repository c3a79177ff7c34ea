// Falling: the player drops at the fall speed of its speed level; when the animation has ended it
// loses a life as on the ground.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ENTRY = 0x018FBE;
} // namespace

int32_t Zq_018FBE(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = r->a[6];
    const uint32_t step = rd32(fm, PLAYER_ROM_FALL_STEP + 4 * player_speed(fm, player_number(fm, rec)));
    r->d[0] = step;
    set(fm, rec, SPR_Y, get(fm, rec, SPR_Y) + step);
    if ((get(fm, rec, SPR_STATUS) & SPR_STATUS_SCRIPT_END) && player_life_lost(fm, r, ENTRY, rec) < 0)
        return -1;
    zq_rts(r);
    return 0;
}
