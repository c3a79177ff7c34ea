// Frame routine of a jumping or falling player: steering from left and right, and while falling a
// vertical nudge from down and up. Fire outside the fire pose is left to the game's own code.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t NUDGE_Y = 0x7333;
constexpr uint8_t STEER_RIGHT = 1;
constexpr uint8_t STEER_LEFT = 0xFF;
} // namespace

int32_t Zq_018D64(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = r->a[6];
    const uint32_t p = player_number(fm, rec);
    const uint32_t input = get(fm, rec, ACT_TARGET);
    r->a[0] = input;
    wr8(fm, PLAYER_IDLE + p, 0);
    if (player_fire_request(fm, input, p) && !(get(fm, rec, SPR_FLAGS) & PLAYER_FLAG_FIRE_POSE)) return -1;
    zq_set_low16(&r->d[0], p);
    const uint32_t now = get(fm, input, INCH_NOW);
    if (now & INPUT_RIGHT) {
        set(fm, rec, ACT_STEER, STEER_RIGHT);
        set(fm, rec, SPR_FACING, get(fm, rec, SPR_FACING) & ~SPR_FACING_DIRECTION);
    } else if (now & INPUT_LEFT) {
        set(fm, rec, ACT_STEER, STEER_LEFT);
        set(fm, rec, SPR_FACING, get(fm, rec, SPR_FACING) | SPR_FACING_DIRECTION);
    }
    if (get(fm, rec, ACT_VSPEED) >= 0) {
        if (now & INPUT_DOWN) {
            set(fm, rec, SPR_Y, get(fm, rec, SPR_Y) + NUDGE_Y);
            r->d[0] = NUDGE_Y;
        } else if (now & INPUT_UP) {
            set(fm, rec, SPR_Y, get(fm, rec, SPR_Y) - NUDGE_Y);
            r->d[0] = NUDGE_Y;
        }
    }
    zq_rts(r);
    return 0;
}
