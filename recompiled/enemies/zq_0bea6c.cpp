// Enemy kind initialiser, kind slot 5: the shared scheme with this kind's hit box, first
// behaviour and state bytes.
#include "recompiled/enemies/gm_enemy_init.h"

namespace {
void with_periods(native_mem_t* fm, uint32_t a6, uint32_t, uint32_t, uint32_t) {
    set(fm, a6, ACT_FLAGS2_WORD, 0);
    gm_clear_bytes(fm, a6 + 96, a6 + 102);
}
int32_t after_behaviour(native_mem_t* fm, native_regs_t*, uint32_t a6, uint32_t b) {
    set(fm, a6, SPR_STATUS, get(fm, a6, SPR_STATUS) | 0x04);
    const uint32_t v = b ? 236 : 148;
    wr8(fm, a6 + 96, v);
    wr8(fm, a6 + 102, 255);
    wr8(fm, a6 + 98, v);
    wr8(fm, a6 + 101, v);
    wr8(fm, a6 + 97, 0);
    return 0;
}
} // namespace

int32_t Zq_0BEA6C(native_mem_t* fm, native_regs_t* r) {
    static const enemy_init_t kind = {5,        0x8387, 4,     0x0BEB30,     0x0BEA7E,       0x0BEACC,
                                      0x0BEAF8, false,  false, with_periods, after_behaviour};
    return gm_enemy_init(fm, r, kind);
}
