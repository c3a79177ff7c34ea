// Enemy kind initialiser, kind slot 4: the shared scheme with this kind's hit box, first
// behaviour and state bytes.
#include "recompiled/enemies/gm_enemy_init.h"

namespace {
void with_periods(native_mem_t* fm, uint32_t a6, uint32_t b, uint32_t, uint32_t) {
    set(fm, a6, ACT_FLAGS2_WORD, 0);
    gm_clear_bytes(fm, a6 + 96, a6 + 104);
    wr8(fm, a6 + 96, b);
    wr8(fm, a6 + 97, 0);
    wr8(fm, a6 + 99, 0);
    wr8(fm, a6 + 98, 0);
}
int32_t (*const after_behaviour)(native_mem_t*, native_regs_t*, uint32_t, uint32_t) = nullptr;
} // namespace

int32_t Zq_0C1C50(native_mem_t* fm, native_regs_t* r) {
    static const enemy_init_t kind = {4,        0x8082, 1,     0x0C1D02,     0x0C1C62,       0x0C1CB0,
                                      0x0C1CF8, false,  false, with_periods, after_behaviour};
    return gm_enemy_init(fm, r, kind);
}
