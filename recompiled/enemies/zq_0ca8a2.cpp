// Turning rules of the second group's turning kind: when the direction counter reaches the mark
// the kind last set, at one of its four headings, the counting direction flips and the next mark is
// set; a wall contact then stops the turning.
#include "recompiled/enemies/gm_enemy_steps.h"

namespace {
constexpr Field<uint8_t> HEADING{104};
constexpr Field<uint8_t> MARK{105};
constexpr Field<uint8_t> STOPPED{106};

// Headings (256 to a turn) at which the counting direction flips: counting down at the first two,
// up at the other two.
struct turn_t {
    uint32_t heading;
    uint32_t next_down;
};
constexpr turn_t WHILE_DOWN[] = {{160, 0}, {32, 0}};
constexpr turn_t WHILE_UP[] = {{96, 1}, {224, 1}};
} // namespace

int32_t Zq_0CA8A2(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    if (get(fm, a6, STOPPED) == 0) {
        const uint32_t b = get(fm, a6, ESTEPS_TURN_COUNTER);
        r->d[0] = b;
        const uint32_t e = get(fm, a6, HEADING), f = get(fm, a6, MARK);
        const turn_t(&rules)[2] = get(fm, a6, ESTEPS_TURN_DOWN) != 0 ? WHILE_DOWN : WHILE_UP;
        for (const turn_t& t : rules) {
            if (e == t.heading && b == f) {
                set(fm, a6, ESTEPS_TURN_DOWN, t.next_down);
                set(fm, a6, HEADING, b);
                set(fm, a6, MARK, t.heading);
                break;
            }
        }
        if (get(fm, a6, SPR_MISC) & ESTEPS_MISC_WALLS) set(fm, a6, STOPPED, 1);
    }
    zq_rts(r);
    return 0;
}
