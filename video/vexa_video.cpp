// Board video frame set-up: the sprite walk and sprite framebuffer, the tile-map row flags,
// the initial line state, and the split of the picture into bands on worker threads.
#include "video/vexa_video_internal.h"

#include "text/number_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr uint32_t SPRITE_ENTRY_BYTES = 16;
constexpr uint32_t SPRITE_BANK_BYTES = 0x8000;
constexpr uint16_t SPRITE_JUMP = 0x8000;
// Listing window of sprites, in 1/256 pixel: visible from column 46 and line 31 on.
constexpr int32_t SPRITE_LEFT = VEXAV_FIRST_COL << 8;
constexpr int32_t SPRITE_TOP = VEXAV_FIRST_LINE << 8;
constexpr int32_t SPRITE_RIGHT_1 = 0x16D00, SPRITE_RIGHT_N = 0x16DFF;
constexpr int32_t SPRITE_BOTTOM_1 = 0xFE00, SPRITE_BOTTOM_N = 0xFEFF;
constexpr int32_t FLIP_X_SPAN = 0x20000, FLIP_Y_SPAN = 0x10000;
constexpr int TEXT_ROWS = 64;
constexpr int PF_ROWS = 32;

// -1 means the environment and core count have not been read, 0 lets the core count decide, and a
// positive value is the thread count to use.
int override_n = -1;
int cores_n = 1;

int start_with_pthread(pthread_t* t, void* (*body)(void*), void* arg) {
    return pthread_create(t, nullptr, body, arg);
}
vexav_thread_start_fn thread_start = start_with_pthread;

// Moves bit 11 up to the sign bit and shifts back, so 0x7FF gives 2047 and 0xFFF gives -1. The
// flag bits above bit 11 drop out.
inline int32_t sext12(uint16_t w) {
    return static_cast<int32_t>(static_cast<uint32_t>(w & 0xFFF) << 20) >> 20;
}

// Block position of one axis: mode 0 starts a block (or returns to its origin when the
// previous entry asked to keep it), 1 stays, 2 returns to the origin, 3 steps one tile on.
inline void block_axis(int mode, bool keep, int32_t pos_new, int zoom, int32_t* pos, int32_t* origin,
                       int32_t* step) {
    // The step changes only when mode 0 starts a new block, so the other entries of a block
    // inherit its zoom. Zoom 0 gives step 0x100 (full size) and 0x80 gives half size.
    switch (mode) {
        case 0:
            if (keep) {
                *pos = *origin;
            } else {
                *pos = *origin = pos_new * 256;
                *step = 0x100 - zoom;
            }
            break;
        case 1: break;
        case 2: *pos = *origin; break;
        // A tile is 16 source pixels wide, so at step 0x80 this moves 0x800, or 8 screen pixels,
        // and the next tile touches the last one.
        case 3: *pos += *step * 16; break;
    }
}

void compute_row_flags(const vexav_view_t* v, frame_ctx_t* c) {
    for (int p = 0; p < VEXAV_PLAYFIELDS; ++p) {
        for (int r = 0; r < PF_ROWS; ++r) {
            const uint8_t* row = v->pf + 0x2000 * p + 0x100 * r;
            uint8_t used = 0;
            // Only bytes 2 and 3 of each four-byte map entry count; a row whose other bytes alone
            // are set is still flagged unused.
            for (int i = 0; i < 64; ++i) used |= row[4 * i + 2] | row[4 * i + 3];
            c->pf_row_used[p][r] = used != 0;
        }
    }
    for (int r = 0; r < TEXT_ROWS; ++r) {
        const uint8_t* row = v->text + 0x80 * r;
        uint8_t used = 0;
        // Tests just the low byte of each big-endian word, so a row with only high bytes set
        // counts as unused.
        for (int i = 0; i < 64; ++i) used |= row[2 * i + 1];
        c->text_row_used[r] = used != 0;
    }
}

bool view_complete(const vexav_view_t* v) {
    return v && v->pf_gfx4 && v->pf_gfx2 && v->spr_gfx4 && v->spr_gfx2 && v->pal && v->spr && v->pf &&
           v->text && v->chr && v->line && v->pivot && v->vctrl;
}

} // namespace

