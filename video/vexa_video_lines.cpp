// Line RAM: the per-line settings the game writes, latched from line to line, and their replay.
#include "video/vexa_video_internal.h"

#include <cstring>

namespace {

// Eight enable tables of one word per line; table e controls the data block at 0x4000 + 0x1000 e,
// which holds four tables (n = 0..3) and an alternative set of four 0x800 further on.
constexpr uint32_t LINE_ENABLE_STRIDE = 0x200;
constexpr uint32_t LINE_DATA_BASE = 0x4000;
constexpr uint32_t LINE_DATA_BLOCK = 0x1000;
constexpr uint32_t LINE_DATA_TABLE = 0x200;
constexpr uint32_t LINE_DATA_ALT = 0x800;
constexpr int LINE_ENABLE_TABLES = 8;
constexpr int LINE_INDEX_MAX = 255;

// Which playfield's vertical step the zoom table n sets.
constexpr int ystep_target[4] = {0, 3, 2, 1};

// Replaces only bit 8 of each edge, so the low bytes latched by table 1 survive; either half of a
// 9-bit edge can change on its own.
inline void set_clip_high(line_state_t* s, int plane, uint16_t w, int bit) {
    s->clip[plane].left = (s->clip[plane].left & 0xFF) | ((w >> bit) & 1) << 8;
    s->clip[plane].right = (s->clip[plane].right & 0xFF) | ((w >> (bit + 1)) & 1) << 8;
}

// Overwrites just the fields this word carries. Everything else in s keeps the value from an
// earlier line, which is how settings persist down the picture.
void apply_word(line_state_t* s, int e, int n, uint16_t w) {
    switch (e) {
        case 0: // 0x4000, 0x4200 carry nothing the picture uses
            if (n >= 2) {
                s->pf[n].yoffset = w & 0x1FF;
                // Word 2 serves clip planes 0 and 1, word 3 planes 2 and 3, with edge bits in 12
                // to 15.
                int plane = (n - 2) * 2;
                set_clip_high(s, plane, w, 12);
                set_clip_high(s, plane + 1, w, 14);
            }
            break;
        case 1:
            s->clip[n].left = (s->clip[n].left & 0x100) | (w & 0xFF);
            s->clip[n].right = (s->clip[n].right & 0x100) | (w >> 8);
            break;
        case 2:
            if (n == 0) {
                s->pivot_source = ((w >> 13) | (w >> 15)) & 1;
                // Picks the level pair the compositor uses: alpha[sel] and alpha[sel + 2].
                s->layer[VEXAV_PIVOT_LAYER].alpha_sel = (w >> 9) & 1;
                for (int k = 0; k < VEXAV_SPRITE_GROUPS; ++k) {
                    layer_ctl_t& l = s->layer[4 + k];
                    l.ctl = static_cast<uint16_t>((l.ctl & 0x3FFF) | ((w >> (2 * k)) & 3) << 14);
                }
            } else if (n == 1) {
                for (int k = 0; k < 4; ++k) {
                    // Levels run backwards and are capped at 8, full weight since the mix divides
                    // by 8: nibble 15 gives 0, 11 gives 4, and 7 or less gives 8.
                    int a = 15 - ((w >> (4 * k)) & 15);
                    s->alpha[k] = a > 8 ? 8 : a;
                }
            } else if (n == 2) {
                for (int k = 0; k < VEXAV_PLAYFIELDS; ++k) s->layer[k].mosaic = (w >> k) & 1;
                for (int k = 0; k < VEXAV_SPRITE_GROUPS; ++k) s->layer[4 + k].mosaic = (w >> 8) & 1;
                s->layer[VEXAV_PIVOT_LAYER].mosaic = (w >> 9) & 1;
                // Ranges from 1 to 16, never 0, because the compositor takes a remainder by it.
                s->mosaic_size = 16 - ((w >> 4) & 15);
            } else {
                s->bg_colour = w;
            }
            break;
        case 3:
            if (n == 1) {
                s->layer[VEXAV_PIVOT_LAYER].ctl = w;
            } else if (n == 2) {
                for (int k = 0; k < VEXAV_SPRITE_GROUPS; ++k) {
                    layer_ctl_t& l = s->layer[4 + k];
                    // Keeps the blend mode (bits 14-15) and priority (bits 0-3), which other words
                    // set; all groups share the middle ten bits.
                    l.ctl = static_cast<uint16_t>((l.ctl & 0xC00F) | (w & 0x3FF) << 4);
                    l.alpha_sel = (w >> (12 + k)) & 1;
                }
            } else if (n == 3) {
                for (int k = 0; k < VEXAV_SPRITE_GROUPS; ++k) {
                    layer_ctl_t& l = s->layer[4 + k];
                    l.ctl = static_cast<uint16_t>((l.ctl & 0xFFF0) | ((w >> (4 * k)) & 15));
                }
            }
            break;
        case 4:
            // Stays within 1 to 0x100, so the compositor can divide by it.
            s->pf[n].xzoom = 0x100 - (w >> 8);
            s->pf[ystep_target[n]].ystep = (w & 0xFF) * 2;
            break;
        case 5: s->pf[n].paladd = w << 4; break;
        // Adds the whole pixels but subtracts the fraction: w = 0x41 gives 0x104, then 0x1FB, then
        // 0xFC, which is 256 - 4.
        case 6: s->pf[n].rowscroll = ((w << 2) ^ 0xFF) - 0xFF; break;
        case 7: s->layer[n].ctl = w; break;
    }
}

} // namespace

