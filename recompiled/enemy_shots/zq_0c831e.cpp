// Enemy shot method: four shots falling from listed places around the enemy, drawn just in front
// of it, each moving sideways at its listed speed.
#include "recompiled/enemy_shots/gm_enemy_shots.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 5) | ZQ_A0 | ZQ_A1 | ZQ_A6;
constexpr uint32_t TAKE_RETURN = 0x0C8340;
constexpr uint32_t ANIMATE_RETURN = 0x0C83D2;
constexpr uint32_t SCRIPT = 0x0C3708;
constexpr uint32_t ROM_OFFSET_TABLE = 0x0C847E; // long: the table of (x word, y word) by shot
constexpr uint32_t ROM_SPEEDS_X = 0x0C848E;     // word by shot: whole pixels a frame
constexpr uint16_t LIFETIME = 120;
constexpr uint32_t SPEED_Y = 0x50000;
constexpr uint32_t DEPTH_IN_FRONT = 2;
constexpr int SHOTS = 4;
} // namespace

int32_t Zq_0C831E(native_mem_t* fm, native_regs_t* r) {
    const shots_frame_t f = shots_frame(fm, r);
    zq_save(fm, r, SAVED);
    const uint32_t table = rd32(fm, ROM_OFFSET_TABLE);
    const bool mirrored = (get(fm, f.enemy, SPR_FLAGS) & SPR_FLAG_DRAWN_MIRRORED) != 0;
    for (int c = SHOTS - 1; c >= 0; c--) {
        uint32_t o = 0;
        if (shots_take(fm, r, TAKE_RETURN, f, &o) < 0) return -1;
        if (o == 0) break;
        shots_setup(fm, o, f, {0x2828, 0, 0, SCRIPT, 0});
        if (shots_animate(fm, r, ANIMATE_RETURN, o) < 0) return -1;
        shots_or8(fm, o, SPR_STATUS, SHOTS_STATUS_NO_MOVE_TEST);
        shots_or8(fm, o, SPR_MISC, SHOTS_MISC_SHOT);
        shots_or8(fm, o, SPR_FACING, SHOTS_FACING_NO_WRAP);
        set(fm, o, SPR_DEPTH, get(fm, f.enemy, SPR_DEPTH) + DEPTH_IN_FRONT);
        set(fm, o, SPR_X, f.x);
        set(fm, o, SPR_Y, f.y);
        set(fm, o, SHOTS_LIFE, LIFETIME);
        const uint32_t cu = static_cast<uint32_t>(c);
        const int32_t dx = rd16s(fm, table + 4 * cu);
        shots_add_word(fm, o, SPR_X_INT, mirrored ? -dx : dx);
        shots_add_word(fm, o, SPR_Y_INT, rd16s(fm, table + 4 * cu + 2));
        set(fm, o, SHOTS_SPEED_X, rd16(fm, ROM_SPEEDS_X + 2 * cu) << 16);
        set(fm, o, SHOTS_SPEED_Y, SPEED_Y);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
