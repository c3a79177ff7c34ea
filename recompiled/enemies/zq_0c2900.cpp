// Enemy kind initialiser, kind slot 8; it also keeps D1: the shared scheme with this kind's hit box, first
// behaviour and state bytes.
#include "recompiled/enemies/gm_enemy_init.h"

namespace {
void with_periods(native_mem_t* fm, uint32_t a6, uint32_t b, uint32_t, uint32_t p122) {
    set(fm, a6, ACT_FLAGS2_WORD, 0);
    wr16(fm, a6 + 96, 0);
    wr16(fm, a6 + 98, 0);
    gm_clear_bytes(fm, a6 + 100, a6 + 110);
    wr8(fm, a6 + 101, 64);
    wr8(fm, a6 + 104, 16);
    const uint32_t four = (4 * p122) & 0xFFFF;
    wr16(fm, a6 + 96, four);
    wr16(fm, a6 + 112, p122);
    wr16(fm, a6 + 114, four >> 3);
    wr8(fm, a6 + 102, b);
}
int32_t (*const after_behaviour)(native_mem_t*, native_regs_t*, uint32_t, uint32_t) = nullptr;
} // namespace

int32_t Zq_0C2900(native_mem_t* fm, native_regs_t* r) {
    static const enemy_init_t kind = {8,        0x7F81, 1,     0x0C29F6,     0x0C2912,       0x0C2960,
                                      0x0C29EC, true,   false, with_periods, after_behaviour};
    return gm_enemy_init(fm, r, kind);
}
