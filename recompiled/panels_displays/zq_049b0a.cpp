// Layer 3's x scroll advances by half a pixel.
#include "recompiled/zq.h"

namespace {
constexpr uint32_t HALF_PIXEL = 0x8000;
} // namespace

int32_t Zq_049B0A(native_mem_t* fm, native_regs_t* r) {
    wr32(fm, GM_SCROLL_X2_INT, rd32(fm, GM_SCROLL_X2_INT) + HALF_PIXEL);
    zq_rts(r);
    return 0;
}
