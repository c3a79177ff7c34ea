// Scroll clear: every layer's x and y scroll position back to 0.
#include "recompiled/zq.h"

int32_t Zq_006480(native_mem_t* fm, native_regs_t* r) {
    constexpr uint32_t LAYERS = 5;
    for (uint32_t i = 0; i < LAYERS; i++) wr32(fm, GM_SCROLL_X + 4 * i, 0);
    for (uint32_t i = 0; i < LAYERS; i++) wr32(fm, GM_SCROLL_Y + 4 * i, 0);
    zq_rts(r);
    return 0;
}
