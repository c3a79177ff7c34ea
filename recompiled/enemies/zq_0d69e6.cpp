// The chaser's jump strength toward its target: by the wall bumps when the target is lower, the
// middle strength when level, and when it is higher the strongest only if the five cells above and
// left of it are all filled. The heights are compared unsigned, as the game does.
#include "recompiled/enemies/gm_chaser.h"

namespace {
constexpr uint32_t PROBE_RETURN = 0x0D6A26;
constexpr uint32_t PROBE_LEFT = 16;  // pixels left of x
constexpr uint32_t PROBE_ABOVE = 12; // pixels above y of the lowest cell
constexpr uint32_t PROBE_STEP = 8;   // a cell up
constexpr uint32_t PROBE_CELLS = 5;
} // namespace

int32_t Zq_0D69E6(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    r->a[0] = get(fm, a6, ACT_TARGET);
    const uint32_t t = get(fm, r->a[0], SPR_Y_INT), y = get(fm, a6, SPR_Y_INT);
    zq_set_low16(&r->d[0], t);
    if (t > y) {
        uint32_t h = get(fm, a6, CHASER_BUMPS);
        if (get(fm, a6, SPR_MISC) & ESTEPS_MISC_WALLS) {
            h = (h + 1) & 0xFF;
            set(fm, a6, CHASER_BUMPS, h);
        }
        if (h > CHASER_MAX_BUMPS) {
            h = CHASER_MAX_BUMPS;
            set(fm, a6, CHASER_BUMPS, h);
        }
        r->d[0] = h;
        set(fm, a6, CHASER_STRENGTH, rd8(fm, GM_CHASER_ROM_LOWER_STRENGTH + h));
    } else if (t == y) {
        set(fm, a6, CHASER_BUMPS, 0);
        set(fm, a6, CHASER_STRENGTH, 1);
    } else {
        set(fm, a6, CHASER_BUMPS, 0);
        r->d[1] = PROBE_CELLS - 1;
        r->d[2] = 0;
        const uint32_t column = ((get(fm, a6, SPR_X_INT) - PROBE_LEFT) & 0xFFFF) >> 3;
        uint32_t strength = 1;
        for (;;) {
            const uint32_t row = ((y - r->d[2] - PROBE_ABOVE) & 0xFFFF) >> 3;
            if (esteps_map_cell(fm, r, PROBE_RETURN, column, row) == 0) {
                strength = 0;
                break;
            }
            zq_set_low16(&r->d[2], r->d[2] + PROBE_STEP);
            if (!zq_dbf(&r->d[1])) break;
        }
        set(fm, a6, CHASER_STRENGTH, strength);
    }
    zq_rts(r);
    return 0;
}
