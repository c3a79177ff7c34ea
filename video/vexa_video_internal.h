// Board video internals shared by the frame set-up, the line-RAM replay and the compositor,
// and the few hooks the tests use to pin the thread count and to make worker starts fail.
#pragma once

#include "video/vexa_video.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

// Screen geometry in the hardware's units: the visible window is columns 46..365 and lines
// 31..254 of the raster; positions of sprites and playfields are in 1/256 pixel.
constexpr int VEXAV_FIRST_COL = 46;
constexpr int VEXAV_END_COL = VEXAV_FIRST_COL + VEXAV_WIDTH;
constexpr int VEXAV_FIRST_LINE = 31;
constexpr int VEXAV_END_LINE = VEXAV_FIRST_LINE + VEXAV_HEIGHT;

constexpr int VEXAV_PLAYFIELDS = 4;
constexpr int VEXAV_SPRITE_GROUPS = 4;
constexpr int VEXAV_LAYERS = 9; // 0-3 playfields, 4-7 sprite groups, 8 pivot
constexpr int VEXAV_PIVOT_LAYER = 8;
constexpr int VEXAV_MAX_SPRITES = 1024;
constexpr int VEXAV_MAX_THREADS = 16;
constexpr int VEXAV_MAX_CORES = 8;
constexpr int VEXAV_BANDS_PER_THREAD = 4;
constexpr int VEXAV_MAX_BANDS = 64;
// Each graphics region holds this many 16 x 16 tiles; tile numbers are 15 bits wide.
constexpr int VEXAV_REGION_TILES = 16384;
constexpr uint16_t VEXAV_SPRITE_PIXEL_BASE = 0x1000; // sprites use palette entries 0x1000 and up

// Layer control word bits.
constexpr uint16_t VEXAV_CTL_PRIO = 0x000F;
constexpr uint16_t VEXAV_CTL_INVERT_SENSE = 0x1000;
constexpr uint16_t VEXAV_CTL_ENABLE = 0x2000;

struct pf_line_t {
    int32_t x;         // horizontal position, 1/256 pixel
    int32_t y;         // vertical position, 1/256 pixel, advanced every line
    int32_t xzoom;     // 1/256 source pixel per screen pixel
    int32_t ystep;     // added to y per line
    int32_t rowscroll; // added to x
    int32_t yoffset;   // whole lines added to the map row
    int32_t paladd;    // added to the palette index
    int32_t spare;
};

struct layer_ctl_t {
    uint16_t ctl;
    uint8_t alpha_sel;
    uint8_t mosaic;
};

struct clip_plane_t {
    int32_t left;
    int32_t right;
};

// The settings latched from line RAM; each lasts until a later line writes it again.
struct line_state_t {
    pf_line_t pf[VEXAV_PLAYFIELDS];
    layer_ctl_t layer[VEXAV_LAYERS];
    clip_plane_t clip[4];
    int32_t alpha[4];
    int32_t bg_colour;
    int32_t mosaic_size;
    uint8_t pivot_source;
};

struct sprite_ent_t {
    int32_t x, y;         // screen position, 1/256 pixel
    int32_t xstep, ystep; // 1/256 pixel per source pixel
    uint16_t tile;
    uint8_t colour;
    uint8_t xflip, yflip; // 0 or 15, XORed into the source coordinates
};

// One output column's mix: the top and under colours (palette indices), their weights in
// eighths, their priorities and the blend mode of the layer that set the top (NO_MODE when none).
// Kept narrow so a whole row of entries stays in the first-level cache.
struct mix_pixel_t {
    uint16_t top_colour;
    uint16_t under_colour;
    uint8_t top_factor;
    uint8_t under_factor;
    uint8_t top_prio;
    uint8_t under_prio;
    uint8_t top_mode;
    uint8_t spare;
};

// One decoded row of a 16-pixel playfield tile: palette indices, -1 where transparent.
struct vexav_tile_row_t {
    int32_t c[16];
    int32_t alpha_sel;
};

// Decoded tile rows of one playfield for one map row and palette addend; output rows that sample
// the same map row (several per line above scale 1) decode each tile once.
struct vexav_pf_cache_t {
    int32_t sy;
    int32_t paladd;
    uint64_t valid; // one bit per tile column
    vexav_tile_row_t tile[64];
};

