// Enemy kind initialiser, kind slot 1: the shared scheme with this kind's hit box, first
// behaviour and state bytes.
#include "recompiled/enemies/gm_enemy_init.h"

namespace {
void with_periods(native_mem_t* fm, uint32_t a6, uint32_t b, uint32_t p120, uint32_t p122) {
    set(fm, a6, ACT_FLAGS2_WORD, 0);
    gm_clear_bytes(fm, a6 + 96, a6 + 112);
    wr8(fm, a6 + 104, b);
    wr8(fm, a6 + 103, 64);
    wr8(fm, a6 + 106, 16);
    wr16(fm, a6 + 98, p120);
    wr16(fm, a6 + 96, 4 * p122);
    wr16(fm, a6 + 114, p122 >> 1);
}
int32_t (*const after_behaviour)(native_mem_t*, native_regs_t*, uint32_t, uint32_t) = nullptr;
} // namespace

int32_t Zq_0BF25C(native_mem_t* fm, native_regs_t* r) {
    static const enemy_init_t kind = {1,        0x7F81, 1,     0x0BF368,     0x0BF26E,       0x0BF2BC,
                                      0x0BF35E, false,  false, with_periods, after_behaviour};
    return gm_enemy_init(fm, r, kind);
}
