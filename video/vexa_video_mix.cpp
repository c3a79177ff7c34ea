// Scanline compositor: picks the layers a line shows and their clip spans, orders them by
// priority, samples playfields, sprite groups and the pivot layer, and mixes two colours a pixel.
#include "video/vexa_video_internal.h"

#include <algorithm>

namespace {

// Layers in the order they are considered; among equal priorities the earlier one is in front.
constexpr int tie_order[VEXAV_LAYERS] = {8, 4, 0, 7, 3, 6, 2, 5, 1};
constexpr int MAX_SPANS = 8; // one span, cut by up to four outside windows
constexpr uint8_t NO_MODE = 0xFF;
// The mosaic grid follows the hardware's line timing.
constexpr int MOSAIC_PHASE = 114;
constexpr int MOSAIC_PERIOD = 432;
constexpr int PF_MAP_BYTES = 0x2000;
constexpr int PF_MAP_ROW_BYTES = 0x100;
constexpr int TEXT_COLS = 64;

struct span_t {
    int lo, hi; // screen columns, [lo, hi)
};

struct listed_t {
    int layer;
    int prio;
    int mode;
    int span_count;
    span_t span[MAX_SPANS];
};

// Blend modes 1 and 2 weigh the top colour by one alpha level over what lies under it;
// opaque modes set both halves of the pixel from the pair of levels.
inline void mix(mix_pixel_t& e, int32_t c, int p, int m, int32_t f_hi, int32_t f_lo) {
    const uint16_t col = static_cast<uint16_t>(c & (VEXAV_PALETTE_ENTRIES - 1));
    if (p > e.top_prio) {
        if (m == 1 || m == 2) {
            int32_t f = m == 1 ? f_hi : f_lo;
            if (!f) return;
            e.top_colour = col;
            e.top_factor = static_cast<uint8_t>(f);
            e.top_prio = static_cast<uint8_t>(p);
            e.top_mode = static_cast<uint8_t>(m);
        } else {
            if (!f_hi && !f_lo) return;
            e.top_colour = e.under_colour = col;
            e.top_factor = static_cast<uint8_t>(f_hi);
            e.under_factor = static_cast<uint8_t>(f_lo);
            e.top_prio = e.under_prio = static_cast<uint8_t>(p);
            e.top_mode = static_cast<uint8_t>(m);
        }
    } else {
        if (p < e.under_prio) return;
        e.under_colour = p == e.under_prio ? 0 : col;
        e.under_prio = static_cast<uint8_t>(p);
        e.under_factor = static_cast<uint8_t>(e.top_mode != 1 ? f_hi : f_lo);
    }
}

inline int mosaic_col(int u, int size) {
    return u - ((u + MOSAIC_PHASE) % MOSAIC_PERIOD) % size;
}

int build_layer_list(const line_state_t* s, listed_t* list) {
    int n = 0;
    for (int i : tie_order) {
        uint16_t c = s->layer[i].ctl;
        if (!(c & VEXAV_CTL_ENABLE)) continue;
        int mode = c >> 14;
        bool sprite_group = i >= 4 && i < 4 + VEXAV_SPRITE_GROUPS;
        if (sprite_group ? mode == 0 : mode == 3) continue;
        listed_t l;
        l.layer = i;
        l.prio = c & VEXAV_CTL_PRIO;
        l.mode = mode;
        l.span_count = 1;
        l.span[0] = {VEXAV_FIRST_COL, VEXAV_END_COL};
        for (int k = 0; k < 4 && l.span_count > 0; ++k) {
            if (!(c & (0x100 << k))) continue;
            int left = s->clip[k].left - 1;
            int right = s->clip[k].right - 2;
            bool inside = ((c >> 12) ^ (c >> (4 + k))) & 1;
            int out = 0;
            span_t next[MAX_SPANS];
            if (inside) {
                for (int j = 0; j < l.span_count; ++j) {
                    span_t sp = {std::max(l.span[j].lo, left), std::min(l.span[j].hi, right)};
                    if (sp.hi >= sp.lo) next[out++] = sp;
                }
            } else {
                if (right < left) continue;
                for (int j = 0; j < l.span_count; ++j) {
                    span_t a = {l.span[j].lo, std::min(l.span[j].hi, left)};
                    span_t b = {std::max(l.span[j].lo, right), l.span[j].hi};
                    if (a.hi > a.lo && out < MAX_SPANS) next[out++] = a;
                    if (b.hi > b.lo && out < MAX_SPANS) next[out++] = b;
                }
            }
            std::copy(next, next + out, l.span);
            l.span_count = out;
        }
        int at = n;
        while (at > 0 && list[at - 1].prio < l.prio) {
            list[at] = list[at - 1];
            --at;
        }
        list[at] = l;
        ++n;
    }
    return n;
}

// Per-line context of one layer visit: the output row's entries and the columns to cover.
struct visit_t {
    mix_pixel_t* row;
    vexav_band_scratch_t* scratch;
    int scale;
    int u0, u1; // screen columns relative to column 46
    int prio, mode;
    bool mosaic;
    int mosaic_size;
    const int32_t* alpha;
};

inline int pf_source_row(const pf_line_t& q, int r, int scale, int flip) {
    int sy = ((q.y + (q.ystep * r) / scale) >> 8) + q.yoffset;
    return flip ? (~sy & 0x1FF) : (sy & 0x1FF);
}

void decode_pf_tile(const vexav_view_t* v, const uint8_t* entry, int py, int paladd, vexav_tile_row_t* t) {
    uint16_t a = vexav_be16(entry);
    int tile = vexav_be16(entry + 2) & 0x7FFF;
    t->alpha_sel = (a >> 9) & 1;
    if (tile >= VEXAV_REGION_TILES) {
        // Beyond the graphics region: shown as transparent rather than read from outside it.
        std::fill(t->c, t->c + 16, -1);
        return;
    }
    int colour = a & 0x1FF;
    if (a & 0x8000) py = 15 - py;
    int mask = 0x0F | ((a >> 10) & ~colour & 3) << 4;
    const uint8_t* g4 = v->pf_gfx4 + 8 * (16 * tile + py);
    const uint8_t* g2 = v->pf_gfx2 + 64 * tile + 4 * py;
    int base = 16 * colour + paladd;
    for (int sx = 0; sx < 16; ++sx) {
        int px = (a & 0x4000) ? 15 - sx : sx;
        int low = (g4[px >> 1] >> (4 * (px & 1))) & 15;
        int b0 = g2[2 * (px >> 3)], b1 = g2[2 * (px >> 3) + 1];
        int pixel = (low | ((b0 >> (px & 7)) & 1) << 4 | ((b1 >> (px & 7)) & 1) << 5) & mask;
        t->c[sx] = pixel ? base + pixel : -1;
    }
}

// The layer samplers are templates on the scale and the blend mode so that the per-pixel
// divisions by the scale and the mode tests of the mix fold into constants.
template <int M> inline void mix_m(mix_pixel_t& e, int32_t c, int p, int32_t f_hi, int32_t f_lo) {
    mix(e, c, p, M, f_hi, f_lo);
}

template <int S, int M>
void draw_playfield(const frame_ctx_t* ctx, const line_state_t* s, int p, int r, const visit_t& vt) {
    const pf_line_t& q = s->pf[p];
    const int sy = pf_source_row(q, r, S, ctx->flip);
    if (!ctx->pf_row_used[p][sy >> 4]) return;
    const uint8_t* map_row = ctx->view->pf + PF_MAP_BYTES * p + PF_MAP_ROW_BYTES * (sy >> 4);
    const int py = sy & 15;
    const int32_t base = q.x + q.rowscroll + 10 * q.xzoom - 2560;
    const int32_t xz = q.xzoom;
    const int flip_xor = ctx->flip ? -1 : 0;
    const int prio = vt.prio;
    vexav_pf_cache_t& cache = vt.scratch->pf[p];
    if (cache.sy != sy || cache.paladd != q.paladd) {
        cache.sy = sy;
        cache.paladd = q.paladd;
        cache.valid = 0;
    }
    const vexav_tile_row_t* tr = cache.tile;
    mix_pixel_t* row = vt.row;
    auto sample = [&](int32_t acc) -> int32_t {
        int sx = (((acc >> 8) + VEXAV_FIRST_COL) ^ flip_xor) & 0x3FF;
        int tx = sx >> 4;
        tr = &cache.tile[tx];
        if (!(cache.valid >> tx & 1)) {
            decode_pf_tile(ctx->view, map_row + 4 * tx, py, q.paladd, &cache.tile[tx]);
            cache.valid |= 1ull << tx;
        }
        return tr->c[sx & 15];
    };
    if (vt.mosaic) {
        for (int u = vt.u0; u < vt.u1; ++u) {
            // The mosaic column is a multiple of the scale, so the product divides exactly.
            int32_t c = sample(base + xz * mosaic_col(u, vt.mosaic_size));
            if (c < 0) continue;
            const int32_t* al = vt.alpha + tr->alpha_sel;
            mix_pixel_t* e = row + S * u;
            for (int j = 0; j < S; ++j)
                if (e[j].top_mode != M) mix_m<M>(e[j], c, prio, al[2], al[0]);
        }
        return;
    }
    const int x1 = S * vt.u1;
    if (S == 1) {
        for (int x = vt.u0; x < x1; ++x) {
            mix_pixel_t& e = row[x];
            if (e.top_mode == M) continue;
            int32_t c = sample(base + xz * x);
            if (c < 0) continue;
            const int32_t* al = vt.alpha + tr->alpha_sel;
            mix_m<M>(e, c, prio, al[2], al[0]);
        }
        return;
    }
    // Above scale 1 a source pixel covers several output columns: sample it once per run.
    // The run ends at the first x with base + (xzoom x) / S >= the next source pixel's start,
    // i.e. xzoom x >= (start - base) S (x >= 0, so the division is a floor).
    for (int x = S * vt.u0; x < x1;) {
        const int32_t acc = base + (xz * x) / S;
        const int32_t next = ((acc >> 8) + 1) * 256 - base;
        const int xe = std::min(x1, (next * S + xz - 1) / xz);
        const int32_t c = sample(acc);
        if (c >= 0) {
            const int32_t* al = vt.alpha + tr->alpha_sel;
            const int32_t f_hi = al[2], f_lo = al[0];
            for (; x < xe; ++x)
                if (row[x].top_mode != M) mix_m<M>(row[x], c, prio, f_hi, f_lo);
        }
        x = xe;
    }
}

template <int S, int M>
void draw_sprite_group(const line_state_t* s, int g, const uint16_t* fb_row, const vexav_sprite_extent_t& ext,
                       const visit_t& vt) {
    if (ext.first[g] >= ext.end[g]) return;
    const int32_t* al = vt.alpha + s->layer[4 + g].alpha_sel;
    const int32_t f_hi = al[2], f_lo = al[0];
    const int prio = vt.prio;
    mix_pixel_t* row = vt.row;
    if (vt.mosaic) {
        for (int u = vt.u0; u < vt.u1; ++u) {
            int x = S * mosaic_col(u, vt.mosaic_size);
            if (x < 0) continue;
            uint16_t v = fb_row[x];
            if (!v || ((v >> 10) & 3) != g) continue;
            mix_pixel_t* e = row + S * u;
            for (int j = 0; j < S; ++j)
                if (e[j].top_mode != M) mix_m<M>(e[j], v, prio, f_hi, f_lo);
        }
        return;
    }
    // Most cells are empty or of another group: test the framebuffer before the row entry.
    const int x1 = std::min(S * vt.u1, static_cast<int>(ext.end[g]));
    for (int x = std::max(S * vt.u0, static_cast<int>(ext.first[g])); x < x1; ++x) {
        uint16_t v = fb_row[x];
        if (!v || ((v >> 10) & 3) != g) continue;
        mix_pixel_t& e = row[x];
        if (e.top_mode != M) mix_m<M>(e, v, prio, f_hi, f_lo);
    }
}

template <int S, int M>
void draw_pivot(const frame_ctx_t* ctx, const line_state_t* s, int line_no, int r, const visit_t& vt) {
    const vexav_view_t* v = ctx->view;
    const int ymask = s->pivot_source ? 0xFF : 0x1FF;
    int sy = (line_no + ctx->pivot_y) & ymask;
    if (ctx->flip) sy ^= ymask;
    const int row = sy >> 3;
    const int32_t* al = vt.alpha + s->layer[VEXAV_PIVOT_LAYER].alpha_sel;
    const int32_t f_hi = al[2], f_lo = al[0];
    const int prio = vt.prio;
    if (!s->pivot_source && !ctx->text_row_used[row]) return;
    // From pivot RAM the cells run down the columns and the attribute row follows the row base.
    const int attr_row = s->pivot_source ? row + ((((ctx->pivot_row_base + 8 * row) >> 3)) & 32) : row;
    const uint8_t* text_row = v->text + 2 * TEXT_COLS * attr_row;
    const uint8_t* data = s->pivot_source ? v->pivot : v->chr;
    const int flip_xor = ctx->flip ? -1 : 0;
    int32_t* cached = vt.scratch->pivot_c;
    if (r > 0) {
        // The pivot layer samples by line, not by output row: reuse the first row's samples.
        for (int u = vt.u0; u < vt.u1; ++u) {
            const int32_t c = cached[u];
            if (c < 0) continue;
            mix_pixel_t* e = vt.row + S * u;
            for (int j = 0; j < S; ++j)
                if (e[j].top_mode != M) mix_m<M>(e[j], c, prio, f_hi, f_lo);
        }
        return;
    }
    for (int u = vt.u0; u < vt.u1; ++u) {
        cached[u] = -1;
        int uu = vt.mosaic ? mosaic_col(u, vt.mosaic_size) : u;
        int sx = ((uu + ctx->pivot_x + VEXAV_FIRST_COL) ^ flip_xor) & 0x1FF;
        int col = sx >> 3;
        uint16_t attr = vexav_be16(text_row + 2 * col);
        int cell = s->pivot_source ? col * 32 + row : (attr & 0xFF);
        int px = sx & 7, py = sy & 7;
        if (attr & 0x100) px = 7 - px;
        if (attr & 0x8000) py = 7 - py;
        int byte = data[4 * (8 * cell + py) + 3 - (px >> 1)];
        int pixel = (byte >> (4 * (px & 1))) & 15;
        if (!pixel) continue;
        int32_t c = 16 * ((attr >> 9) & 0x3F) + pixel;
        cached[u] = c;
        mix_pixel_t* e = vt.row + S * u;
        for (int j = 0; j < S; ++j)
            if (e[j].top_mode != M) mix_m<M>(e[j], c, prio, f_hi, f_lo);
    }
}

template <int S, int M>
void draw_layer(const frame_ctx_t* ctx, const line_state_t* s, int layer, int line_no, int r,
                const uint16_t* fb_row, const visit_t& vt) {
    if (layer < VEXAV_PLAYFIELDS)
        draw_playfield<S, M>(ctx, s, layer, r, vt);
    else if (layer < VEXAV_PIVOT_LAYER)
        draw_sprite_group<S, M>(s, layer - 4, fb_row,
                                ctx->sprite_extent[(line_no - VEXAV_FIRST_LINE) * S + r], vt);
    else
        draw_pivot<S, M>(ctx, s, line_no, r, vt);
}

template <int S>
void draw_layer_s(const frame_ctx_t* ctx, const line_state_t* s, int layer, int line_no, int r,
                  const uint16_t* fb_row, const visit_t& vt) {
    switch (vt.mode) {
        case 0: draw_layer<S, 0>(ctx, s, layer, line_no, r, fb_row, vt); break;
        case 1: draw_layer<S, 1>(ctx, s, layer, line_no, r, fb_row, vt); break;
        case 2: draw_layer<S, 2>(ctx, s, layer, line_no, r, fb_row, vt); break;
        default: draw_layer<S, 3>(ctx, s, layer, line_no, r, fb_row, vt); break;
    }
}

using draw_fn = void (*)(const frame_ctx_t*, const line_state_t*, int, int, int, const uint16_t*,
                         const visit_t&);
constexpr draw_fn draw_by_scale[VEXAV_MAX_SCALE + 1] = {nullptr,         draw_layer_s<1>, draw_layer_s<2>,
                                                        draw_layer_s<3>, draw_layer_s<4>, draw_layer_s<5>,
                                                        draw_layer_s<6>, draw_layer_s<7>, draw_layer_s<8>};

} // namespace

