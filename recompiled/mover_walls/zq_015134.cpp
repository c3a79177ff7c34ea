// Movement kind tested by direction: the left or the right screen-edge test, picked by the mover's
// x direction through the ROM direction table. A record stopped at an edge goes back to the integer
// word of its previous x with the fraction at its largest.
#include "recompiled/mover_walls/gm_mover.h"

namespace {
// The edge tests end by dropping their saves and the mover's return address together.
constexpr uint16_t SAVED = ZQ_DN(3, 7) | ZQ_AN(0, 1) | ZQ_A6;
constexpr uint32_t SAVE_BYTES = 32;
} // namespace

int32_t Zq_015134(native_mem_t* fm, native_regs_t* r) {
    const int32_t index = static_cast<int16_t>(r->d[5] & 0xFFFF);
    const uint32_t code = rd32(fm, GM_MOVER_DIRECTION_TABLE + static_cast<uint32_t>(4 * index));
    if (code != GM_MOVER_LEFT_TEST && code != GM_MOVER_RIGHT_TEST) return -1;
    zq_save(fm, r, SAVED);
    const mover_view_t v = mover_view(fm, r);
    const bool left = code == GM_MOVER_LEFT_TEST;
    const bool stops = left ? mover_w(v.xi + v.left) < GM_MOVER_DIRECTION_LEFT_EDGE
                            : mover_w(v.xi + v.right) >= GM_MOVER_RIGHT_LIMIT;
    if (stops) {
        set(fm, v.rec, SPR_X_INT, static_cast<uint32_t>(v.pxi));
        set(fm, v.rec, SPR_X_FRAC, 0xFFFF);
        mover_or_misc(fm, v.rec,
                      (left ? SPR_MISC_STOPPED_LEFT : SPR_MISC_STOPPED_RIGHT) | SPR_MISC_STOPPED_H);
    }
    r->a[7] += SAVE_BYTES;
    zq_rts(r);
    return 0;
}
