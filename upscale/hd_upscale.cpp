// HD upscaler: every source pixel becomes an s x s tile that starts as the pixel and is blended
// towards neighbouring colours where the 21-pixel neighbourhood shows a diagonal edge.
#include "upscale/hd_upscale.h"
#include "upscale/hd_upscale_internal.h"

#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int HD_MIN_SCALE = 2;
constexpr int HD_MAX_SCALE = 4;
constexpr uint32_t HD_ALPHA_MASK = 0xFFu;

// Shares of px in 256ths.
constexpr uint32_t W_QUARTER = 64;
constexpr uint32_t W_HALF = 128;
constexpr uint32_t W_THREE_QUARTERS = 192;
constexpr uint32_t W_SEVEN_EIGHTHS = 224;

// Weighted blend of a cell towards px, alpha forced opaque. R and B are blended together in one
// word and G beside the alpha lane in another: each 8-bit lane times at most 256 fits in 16 bits.
template <uint32_t W> inline uint32_t blend_w(uint32_t cell, uint32_t px) {
    const uint32_t rb = ((cell >> 8) & 0x00FF00FFu) * (256 - W) + ((px >> 8) & 0x00FF00FFu) * W;
    const uint32_t ga = (cell & 0x00FF00FFu) * (256 - W) + (px & 0x00FF00FFu) * W;
    return (rb & 0xFF00FF00u) | ((ga >> 8) & 0x00FF0000u) | HD_ALPHA_MASK;
}

// Corners in the order they are applied; index into the cell tables below.
enum { CORNER_BR, CORNER_BL, CORNER_TR, CORNER_TL, CORNER_COUNT };

// Tile index that plays cell k (= row * s + col) of the bottom-right corner's frame for the
// given corner: bottom-left is that frame turned a quarter turn clockwise, top-left a half turn,
// top-right three quarters.
constexpr int corner_cell(int s, int corner, int k) {
    const int col = k % s, row = k / s;
    switch (corner) {
        case CORNER_BL: return col * s + (s - 1 - row);
        case CORNER_TR: return (s - 1 - col) * s + row;
        case CORNER_TL: return (s - 1 - row) * s + (s - 1 - col);
        default: return k;
    }
}

// Bottom-right 2x rule in its own frame (cells 1 = (1,0), 2 = (0,1), 3 = (1,1)).
inline void apply_2x(uint32_t* const* c, int type, uint32_t px) {
    if (type == 1) {
        *c[3] = blend_w<W_HALF>(*c[3], px);
    } else if (type == 2) {
        *c[3] = blend_w<W_THREE_QUARTERS>(*c[3], px);
        *c[2] = blend_w<W_QUARTER>(*c[2], px);
    } else {
        *c[3] = blend_w<W_THREE_QUARTERS>(*c[3], px);
        *c[1] = blend_w<W_QUARTER>(*c[1], px);
    }
}

// Bottom-right 3x rule; cell k is (k % 3, k / 3).
inline void apply_3x(uint32_t* const* c, int type, uint32_t px) {
    if (type == 1) {
        *c[8] = blend_w<W_SEVEN_EIGHTHS>(*c[8], px);
        *c[7] = blend_w<W_QUARTER>(*c[7], px);
        *c[5] = blend_w<W_QUARTER>(*c[5], px);
    } else if (type == 2) {
        *c[8] = px;
        *c[7] = blend_w<W_THREE_QUARTERS>(*c[7], px);
        *c[6] = blend_w<W_QUARTER>(*c[6], px);
        *c[5] = blend_w<W_QUARTER>(*c[5], px);
    } else {
        *c[8] = px;
        *c[5] = blend_w<W_THREE_QUARTERS>(*c[5], px);
        *c[2] = blend_w<W_QUARTER>(*c[2], px);
        *c[7] = blend_w<W_QUARTER>(*c[7], px);
    }
}