// Follows the entry chain while carrying bank, colour, offsets and block position from entry to
// entry, so even an entry that is not listed can affect later ones. The flip and pixel mask
// returned are those in force when the walk stops.
vexav_walk_t vexav_sprite_walk(const uint8_t* spr, int scale, sprite_ent_t* list) {
    vexav_walk_t w = {0, 0, 0x0F};
    uint32_t bank = 0;
    int colour = 0;
    int32_t s1x = 0, s1y = 0, s2x = 0, s2y = 0;
    int32_t ox = 0, oy = 0, posx = 0, posy = 0, xstep = 0x100, ystep = 0x100;
    bool keep = false;
    const int32_t right = scale == 1 ? SPRITE_RIGHT_1 : SPRITE_RIGHT_N;
    const int32_t bottom = scale == 1 ? SPRITE_BOTTOM_1 : SPRITE_BOTTOM_N;
    int i = 0;
    // Jumps can form a loop, so the walk is bounded by steps. Each step lists at most one sprite,
    // which also keeps the list within its room.
    for (int processed = 0; processed < VEXAV_MAX_SPRITES; ++processed) {
        const uint8_t* e = spr + bank + SPRITE_ENTRY_BYTES * static_cast<uint32_t>(i);
        uint16_t wd[8];
        for (int k = 0; k < 8; ++k) wd[k] = vexav_be16(e + 2 * k);
        if (wd[3] & 0x8000) {
            w.flip = (wd[5] >> 13) & 1;
            // Bits 8 and 9 of word 5 become mask bits 4 and 5: 0x0300 gives 0x3F, 0x0000 gives
            // 0x0F.
            w.pixel_mask = ((wd[5] >> 4) & 0x30) | 0x0F;
            // This entry's words are already read, so the new bank applies from the next entry on.
            bank = (wd[5] & 1) ? SPRITE_BANK_BYTES : 0;
        }
        int next;
        bool last = false;
        if (wd[6] & SPRITE_JUMP) {
            next = wd[6] & (VEXAV_MAX_SPRITES - 1);
            // A jump to itself ends the list without drawing this entry, though its control
            // settings above have taken effect.
            if (next == i) break;
        } else {
            next = i + 1;
            last = next == VEXAV_MAX_SPRITES;
        }
        if (!(wd[4] & 0x400)) colour = wd[4] & 0xFF;
        int32_t x = sext12(wd[2]), y = sext12(wd[3]);
        // The offsets are stored before they are added below, so an entry that sets one is moved
        // by it too: word 0x1010 with no second offset ends at x = 16 + 16 = 32.
        if (wd[2] & 0x1000) s1x = x, s1y = y;
        if (wd[2] & 0x2000) s2x = x, s2y = y;
        if (!(wd[2] & 0x8000)) {
            bool no_s1 = wd[2] & 0x4000;
            x += s2x + (no_s1 ? 0 : s1x);
            y += s2y + (no_s1 ? 0 : s1y);
        }
        block_axis(wd[4] >> 14, keep, x, wd[1] & 0xFF, &posx, &ox, &xstep);
        block_axis((wd[4] >> 12) & 3, keep, y, wd[1] >> 8, &posy, &oy, &ystep);
        // Set after both axes have used the old value, because the flag governs the entry that
        // follows.
        keep = wd[4] & 0x800;
        if (wd[0] || (wd[5] & 1)) {
            int32_t px = posx, py = posy;
            if (w.flip) {
                // Mirrors the tile's far edge into its near edge: a full-size tile at 100 lands at
                // 512 - 16 - 100 = 396. posx and posy stay unflipped, since later entries of the
                // block build on them.
                px = FLIP_X_SPAN - 16 * xstep - posx;
                py = FLIP_Y_SPAN - 16 * ystep - posy;
            }
            if (px + 16 * xstep > SPRITE_LEFT && px <= right && py + 16 * ystep > SPRITE_TOP &&
                py <= bottom) {
                sprite_ent_t& s = list[w.count++];
                s.x = px;
                s.y = py;
                s.xstep = xstep;
                s.ystep = ystep;
                s.tile = wd[0] & 0x7FFF;
                s.colour = static_cast<uint8_t>(colour);
                // A tile's own flip and the screen flip cancel out. XOR with 15 reverses a
                // coordinate in 0..15.
                s.xflip = ((wd[4] >> 8) & 1) != w.flip ? 15 : 0;
                s.yflip = ((wd[4] >> 9) & 1) != w.flip ? 15 : 0;
            }
        }
        if (last) break;
        i = next;
    }
    return w;
}

