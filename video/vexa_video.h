// Board video: renders one frame of the Vexa board's video memories (four tile playfields,
// sprites in four priority groups, the pivot layer, line-RAM effects, alpha blending) into
// 32-bit RGBA8888 pixels at an integer scale, in horizontal bands on worker threads.
#pragma once

#include <cstdint>

// Native picture size of the board at scale 1.
constexpr int VEXAV_WIDTH = 320;
constexpr int VEXAV_HEIGHT = 224;
// Scales the renderer draws; any other scale is refused.
constexpr int VEXAV_MIN_SCALE = 1;
constexpr int VEXAV_MAX_SCALE = 8;

// Sizes of the memories a view points to, in bytes.
constexpr uint32_t VEXAV_PF_GFX4_SIZE = 0x200000;  // 128 bytes per 16 x 16 tile
constexpr uint32_t VEXAV_PF_GFX2_SIZE = 0x100000;  // 64 bytes per tile
constexpr uint32_t VEXAV_SPR_GFX4_SIZE = 0x200000; // 128 bytes per 16 x 16 tile
constexpr uint32_t VEXAV_SPR_GFX2_SIZE = 0x100000; // 64 bytes per tile
constexpr uint32_t VEXAV_PAL_SIZE = 0x8000;        // 8192 entries: ignored, red, green, blue
constexpr uint32_t VEXAV_SPR_SIZE = 0x10000;
constexpr uint32_t VEXAV_PF_SIZE = 0x8000; // four tile maps of 0x2000 bytes
constexpr uint32_t VEXAV_TEXT_SIZE = 0x2000;
constexpr uint32_t VEXAV_CHR_SIZE = 0x2000;
constexpr uint32_t VEXAV_LINE_SIZE = 0x10000;
constexpr uint32_t VEXAV_PIVOT_SIZE = 0x10000;
constexpr int VEXAV_VCTRL_WORDS = 8;
constexpr int VEXAV_PALETTE_ENTRIES = 8192;

// One frame's video memories, read-only. RAM areas hold 68000 memory byte for byte (big-endian
// words); `vctrl` holds the eight longs written at 0x660000-0x66001F as host-order values.
struct vexav_view_t {
    const uint8_t* pf_gfx4;
    const uint8_t* pf_gfx2;
    const uint8_t* spr_gfx4;
    const uint8_t* spr_gfx2;
    const uint8_t* pal;
    const uint8_t* spr;
    const uint8_t* pf;
    const uint8_t* text;
    const uint8_t* chr;
    const uint8_t* line;
    const uint8_t* pivot;
    const uint32_t* vctrl;
};

// Renders the frame into `out`: (320 x scale) by (224 x scale) pixels, row after row, each
// red << 24 | green << 16 | blue << 8 | 0xFF. Every pixel is written on success.
// Returns 0, or -1 (leaving `out` untouched) for a missing view member or buffer, a scale
// outside VEXAV_MIN_SCALE..VEXAV_MAX_SCALE, or when the frame's working memory cannot be had.
// The number of band threads comes from KZ_VIDEO_THREADS (read once), else the processor count.
// Only one thread may call it at a time.
int vexav_render(const vexav_view_t* view, uint32_t* out, int scale);
// The band-thread count a KZ_VIDEO_THREADS value asks for, read as the render reads it: the
// number at its start, at most 16; 0 (no value, no number, or a number of 0 or less) lets the
// processor count decide.
int vexav_threads_asked(const char* value);
