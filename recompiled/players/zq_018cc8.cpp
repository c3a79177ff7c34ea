// Drift step of a player: steered sideways at a fixed speed and down at the fall speed of its speed
// level, faster with down held and slower with up held. Fire outside the fire pose is left to the
// game's own code.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t DRIFT_X = 0x7000;
} // namespace

int32_t Zq_018CC8(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = r->a[6];
    const uint32_t p = player_number(fm, rec);
    const uint32_t input = get(fm, rec, ACT_TARGET);
    r->a[0] = input;
    if (player_fire_request(fm, input, p)) {
        wr8(fm, PLAYER_IDLE + p, 0);
        if (!(get(fm, rec, SPR_FLAGS) & PLAYER_FLAG_FIRE_POSE)) return -1;
    }
    const uint32_t now = get(fm, input, INCH_NOW);
    if (now & INPUT_RIGHT) {
        set(fm, rec, SPR_X, get(fm, rec, SPR_X) + DRIFT_X);
        set(fm, rec, SPR_FACING, get(fm, rec, SPR_FACING) & ~SPR_FACING_DIRECTION);
    } else if (now & INPUT_LEFT) {
        set(fm, rec, SPR_X, get(fm, rec, SPR_X) - DRIFT_X);
        set(fm, rec, SPR_FACING, get(fm, rec, SPR_FACING) | SPR_FACING_DIRECTION);
    }
    const uint32_t v = rd32(fm, PLAYER_ROM_FALL_STEP + 4 * player_speed(fm, p));
    const uint32_t h = static_cast<uint32_t>(static_cast<int32_t>(v) >> 1);
    uint32_t step = v;
    r->d[1] = 0;
    if (now & INPUT_DOWN) {
        step = v + h;
        r->d[1] = h;
    } else if (now & INPUT_UP) {
        step = v - h;
        r->d[1] = h;
    }
    set(fm, rec, SPR_Y, get(fm, rec, SPR_Y) + step);
    r->d[0] = step;
    zq_rts(r);
    return 0;
}