// Writes only rows row0 to row1 - 1 of the framebuffer and extents, so threads holding separate
// bands need no lock.
void vexav_draw_sprites(const frame_ctx_t* ctx, int row0, int row1) {
    const int sc = ctx->scale;
    const int width = ctx->width;
    uint16_t* fb = ctx->sprite_fb;
    // Zero marks a free cell; stored values start at 0x1000, so a drawn cell cannot look free.
    std::memset(fb + static_cast<size_t>(row0) * width, 0, static_cast<size_t>(row1 - row0) * width * 2);
    vexav_sprite_extent_t* ext = ctx->sprite_extent;
    for (int r = row0; r < row1; ++r)
        for (int g = 0; g < VEXAV_SPRITE_GROUPS; ++g) {
            // An empty range is first = width and end = 0, so the min and max below work from the
            // first pixel drawn.
            ext[r].first[g] = static_cast<int16_t>(width);
            ext[r].end[g] = 0;
        }
    const vexav_view_t* v = ctx->view;
    // Earlier list entries are in front: each is drawn only into cells no earlier one took.
    for (int i = 0; i < ctx->sprite_count; ++i) {
        const sprite_ent_t& s = ctx->sprites[i];
        // Tiles beyond the graphics regions show nothing instead of reading past them.
        if (s.tile >= VEXAV_REGION_TILES) continue;
        const int32_t ys = s.ystep * sc, xs = s.xstep * sc;
        // Unflipped positions round up to the next row and flipped ones round down: half a line
        // below the top at scale 1 gives row 1 unflipped and row 0 flipped.
        int32_t a = (s.y - SPRITE_TOP) * sc + (ctx->flip ? 0 : 255);
        int top = a >> 8;
        // At scale 1 every source row takes exactly one output row, even when shrunk, so several
        // can share a row and the first opaque pixel wins. At larger scales a row ends where the
        // next begins and may be empty.
        int bottom = sc == 1 ? ((a + 15 * ys) >> 8) + 1 : (a + 16 * ys) >> 8;
        if (bottom <= row0 || top >= row1) continue;
        int c0[16], c1[16];
        const int group = s.colour >> 6;
        const int32_t b0 = (s.x - SPRITE_LEFT) * sc + 128;
        // Column edges are the same for all 16 rows, so they are worked out once. Each column ends
        // where the next starts, which leaves neither gaps nor overlaps; shrunk or clipped columns
        // come out empty.
        for (int l = 0; l < 16; ++l) {
            int32_t b = b0 + l * xs;
            c0[l] = std::max(b >> 8, 0);
            c1[l] = std::min((b + xs) >> 8, width);
        }
        // The position advances in the loop header so that rows skipped by continue still move it.
        for (int k = 0; k < 16; ++k, a += ys) {
            int r0 = a >> 8;
            int r1 = sc == 1 ? r0 + 1 : (a + ys) >> 8;
            r0 = std::max(r0, row0);
            r1 = std::min(r1, row1);
            if (r0 >= r1) continue;
            const uint32_t src = 16u * s.tile + (k ^ s.yflip);
            const uint8_t* g2 = v->spr_gfx2 + 4 * src;
            const uint8_t* g4 = v->spr_gfx4 + 8 * src;
            for (int l = 0; l < 16; ++l) {
                if (c0[l] >= c1[l]) continue;
                int gx = l ^ s.xflip;
                // Pixels are packed lowest bits first: gx = 5 reads bits 2-3 of byte 1 here and
                // the upper nibble of byte 2 below.
                int high = (g2[gx >> 2] >> (2 * (gx & 3))) & 3;
                int low = (g4[gx >> 1] >> (4 * (gx & 1))) & 15;
                // Transparency is decided after masking, so a pixel with only masked-off high bits
                // is not drawn.
                int pixel = ((high << 4) | low) & ctx->pixel_mask;
                if (!pixel) continue;
                uint16_t val = static_cast<uint16_t>(VEXAV_SPRITE_PIXEL_BASE + ((s.colour << 4) | pixel));
                for (int r = r0; r < r1; ++r) {
                    uint16_t* cell = fb + static_cast<size_t>(r) * width;
                    for (int c = c0[l]; c < c1[l]; ++c)
                        if (!cell[c]) cell[c] = val;
                    // Widened even if earlier sprites held all these cells; the range is an outer
                    // bound, not an exact one.
                    ext[r].first[group] = std::min(ext[r].first[group], static_cast<int16_t>(c0[l]));
                    ext[r].end[group] = std::max(ext[r].end[group], static_cast<int16_t>(c1[l]));
                }
            }
        }
    }
}

