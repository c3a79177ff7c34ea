// Per-frame video: the watchdog kick and the scroll positions copied into the video control
// registers, in the board's offsets for the normal and the flipped picture.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq.h"

namespace {

// The register offsets that line each layer up with the visible picture; layer i's x register
// also takes 256 i.
constexpr uint32_t FIFTH_X_OFFSET = 41;
constexpr uint32_t FIFTH_X_OFFSET_FLIPPED = 158;
constexpr uint32_t FIFTH_Y_OFFSET = 31;
constexpr uint32_t FIFTH_Y_OFFSET_FLIPPED = 257;
constexpr uint32_t LAYER_X_PAGE = 256;
constexpr uint32_t LAYER_X_BASE = 0x0A00;
constexpr uint32_t LAYER_X_BASE_FLIPPED = 0x5A01;
constexpr uint32_t LAYER_Y_BASE = 128;
constexpr uint32_t LAYER_Y_BASE_FLIPPED = 0x7081;
// The 16.16 positions shifted to the registers' units.
constexpr int X_SHIFT = 10;
constexpr int Y_SHIFT = 9;

// ASR.L of a 32-bit value by a constant count.
uint32_t asr(uint32_t v, int count) {
    return static_cast<uint32_t>(static_cast<int32_t>(v) >> count);
}

} // namespace

int32_t Zq_0ED740(native_mem_t* fm, native_regs_t* r) {
    if (rd8(fm, GM_WATCHDOG_OFF) == 0) wr16(fm, GM_WATCHDOG_PORT, 0);
    if (rd8(fm, GM_VIDEO_UPDATE_OFF) == 0) {
        const bool f = rd16(fm, GM_SCREEN_FLIP) != 0;
        const uint32_t fifth = GM_SCROLL_LAYERS * 4;
        wr16(fm, GM_VCTRL_FIFTH_X,
             rd16(fm, GM_SCROLL_X + fifth) + (f ? FIFTH_X_OFFSET_FLIPPED : FIFTH_X_OFFSET));
        wr16(fm, GM_VCTRL_FIFTH_Y,
             rd16(fm, GM_SCROLL_Y + fifth) + (f ? FIFTH_Y_OFFSET_FLIPPED : FIFTH_Y_OFFSET));
        uint32_t y = 0;
        for (uint32_t i = 0; i < GM_SCROLL_LAYERS; i++) {
            // Arithmetic shifts of the signed 16.16 positions; the flipped picture counts from
            // the far edge, one unit below the position.
            const uint32_t sx = rd32(fm, GM_SCROLL_X + 4 * i), sy = rd32(fm, GM_SCROLL_Y + 4 * i);
            const uint32_t page = LAYER_X_PAGE * i;
            const uint32_t x = f ? page - LAYER_X_BASE_FLIPPED - asr(sx - 1, X_SHIFT)
                                 : asr(sx, X_SHIFT) + page - LAYER_X_BASE;
            y = f ? 0u - LAYER_Y_BASE_FLIPPED - asr(sy - 1, Y_SHIFT) : asr(sy, Y_SHIFT) - LAYER_Y_BASE;
            if (i == GM_SCROLL_ZOOMED_LAYER && rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING)
                zq_set_low16(&y, y + rd16(fm, GM_ZOOM_SCROLL_OFFSET));
            wr16(fm, GM_VCTRL_LAYER_X + 2 * i, x);
            wr16(fm, GM_VCTRL_LAYER_Y + 2 * i, y);
        }
        r->d[0] = y;
    }
    zq_rts(r);
    return 0;
}
