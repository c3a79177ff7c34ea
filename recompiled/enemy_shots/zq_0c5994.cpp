// Enemy shot method 49: two shots at listed offsets from the given place, mirrored with the enemy;
// the enemy's "no record" mark is cleared again once both are placed.
#include "recompiled/enemy_shots/gm_enemy_shots.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 3) | ZQ_AN(0, 2) | ZQ_A6;
constexpr uint32_t TAKE_RETURN = 0x0C59B8;
constexpr uint32_t ANIMATE_RETURN = 0x0C5A42;
constexpr uint32_t SCRIPT = 0x0C3374;
constexpr uint32_t ROM_OFFSETS = 0x0C5A84; // (x word, y word) by shot, the last shot first
constexpr int SHOTS = 2;
} // namespace

int32_t Zq_0C5994(native_mem_t* fm, native_regs_t* r) {
    const shots_frame_t f = shots_frame(fm, r);
    zq_save(fm, r, SAVED);
    bool all = true;
    for (int c = SHOTS - 1; c >= 0; c--) {
        uint32_t o = 0;
        if (shots_take(fm, r, TAKE_RETURN, f, &o) < 0) return -1;
        if (o == 0) {
            all = false;
            break;
        }
        shots_setup(fm, o, f, {0x1717, 0, 0, SCRIPT, 0});
        if (shots_animate(fm, r, ANIMATE_RETURN, o) < 0) return -1;
        shots_or8(fm, o, SPR_MISC, SHOTS_MISC_SHOT);
        shots_or8(fm, o, SPR_STATUS, SHOTS_STATUS_NO_MOVE_TEST);
        set(fm, o, SPR_X, f.x);
        set(fm, o, SPR_Y_INT, f.y >> 16);
        const uint32_t at = ROM_OFFSETS + 4 * static_cast<uint32_t>(c);
        shots_add_word(fm, o, SPR_Y_INT, rd16s(fm, at + 2));
        shots_add_word(fm, o, SPR_X_INT, f.left ? -rd16s(fm, at) : rd16s(fm, at));
    }
    if (all) set(fm, f.enemy, SPR_STATUS, get(fm, f.enemy, SPR_STATUS) & ~uint32_t(SHOTS_STATUS_NO_RECORD));
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