// Runs on the caller and the workers alike, all sharing one job and each with its own scratch and
// row buffer.
void* band_main(void* arg) {
    band_job_t* job = static_cast<band_job_t*>(arg);
    const frame_ctx_t* ctx = &job->ctx;
    auto* scratch = static_cast<vexav_band_scratch_t*>(std::malloc(sizeof(vexav_band_scratch_t)));
    mix_pixel_t* row = static_cast<mix_pixel_t*>(std::malloc(sizeof(mix_pixel_t) * job->width));
    if (!scratch || !row) {
        std::free(scratch);
        std::free(row);
        return nullptr;
    }
    scratch->row = row;
    vexav_scratch_reset(scratch);
    const uint8_t* line = job->view->line;
    for (;;) {
        // The atomic add hands each band number to one thread only; a number past the end means no
        // work is left.
        int b = job->next_band.fetch_add(1);
        if (b >= job->band_count) break;
        int first, end;
        vexav_band_lines(b, job->band_count, &first, &end);
        // Must come before compositing, which uses these sprite rows. Raster lines become output
        // rows by removing the 31-line offset and scaling.
        vexav_draw_sprites(ctx, (first - VEXAV_FIRST_LINE) * ctx->scale,
                           (end - VEXAV_FIRST_LINE) * ctx->scale);
        // Rebuild the latched state from the top so the band needs nothing from the others.
        line_state_t st = job->init;
        vexav_line_apply(line, job->flip, 0, &st);
        for (int l = 1; l < end; ++l) {
            if (l >= 2)
                for (pf_line_t& p : st.pf) p.y += p.ystep;
            vexav_line_apply(line, job->flip, l, &st);
            if (l >= first) vexav_composite_line(ctx, &st, l, scratch, job->out);
        }
    }
    std::free(row);
    std::free(scratch);
    return nullptr;
}

// A positive override wins at any scale. Otherwise scale 1 uses 3 threads on 4 cores but just 1 on
// 8 cores.
int vexav_thread_count(int scale) {
    if (override_n < 0) {
        override_n = vexav_threads_asked(std::getenv("KZ_VIDEO_THREADS"));
        long n = sysconf(_SC_NPROCESSORS_ONLN);
        // sysconf returns -1 on failure, which the clamp turns into one core.
        cores_n = static_cast<int>(std::clamp(n, 1L, static_cast<long>(VEXAV_MAX_CORES)));
    }
    if (override_n > 0) return override_n;
    // A scale-1 frame is small work: a thread per spare core on small machines, else one.
    if (scale == 1) return (cores_n >= 2 && cores_n <= 4) ? cores_n - 1 : 1;
    return cores_n;
}

int vexav_threads_asked(const char* value) {
    const qv_number_t n = qv_read_long(value ? value : "");
    // Clamped while still a long, so a huge number cannot wrap when narrowed to int.
    return n.found ? static_cast<int>(std::clamp(n.value, 0L, static_cast<long>(VEXAV_MAX_THREADS))) : 0;
}

