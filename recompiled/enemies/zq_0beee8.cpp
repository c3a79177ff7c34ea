// Enemy kind initialiser, kind slot 0; its period step follows the behaviour call: the shared scheme with
// this kind's hit box, first behaviour and state bytes.
#include "recompiled/enemies/gm_enemy_init.h"

namespace {
void with_periods(native_mem_t* fm, uint32_t a6, uint32_t, uint32_t, uint32_t) {
    wr8(fm, a6 + 99, 0);
}
int32_t after_behaviour(native_mem_t* fm, native_regs_t*, uint32_t a6, uint32_t b) {
    set(fm, a6, ACT_FLAGS2_WORD, 0);
    wr8(fm, a6 + 98, b);
    wr16(fm, a6 + 96, 2 * get(fm, a6, ACT_PERIOD_B));
    return 0;
}
} // namespace

int32_t Zq_0BEEE8(native_mem_t* fm, native_regs_t* r) {
    static const enemy_init_t kind = {0,        0x7F81, 1,    0x0BEF7E,     0x0BEEFA,       0x0BEF5A,
                                      0x0BEF50, false,  true, with_periods, after_behaviour};
    return gm_enemy_init(fm, r, kind);
}
