// Boot step: the video control registers cleared (17 words, up to 0x660020), the word 128 at
// 0x66001E, then the scroll positions and registers at their start values.
#include "recompiled/boot_startup/gm_boot.h"

namespace {
constexpr uint32_t FILL_RETURN = 0x0E90D2;
}

int32_t Zq_0E90B6(native_mem_t* fm, native_regs_t* r) {
    if (gb_fill(fm, r, FILL_RETURN, GM_VIDEO_CTRL, 16) < 0) return -1;
    wr16(fm, GM_VIDEO_CTRL + 0x1E, 128);
    gb_scroll_setup(fm);
    zq_rts(r);
    return 0;
}