// A band thread's own working memory.
struct vexav_band_scratch_t {
    mix_pixel_t* row; // one entry per output column
    vexav_pf_cache_t pf[VEXAV_PLAYFIELDS];
    int32_t pivot_c[VEXAV_WIDTH]; // the pivot layer's samples of the current line, by screen column
};

struct vexav_sprite_extent_t {
    int16_t first[VEXAV_SPRITE_GROUPS];
    int16_t end[VEXAV_SPRITE_GROUPS];
};

struct frame_ctx_t {
    const vexav_view_t* view;
    uint16_t* sprite_fb;
    int width; // 320 x scale
    int scale;
    int flip; // screen flip at the end of the sprite walk
    int pivot_x;
    int pivot_y;
    int pivot_row_base;
    uint8_t pf_row_used[VEXAV_PLAYFIELDS][32];
    uint8_t text_row_used[64];
    // The listed sprites; each band draws the rows of sprite_fb it composites.
    const sprite_ent_t* sprites;
    int sprite_count;
    int pixel_mask; // sprite pixel mask in force at the end of the walk
    // The palette with each channel in its own 16-bit lane (red << 32 | green << 16 | blue), so a
    // pixel's two weighted colours add up in one multiply each.
    const uint64_t* lanes;
    // Per output row and sprite group, the columns [first, end) that may hold its pixels, so
    // the compositor visits only those; filled with the rows of sprite_fb.
    vexav_sprite_extent_t* sprite_extent;
};

struct band_job_t {
    frame_ctx_t ctx;
    line_state_t init;
    const vexav_view_t* view;
    uint32_t* out;
    std::atomic<int> next_band;
    int band_count;
    int width;
    int flip;
};

struct vexav_walk_t {
    int count;
    int flip;
    int pixel_mask;
};

// Walks the sprite list in sprite RAM and fills `list` (room for VEXAV_MAX_SPRITES).
vexav_walk_t vexav_sprite_walk(const uint8_t* spr, int scale, sprite_ent_t* list);
// Draws the listed sprites into output rows [row0, row1) of ctx->sprite_fb, clearing them first.
void vexav_draw_sprites(const frame_ctx_t* ctx, int row0, int row1);

// Fills the lane palette (VEXAV_PALETTE_ENTRIES values) from palette RAM.
void vexav_palette_lanes(const uint8_t* pal, uint64_t* lanes);

// The line state before line 0, from the video control registers.
void vexav_line_init(const uint32_t* vctrl, line_state_t* s);
// Applies the line-RAM updates of screen line L (0..255).
void vexav_line_apply(const uint8_t* line, int flip, int line_no, line_state_t* s);

// Composites screen line L into its `scale` output rows of `out`.
void vexav_composite_line(const frame_ctx_t* ctx, const line_state_t* s, int line_no,
                          vexav_band_scratch_t* scratch, uint32_t* out);
// Makes every cache of the scratch invalid.
void vexav_scratch_reset(vexav_band_scratch_t* scratch);

// Thread body: claims bands from job->next_band until none are left.
void* band_main(void* job);

// Band b of n covers screen lines [first, end).
inline void vexav_band_lines(int b, int n, int* first, int* end) {
    *first = VEXAV_HEIGHT * b / n + VEXAV_FIRST_LINE;
    *end = VEXAV_HEIGHT * (b + 1) / n + VEXAV_FIRST_LINE;
}

// Threads a render at this scale uses (reads KZ_VIDEO_THREADS and the processor count once).
int vexav_thread_count(int scale);
// Makes the next render read KZ_VIDEO_THREADS and the processor count again.
void vexav_thread_config_reset();
// Bands a render with t threads splits the picture into.
inline int vexav_band_count(int threads) {
    if (threads <= 1) return 1;
    int n = VEXAV_BANDS_PER_THREAD * threads;
    return n > VEXAV_MAX_BANDS ? VEXAV_MAX_BANDS : n;
}

// How worker threads are started; pthread_create unless a test replaces it (null restores it).
using vexav_thread_start_fn = int (*)(pthread_t* thread, void* (*body)(void*), void* arg);
void vexav_set_thread_start(vexav_thread_start_fn fn);

inline uint16_t vexav_be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
