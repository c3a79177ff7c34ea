// Boot step: the input and output ports at their start values, in the game's order.
#include "recompiled/boot_startup/gm_boot.h"

int32_t Zq_0E9198(native_mem_t* fm, native_regs_t* r) {
    static constexpr uint32_t bytes[][2] = {{0x4A0000, 0},    {0x4A0004, 0},    {0x4A0006, 0x88},
                                            {0x4A0016, 0xFF}, {0x4A0003, 0x88}, {0x4A0012, 0x88},
                                            {0x4A0013, 0},    {0x4A0004, 0}};
    static constexpr uint32_t words[][2] = {
        {0x4A0006, 0x8800}, {0x4A0016, 0xFF00}, {0x4A0002, 0x0088}, {0x4A0012, 0}};
    for (const auto& b : bytes) wr8(fm, b[0], b[1]);
    for (const auto& w : words) wr16(fm, w[0], w[1]);
    r->a[0] = GM_PORT_BASE;
    zq_rts(r);
    return 0;
}