void vexav_palette_lanes(const uint8_t* pal, uint64_t* lanes) {
    for (int c = 0; c < VEXAV_PALETTE_ENTRIES; ++c) {
        const uint8_t* e = pal + 4 * c;
        lanes[c] = static_cast<uint64_t>(e[1]) << 32 | static_cast<uint64_t>(e[2]) << 16 | e[3];
    }
}

namespace {

constexpr uint64_t LANE_MASK = 0x1FFF1FFF1FFFull;
constexpr uint64_t LANE_OVER = 0x000100010001ull;

inline uint32_t pack_lanes(uint64_t v) {
    return static_cast<uint32_t>((v >> 32 & 0xFF) << 24 | (v >> 16 & 0xFF) << 16 | (v & 0xFF) << 8 | 0xFF);
}

// Each channel = min(255, (top x top_factor + under x under_factor) >> 3).
void output_row(const mix_pixel_t* row, int width, const uint64_t* lanes, uint32_t* o) {
    for (int x = 0; x < width; ++x) {
        const mix_pixel_t& e = row[x];
        uint64_t sum = lanes[e.top_colour] * e.top_factor + lanes[e.under_colour] * e.under_factor;
        sum = (sum >> 3) & LANE_MASK;
        // Channels reach at most 510: bit 8 of a lane marks one to saturate.
        sum |= ((sum >> 8) & LANE_OVER) * 0xFF;
        o[x] = pack_lanes(sum);
    }
}

// Output row r of a line shows the same as row r - 1 when every listed playfield samples the
// same map row and the sprite framebuffer rows match; that is common at scales above 1.
bool same_as_previous_row(const frame_ctx_t* ctx, const line_state_t* s, const listed_t* list, int count,
                          int r, const uint16_t* fb_row) {
    bool sprites = false;
    for (int i = 0; i < count; ++i) {
        int layer = list[i].layer;
        if (layer < VEXAV_PLAYFIELDS) {
            const pf_line_t& q = s->pf[layer];
            if (pf_source_row(q, r, ctx->scale, ctx->flip) != pf_source_row(q, r - 1, ctx->scale, ctx->flip))
                return false;
        } else if (layer < VEXAV_PIVOT_LAYER) {
            sprites = true;
        }
    }
    return !sprites || std::equal(fb_row, fb_row + ctx->width, fb_row - ctx->width);
}

} // namespace