// Bottom-right 4x rule; cell k is (k % 4, k / 4).
inline void apply_4x(uint32_t* const* c, int type, uint32_t px) {
    *c[15] = px;
    if (type == 1) {
        *c[14] = blend_w<W_THREE_QUARTERS>(*c[14], px);
        *c[11] = blend_w<W_THREE_QUARTERS>(*c[11], px);
    } else if (type == 2) {
        *c[14] = px;
        *c[13] = blend_w<W_THREE_QUARTERS>(*c[13], px);
        *c[12] = blend_w<W_QUARTER>(*c[12], px);
        *c[11] = blend_w<W_THREE_QUARTERS>(*c[11], px);
    } else {
        *c[11] = px;
        *c[7] = blend_w<W_THREE_QUARTERS>(*c[7], px);
        *c[3] = blend_w<W_QUARTER>(*c[3], px);
        *c[14] = blend_w<W_THREE_QUARTERS>(*c[14], px);
    }
    *c[10] = blend_w<W_QUARTER>(*c[10], px);
}

// Sharpens a blended cell against the source pixel: each channel moves away from E's by a
// sixteenth of their difference (floored), clamped to 0..255; alpha becomes opaque.
inline uint32_t contrast(uint32_t cell, uint32_t e) {
    uint32_t out = HD_ALPHA_MASK;
    for (int shift = 8; shift <= 24; shift += 8) {
        const int c = static_cast<int>((cell >> shift) & 0xFF);
        const int diff = c - static_cast<int>((e >> shift) & 0xFF);
        int v = c + (diff >> 4);
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

inline int clamp_index(int v, int hi) {
    return v < 0 ? 0 : (v > hi ? hi : v);
}

} // namespace

void upscale_rows(hd_job_t* job, int y0, int y1) {
    const int w = job->width;
    const int h = job->height;
    const int s = job->scale;
    const size_t dst_stride = static_cast<size_t>(w) * s;
    const uint32_t* src = job->src;

    // The tile and, per corner, the table of tile cells that play the bottom-right frame's cells.
    uint32_t tile[HD_MAX_SCALE * HD_MAX_SCALE];
    uint32_t* cells[CORNER_COUNT][HD_MAX_SCALE * HD_MAX_SCALE];
    for (int corner = 0; corner < CORNER_COUNT; corner++)
        for (int k = 0; k < s * s; k++) cells[corner][k] = &tile[corner_cell(s, corner, k)];
    void (*apply)(uint32_t* const*, int, uint32_t) = s == 2 ? apply_2x : (s == 3 ? apply_3x : apply_4x);

    for (int y = y0; y < y1; y++) {
        const uint32_t* r0 = src + static_cast<size_t>(clamp_index(y - 2, h - 1)) * w;
        const uint32_t* r1 = src + static_cast<size_t>(clamp_index(y - 1, h - 1)) * w;
        const uint32_t* r2 = src + static_cast<size_t>(y) * w;
        const uint32_t* r3 = src + static_cast<size_t>(clamp_index(y + 1, h - 1)) * w;
        const uint32_t* r4 = src + static_cast<size_t>(clamp_index(y + 2, h - 1)) * w;
        uint32_t* out = job->dst + static_cast<size_t>(y) * s * dst_stride;

        for (int x = 0; x < w; x++) {
            const int xm1 = x > 0 ? x - 1 : 0;
            const int xm2 = x > 1 ? x - 2 : 0;
            const int xp1 = x + 1 < w ? x + 1 : w - 1;
            const int xp2 = x + 2 < w ? x + 2 : w - 1;
            uint32_t* dst = out + static_cast<size_t>(x) * s;

            const uint32_t E = r2[x], B = r1[x], D = r2[xm1], F = r2[xp1], H = r3[x];
            int type[CORNER_COUNT] = {0, 0, 0, 0};
            uint32_t px[CORNER_COUNT];
            if (!(B == E && D == E && F == E && H == E)) {
                const uint32_t A1 = r0[xm1], B1 = r0[x], C1 = r0[xp1];
                const uint32_t A0 = r1[xm2], A = r1[xm1], C = r1[xp1], C4 = r1[xp2];
                const uint32_t D0 = r2[xm2], F4 = r2[xp2];
                const uint32_t G0 = r3[xm2], G = r3[xm1], I = r3[xp1], I4 = r3[xp2];
                const uint32_t G5 = r4[xm1], H5 = r4[x], I5 = r4[xp1];
                type[CORNER_BR] = hd_classify_corner(E, F, H, I, B, D, C, G, F4, H5, I4, I5, &px[CORNER_BR]);
                type[CORNER_BL] = hd_classify_corner(E, H, D, G, F, B, I, A, H5, D0, G5, G0, &px[CORNER_BL]);
                type[CORNER_TR] = hd_classify_corner(E, B, F, C, D, H, A, I, B1, F4, C1, C4, &px[CORNER_TR]);
                type[CORNER_TL] = hd_classify_corner(E, D, B, A, H, F, G, C, D0, B1, A0, A1, &px[CORNER_TL]);
            }

            if ((type[0] | type[1] | type[2] | type[3]) == 0) {
                // Uniform area or no edge at any corner: the tile is a plain copy of E.
                for (int row = 0; row < s; row++) {
                    uint32_t* d = dst + row * dst_stride;
                    for (int col = 0; col < s; col++) d[col] = E;
                }
                continue;
            }

            for (int k = 0; k < s * s; k++) tile[k] = E;
            for (int corner = 0; corner < CORNER_COUNT; corner++)
                if (type[corner] != 0) apply(cells[corner], type[corner], px[corner]);
            for (int k = 0; k < s * s; k++) tile[k] = contrast(tile[k], E);
            for (int row = 0; row < s; row++) std::memcpy(dst + row * dst_stride, tile + row * s, s * 4);
        }
    }
}

void* hd_worker(void* arg) {
    hd_job_t* job = static_cast<hd_job_t*>(arg);
    for (;;) {
        const int start = job->next_row.fetch_add(HD_CHUNK_ROWS);
        // A negative start can only come from the counter wrapping past the end of a huge frame.
        if (start < 0 || start >= job->height) return nullptr;
        const int end = job->height - start < HD_CHUNK_ROWS ? job->height : start + HD_CHUNK_ROWS;
        upscale_rows(job, start, end);
    }
}

int hd_clamp_thread_count(long processors) {
    if (processors < 1) return 1;
    if (processors > HD_MAX_THREADS) return HD_MAX_THREADS;
    return static_cast<int>(processors);
}

int hd_thread_count() {
    // A function-local static is initialised exactly once even when first reached from two
    // threads at the same time, so the count is read once and never torn.
    static const int threads = hd_clamp_thread_count(sysconf(_SC_NPROCESSORS_ONLN));
    return threads;
}

int hd_run_job(hd_job_t* job, int threads, hd_start_fn start) {
    if (threads <= 1 || job->height < HD_MIN_THREADED_ROWS) {
        upscale_rows(job, 0, job->height);
        return 0;
    }
    if (threads > HD_MAX_THREADS) threads = HD_MAX_THREADS;

    pthread_t workers[HD_MAX_THREADS - 1];
    bool started[HD_MAX_THREADS - 1] = {};
    int count = 0;
    for (int k = 0; k < threads - 1; k++) {
        // A worker that cannot start leaves its chunks to the others; nothing is reported.
        try {
            started[k] = start(&workers[k], hd_worker, job) == 0;
        } catch (...) {
            started[k] = false;
        }
        if (started[k]) count++;
    }
    hd_worker(job);
    for (int k = 0; k < threads - 1; k++)
        if (started[k]) pthread_join(workers[k], nullptr);
    return count;
}

namespace {
int hd_start_pthread(pthread_t* thread, void* (*body)(void*), void* arg) {
    return pthread_create(thread, nullptr, body, arg);
}
} // namespace

int kz_hd_upscale(const uint32_t* src, int width, int height, uint32_t* dst, int scale, size_t dst_pixels) {
    if (src == nullptr || dst == nullptr || width <= 0 || height <= 0) return -1;
    if (scale > HD_MAX_SCALE) scale = HD_MAX_SCALE;
    if (scale < HD_MIN_SCALE) scale = HD_MIN_SCALE;

    // The destination must hold the whole frame at the limited scale; a short buffer (for
    // instance one sized for scale 1) is left alone rather than written past its end.
    const size_t tile = static_cast<size_t>(scale) * scale;
    if (static_cast<size_t>(width) > SIZE_MAX / tile / static_cast<size_t>(height)) return -1;
    if (dst_pixels < static_cast<size_t>(width) * static_cast<size_t>(height) * tile) return -1;

    hd_job_t job{src, dst, width, height, scale, {0}};
    hd_run_job(&job, hd_thread_count(), hd_start_pthread);
    return 0;
}
