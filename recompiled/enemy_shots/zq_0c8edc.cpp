// Frame step of the hit-point bar's sweep object: every frame from its second it moves one cell
// (8 pixels) to the right, and past the bar's last cell it is freed and the sweep marked done.
#include "recompiled/enemy_shots/gm_enemy_shots.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 2) | ZQ_AN(0, 3);
constexpr int32_t CELL = 8;
} // namespace

int32_t Zq_0C8EDC(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    const uint32_t o = r->a[6];
    const int32_t delay = get(fm, o, SHOTS_DELAY) - 1;
    set(fm, o, SHOTS_DELAY, static_cast<uint32_t>(delay));
    if (delay < 0) {
        set(fm, o, SHOTS_DELAY, 0);
        const int32_t step = get(fm, o, SHOTS_STEP);
        if (step < rd8s(fm, GM_HP_BAR_COUNT)) {
            shots_add_word(fm, o, SPR_X_INT, CELL);
            set(fm, o, SHOTS_STEP, static_cast<uint32_t>(step + 1));
        } else {
            wr8(fm, GM_BAR_SWEEP_DONE, 1);
            set(fm, o, SPR_HEAD, 0);
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