void vexav_line_init(const uint32_t* vctrl, line_state_t* s) {
    // Zeroed controls leave every layer unlisted until line RAM enables it.
    std::memset(s, 0, sizeof *s);
    // Horizontal scroll addends line the four playfields up with each other.
    static const int x_addend[VEXAV_PLAYFIELDS] = {0xA00, 0x900, 0x800, 0x700};
    for (int p = 0; p < VEXAV_PLAYFIELDS; ++p) {
        int shift = (p & 1) ? 0 : 16;
        uint16_t xw = static_cast<uint16_t>(vctrl[p >> 1] >> shift);
        uint16_t yw = static_cast<uint16_t>(vctrl[2 + (p >> 1)] >> shift);
        int32_t xs = static_cast<int16_t>(static_cast<uint16_t>(xw + x_addend[p]));
        // XOR inverts the six fraction bits. An addend step of 0x100 becomes 0x400, four pixels
        // between neighbouring playfields.
        s->pf[p].x = ((xs * 4) ^ 0xFC) - 0x2E00;
        s->pf[p].y = static_cast<int16_t>(static_cast<uint16_t>(yw + 0x80)) * 2;
        s->pf[p].xzoom = 0x80;
    }
    s->mosaic_size = 16;
}

// Call in display order with the same s, as disabled tables leave earlier values standing. line_no
// must be 0 to 255 to stay inside a table.
void vexav_line_apply(const uint8_t* line, int flip, int line_no, line_state_t* s) {
    uint32_t off = 2u * static_cast<uint32_t>(flip ? LINE_INDEX_MAX - line_no : line_no);
    for (int e = 0; e < LINE_ENABLE_TABLES; ++e) {
        uint16_t en = vexav_be16(line + LINE_ENABLE_STRIDE * e + off);
        if (!(en & 0xFF)) continue;
        uint32_t block = LINE_DATA_BASE + LINE_DATA_BLOCK * e;
        for (int n = 0; n < 4; ++n) {
            if (!(en & (0x11 << n))) continue;
            uint32_t at = block + LINE_DATA_TABLE * n + ((en & (0x10 << n)) ? LINE_DATA_ALT : 0) + off;
            apply_word(s, e, n, vexav_be16(line + at));
        }
    }
}