void vexav_thread_config_reset() {
    // This one marker guards both readings, so the core count is read again as well.
    override_n = -1;
}

void vexav_set_thread_start(vexav_thread_start_fn fn) {
    thread_start = fn ? fn : start_with_pthread;
}

// Builds everything the bands share before a worker starts, then draws alongside the workers. The
// job and buffers belong to this call and must outlive every worker.
int vexav_render(const vexav_view_t* view, uint32_t* out, int scale) {
    if (!view_complete(view) || !out || scale < VEXAV_MIN_SCALE || scale > VEXAV_MAX_SCALE) return -1;
    const int width = VEXAV_WIDTH * scale;
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(VEXAV_HEIGHT * scale);
    uint16_t* fb = static_cast<uint16_t*>(std::malloc(cells * sizeof(uint16_t)));
    sprite_ent_t* sprites = static_cast<sprite_ent_t*>(std::malloc(sizeof(sprite_ent_t) * VEXAV_MAX_SPRITES));
    uint64_t* lanes = static_cast<uint64_t*>(std::malloc(sizeof(uint64_t) * VEXAV_PALETTE_ENTRIES));
    auto* extent = static_cast<vexav_sprite_extent_t*>(
        std::malloc(sizeof(vexav_sprite_extent_t) * static_cast<size_t>(VEXAV_HEIGHT * scale)));
    // free accepts null, so the same four calls clean up whichever allocations succeeded.
    if (!fb || !sprites || !lanes || !extent) {
        std::free(fb);
        std::free(sprites);
        std::free(lanes);
        std::free(extent);
        return -1;
    }
    vexav_palette_lanes(view->pal, lanes);

    band_job_t job;
    frame_ctx_t& c = job.ctx;
    // Has to run before the context is filled, because the flip it finds selects the pivot
    // formulas below.
    vexav_walk_t walk = vexav_sprite_walk(view->spr, scale, sprites);
    c.view = view;
    c.sprite_fb = fb;
    c.width = width;
    c.scale = scale;
    c.flip = walk.flip;
    // Shifting binds tighter than masking, so these are the high and low 16-bit halves, both
    // 0..65535. With h = 10, pivot_x is -2 when flipped and -15 when not.
    const int h = view->vctrl[6] >> 16 & 0xFFFF, l = view->vctrl[6] & 0xFFFF;
    if (c.flip) {
        c.pivot_x = h - 12;
        c.pivot_y = l;
        c.pivot_row_base = l + 256;
    } else {
        c.pivot_x = -h - 5;
        c.pivot_y = -l;
        c.pivot_row_base = l;
    }
    compute_row_flags(view, &c);
    c.sprites = sprites;
    c.sprite_count = walk.count;
    c.pixel_mask = walk.pixel_mask;
    c.lanes = lanes;
    c.sprite_extent = extent;
    vexav_line_init(view->vctrl, &job.init);
    job.view = view;
    job.out = out;
    job.next_band.store(0);
    job.width = width;
    job.flip = walk.flip;

    const int threads = vexav_thread_count(scale);
    // Several bands per thread let one that finishes early take more: 3 threads share 12 bands,
    // while a single thread gets one band and replays the line state once.
    job.band_count = vexav_band_count(threads);
    pthread_t workers[VEXAV_MAX_THREADS];
    bool started[VEXAV_MAX_THREADS] = {};
    // A worker that cannot start leaves its bands to the others.
    for (int t = 0; t + 1 < threads; ++t) started[t] = thread_start(&workers[t], band_main, &job) == 0;
    // The caller is one of the counted threads, hence at most threads - 1 workers.
    band_main(&job);
    // Only handles that were really started may be joined, and all must be before the buffers are
    // freed and the job leaves the stack.
    for (int t = 0; t + 1 < threads; ++t)
        if (started[t]) pthread_join(workers[t], nullptr);

    std::free(extent);
    std::free(lanes);
    std::free(sprites);
    std::free(fb);
    return 0;
}
