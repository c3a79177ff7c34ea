// Enemy shot method 50, the burst: six shots at listed offsets from the given place, each flying in
// its listed direction.
#include "recompiled/enemy_shots/gm_enemy_shots.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 3) | ZQ_AN(0, 2) | ZQ_A6;
constexpr uint32_t TAKE_RETURN = 0x0C5AD4;
constexpr uint32_t ANIMATE_RETURN = 0x0C5B5E;
constexpr uint32_t VELOCITY_RETURN = 0x0C5BA4;
constexpr uint32_t SCRIPT = 0x0C3384;
constexpr uint32_t ROM_OFFSETS = 0x0C5BC0;    // (x word, y word) by shot, the last shot first
constexpr uint32_t ROM_DIRECTIONS = 0x0C5BD8; // byte by shot
constexpr uint32_t SPEED = 128;
constexpr int SHOTS = 6;
} // namespace

int32_t Zq_0C5AB0(native_mem_t* fm, native_regs_t* r) {
    const shots_frame_t f = shots_frame(fm, r);
    zq_save(fm, r, SAVED);
    for (int c = SHOTS - 1; c >= 0; c--) {
        uint32_t o = 0;
        if (shots_take(fm, r, TAKE_RETURN, f, &o) < 0) return -1;
        if (o == 0) break;
        shots_setup(fm, o, f, {0x1717, 0, 0, SCRIPT, 0});
        if (shots_animate(fm, r, ANIMATE_RETURN, o) < 0) return -1;
        shots_or8(fm, o, SPR_MISC, SHOTS_MISC_SHOT);
        shots_or8(fm, o, SPR_STATUS, SHOTS_STATUS_NO_MOVE_TEST);
        set(fm, o, SPR_X, f.x);
        set(fm, o, SPR_Y_INT, f.y >> 16);
        const uint32_t cu = static_cast<uint32_t>(c);
        shots_add_word(fm, o, SPR_X_INT, rd16s(fm, ROM_OFFSETS + 4 * cu));
        shots_add_word(fm, o, SPR_Y_INT, rd16s(fm, ROM_OFFSETS + 4 * cu + 2));
        if (shots_velocity(fm, r, VELOCITY_RETURN, o, rd8(fm, ROM_DIRECTIONS + cu), SPEED) < 0) return -1;
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