void vexav_scratch_reset(vexav_band_scratch_t* scratch) {
    for (vexav_pf_cache_t& c : scratch->pf) c.valid = 0;
}

void vexav_composite_line(const frame_ctx_t* ctx, const line_state_t* s, int line_no,
                          vexav_band_scratch_t* scratch, uint32_t* out) {
    mix_pixel_t* row = scratch->row;
    listed_t list[VEXAV_LAYERS];
    const int count = build_layer_list(s, list);
    const int sc = ctx->scale;
    const int width = ctx->width;
    const int first_row = (line_no - VEXAV_FIRST_LINE) * sc;
    const draw_fn draw = draw_by_scale[sc];
    for (int r = 0; r < sc; ++r) {
        const int out_row = first_row + r;
        const uint16_t* fb_row = ctx->sprite_fb + static_cast<size_t>(out_row) * width;
        uint32_t* o = out + static_cast<size_t>(out_row) * width;
        if (r > 0 && same_as_previous_row(ctx, s, list, count, r, fb_row)) {
            std::copy(o - width, o, o);
            continue;
        }
        const mix_pixel_t blank = {
            0, static_cast<uint16_t>(s->bg_colour & (VEXAV_PALETTE_ENTRIES - 1)), 0, 8, 0, 0, NO_MODE, 0};
        std::fill(row, row + width, blank);
        for (int li = 0; li < count; ++li) {
            const listed_t& l = list[li];
            const layer_ctl_t& lc = s->layer[l.layer];
            for (int k = 0; k < l.span_count; ++k) {
                int lo = std::max(l.span[k].lo, VEXAV_FIRST_COL), hi = std::min(l.span[k].hi, VEXAV_END_COL);
                if (lo >= hi) continue;
                visit_t vt = {row,
                              scratch,
                              sc,
                              lo - VEXAV_FIRST_COL,
                              hi - VEXAV_FIRST_COL,
                              l.prio,
                              l.mode,
                              lc.mosaic != 0,
                              s->mosaic_size,
                              s->alpha};
                draw(ctx, s, l.layer, line_no, r, fb_row, vt);
            }
        }
        output_row(row, width, ctx->lanes, o);
    }
}
