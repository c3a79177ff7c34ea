// A test-only upscaler written straight from the per-corner rule and cell tables, one corner at a
// time with nothing shared between the corners, to check the production code's rotations.
#pragma once

#include "upscale/hd_upscale_internal.h"

#include <cstdint>
#include <vector>

namespace upscale_ref {

// Parts of 256 that px contributes to a cell: 64 is a quarter, 224 seven eighths, and 256 replaces
// the cell outright.
enum Share { Q = 64, HALF = 128, TQ = 192, SE = 224, P = 256 };
// The order is shared by the second index of kRules, the dec array in upscale and the first index
// of seen, so these have to change together.
enum Corner { BR, BL, TR, TL };

// Column comes before row, both counted from the tile's top-left cell.
struct CellRule {
    int col, row, share;
};
// Only the first count entries are rules. The rest are zero-filled and would read as cell (0, 0),
// so loops must stop at count.
struct Rule {
    int count;
    CellRule cells[6];
};

// kRules[scale - 2][corner][type - 1], the cells and shares of px as tabled per corner.
inline const Rule kRules[3][4][3] = {
    {
        {{1, {{1, 1, HALF}}}, {2, {{1, 1, TQ}, {0, 1, Q}}}, {2, {{1, 1, TQ}, {1, 0, Q}}}},
        {{1, {{0, 1, HALF}}}, {2, {{0, 1, TQ}, {0, 0, Q}}}, {2, {{0, 1, TQ}, {1, 1, Q}}}},
        {{1, {{1, 0, HALF}}}, {2, {{1, 0, TQ}, {1, 1, Q}}}, {2, {{1, 0, TQ}, {0, 0, Q}}}},
        {{1, {{0, 0, HALF}}}, {2, {{0, 0, TQ}, {1, 0, Q}}}, {2, {{0, 0, TQ}, {0, 1, Q}}}},
    },
    {
        {{3, {{2, 2, SE}, {1, 2, Q}, {2, 1, Q}}},
         {4, {{2, 2, P}, {1, 2, TQ}, {0, 2, Q}, {2, 1, Q}}},
         {4, {{2, 2, P}, {2, 1, TQ}, {2, 0, Q}, {1, 2, Q}}}},
        {{3, {{0, 2, SE}, {0, 1, Q}, {1, 2, Q}}},
         {4, {{0, 2, P}, {0, 1, TQ}, {0, 0, Q}, {1, 2, Q}}},
         {4, {{0, 2, P}, {1, 2, TQ}, {2, 2, Q}, {0, 1, Q}}}},
        {{3, {{2, 0, SE}, {2, 1, Q}, {1, 0, Q}}},
         {4, {{2, 0, P}, {2, 1, TQ}, {2, 2, Q}, {1, 0, Q}}},
         {4, {{2, 0, P}, {1, 0, TQ}, {0, 0, Q}, {2, 1, Q}}}},
        {{3, {{0, 0, SE}, {1, 0, Q}, {0, 1, Q}}},
         {4, {{0, 0, P}, {1, 0, TQ}, {2, 0, Q}, {0, 1, Q}}},
         {4, {{0, 0, P}, {0, 1, TQ}, {0, 2, Q}, {1, 0, Q}}}},
    },
    {
        {{4, {{3, 3, P}, {2, 3, TQ}, {3, 2, TQ}, {2, 2, Q}}},
         {6, {{3, 3, P}, {2, 3, P}, {1, 3, TQ}, {0, 3, Q}, {3, 2, TQ}, {2, 2, Q}}},
         {6, {{3, 3, P}, {3, 2, P}, {3, 1, TQ}, {3, 0, Q}, {2, 3, TQ}, {2, 2, Q}}}},
        {{4, {{0, 3, P}, {0, 2, TQ}, {1, 3, TQ}, {1, 2, Q}}},
         {6, {{0, 3, P}, {0, 2, P}, {0, 1, TQ}, {0, 0, Q}, {1, 3, TQ}, {1, 2, Q}}},
         {6, {{0, 3, P}, {1, 3, P}, {2, 3, TQ}, {3, 3, Q}, {0, 2, TQ}, {1, 2, Q}}}},
        {{4, {{3, 0, P}, {3, 1, TQ}, {2, 0, TQ}, {2, 1, Q}}},
         {6, {{3, 0, P}, {3, 1, P}, {3, 2, TQ}, {3, 3, Q}, {2, 0, TQ}, {2, 1, Q}}},
         {6, {{3, 0, P}, {2, 0, P}, {1, 0, TQ}, {0, 0, Q}, {3, 1, TQ}, {2, 1, Q}}}},
        {{4, {{0, 0, P}, {1, 0, TQ}, {0, 1, TQ}, {1, 1, Q}}},
         {6, {{0, 0, P}, {1, 0, P}, {2, 0, TQ}, {3, 0, Q}, {0, 1, TQ}, {1, 1, Q}}},
         {6, {{0, 0, P}, {0, 1, P}, {0, 2, TQ}, {0, 3, Q}, {1, 0, TQ}, {1, 1, Q}}}},
    },
};

// Type 0 means no blend and leaves px unused. Types 1 to 3 select the entry type - 1 in kRules.
struct Decision {
    int type;
    uint32_t px;
};

inline uint32_t d(uint32_t a, uint32_t b) {
    return color_dist(a, b);
}

// Called only once a corner is known to fire, so it does not return 0. When both directions hold,
// or neither does, the result is the plain corner blend, type 1.
inline int finish(bool at_once, bool two, bool three) {
    if (at_once) return 1;
    if (two && !three) return 2;
    if (three && !two) return 3;
    return 1;
}

// The 21 pixels around E, named as on the neighbourhood chart.
struct Hood {
    // Listed row by row from two above E to two below, the four far corners of the 5 x 5 square
    // left out. upscale fills the fields by position, so this order must match its at() calls.
    uint32_t A1, B1, C1, A0, A, B, C, C4, D0, D, E, F, F4, G0, G, H, I, I4, G5, H5, I5;
};

// The sum e compares pixels along the diagonal through H and F, i along the one through E and I,
// each with a total weight of 8. A smaller e means an edge runs from H to F and cuts this corner
// off. The other three functions are this one turned around E.
inline Decision bottom_right(const Hood& n) {
    const uint32_t A = n.A, B = n.B, C = n.C, D = n.D, E = n.E, F = n.F, G = n.G, H = n.H, I = n.I;
    (void)A;
    // Compares whole pixels, alpha included, whereas d ignores alpha; two pixels can therefore be
    // unequal and still at distance 0.
    if (E == F || E == H) return {0, 0};
    const uint32_t e = d(E, C) + d(E, G) + d(I, n.F4) + d(I, n.H5) + 4 * d(H, F);
    const uint32_t i = d(H, D) + d(H, n.I5) + d(F, n.I4) + d(F, B) + 4 * d(E, I);
    if (!(e < i)) return {0, 0};
    // On a tie the blend goes to F; the turned versions choose H, B and D in that place.
    const uint32_t px = d(E, H) < d(E, F) ? H : F;
    return {finish(E == C || E == G, 2 * d(F, G) <= d(H, C) && D != G, d(F, G) >= 2 * d(H, C) && B != C), px};
}

inline Decision bottom_left(const Hood& n) {
    const uint32_t A = n.A, B = n.B, D = n.D, E = n.E, F = n.F, G = n.G, H = n.H, I = n.I;
    if (E == H || E == D) return {0, 0};
    const uint32_t e = d(E, I) + d(E, A) + d(G, n.H5) + d(G, n.D0) + 4 * d(D, H);
    const uint32_t i = d(D, B) + d(D, n.G0) + d(H, n.G5) + d(H, F) + 4 * d(E, G);
    if (!(e < i)) return {0, 0};
    const uint32_t px = d(E, D) < d(E, H) ? D : H;
    return {finish(E == I || E == A, 2 * d(H, A) <= d(D, I) && B != A, d(H, A) >= 2 * d(D, I) && F != I), px};
}

inline Decision top_right(const Hood& n) {
    const uint32_t A = n.A, B = n.B, C = n.C, D = n.D, E = n.E, F = n.F, H = n.H, I = n.I;
    if (E == B || E == F) return {0, 0};
    const uint32_t e = d(E, A) + d(E, I) + d(C, n.B1) + d(C, n.F4) + 4 * d(F, B);
    const uint32_t i = d(F, H) + d(F, n.C4) + d(B, n.C1) + d(B, D) + 4 * d(E, C);
    if (!(e < i)) return {0, 0};
    const uint32_t px = d(E, F) < d(E, B) ? F : B;
    return {finish(E == A || E == I, 2 * d(B, I) <= d(F, A) && H != I, d(B, I) >= 2 * d(F, A) && D != A), px};
}

inline Decision top_left(const Hood& n) {
    const uint32_t A = n.A, B = n.B, C = n.C, D = n.D, E = n.E, F = n.F, G = n.G, H = n.H;
    if (E == D || E == B) return {0, 0};
    const uint32_t e = d(E, G) + d(E, C) + d(A, n.D0) + d(A, n.B1) + 4 * d(B, D);
    const uint32_t i = d(B, F) + d(B, n.A1) + d(D, n.A0) + d(D, H) + 4 * d(E, A);
    if (!(e < i)) return {0, 0};
    const uint32_t px = d(E, B) < d(E, D) ? B : D;
    return {finish(E == G || E == C, 2 * d(D, C) <= d(B, G) && F != C, d(D, C) >= 2 * d(B, G) && H != G), px};
}

inline uint32_t channel(uint32_t p, int shift) {
    return (p >> shift) & 0xFF;
}

// Rounds down, so white over black at HALF gives 255 * 128 / 256 = 127. Partial shares produce an
// opaque cell, while a full share returns px with its own alpha until sharpen makes it opaque.
inline uint32_t blend(uint32_t cell, uint32_t px, int share) {
    if (share == P) return px;
    uint32_t out = 0xFF;
    for (int shift = 8; shift <= 24; shift += 8)
        out |= ((channel(cell, shift) * (256 - share) + channel(px, shift) * share) >> 8) << shift;
    return out;
}

// Moves each colour channel a sixteenth of its difference further away from e. Rounding towards
// minus infinity makes a difference of -1 a step of -1, while 15 gives 0.
inline uint32_t sharpen(uint32_t cell, uint32_t e) {
    uint32_t out = 0xFF;
    for (int shift = 8; shift <= 24; shift += 8) {
        const int c = static_cast<int>(channel(cell, shift));
        const int diff = c - static_cast<int>(channel(e, shift));
        // Floor of diff / 16, written without a shift on purpose.
        const int step = diff >= 0 ? diff / 16 : -((-diff + 15) / 16);
        int v = c + step;
        // A channel of 255 against 0 in e would reach 270, so the result has to be held to a byte.
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

// Upscales the whole frame; seen[corner][type] counts the corner decisions made.
inline std::vector<uint32_t> upscale(const std::vector<uint32_t>& src, int w, int h, int s,
                                     long (*seen)[4] = nullptr) {
    // There are no argument checks here: src must hold w * h pixels, and s must be 2 to 4 to index
    // kRules and fit the 16-cell tile.
    std::vector<uint32_t> out(static_cast<size_t>(w) * s * h * s);
    // Coordinates outside the frame take the nearest edge pixel, which lets the neighbourhood
    // reach two pixels past any side.
    auto at = [&](int x, int y) {
        x = x < 0 ? 0 : (x >= w ? w - 1 : x);
        y = y < 0 ? 0 : (y >= h ? h - 1 : y);
        return src[static_cast<size_t>(y) * w + x];
    };
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const Hood n{at(x - 1, y - 2), at(x, y - 2),     at(x + 1, y - 2), at(x - 2, y - 1),
                         at(x - 1, y - 1), at(x, y - 1),     at(x + 1, y - 1), at(x + 2, y - 1),
                         at(x - 2, y),     at(x - 1, y),     at(x, y),         at(x + 1, y),
                         at(x + 2, y),     at(x - 2, y + 1), at(x - 1, y + 1), at(x, y + 1),
                         at(x + 1, y + 1), at(x + 2, y + 1), at(x - 1, y + 2), at(x, y + 2),
                         at(x + 1, y + 2)};
            // The four decisions read only source pixels, so blending one corner cannot influence
            // whether another fires.
            const Decision dec[4] = {bottom_right(n), bottom_left(n), top_right(n), top_left(n)};
            uint32_t tile[16];
            for (int k = 0; k < s * s; k++) tile[k] = n.E;
            bool any = false;
            for (int corner = 0; corner < 4; corner++) {
                if (seen) seen[corner][dec[corner].type]++;
                if (dec[corner].type == 0) continue;
                any = true;
                const Rule& rule = kRules[s - 2][corner][dec[corner].type - 1];
                for (int c = 0; c < rule.count; c++) {
                    uint32_t& cell = tile[rule.cells[c].row * s + rule.cells[c].col];
                    // Corners can share a cell, and a later one blends into the earlier result
                    // with its own rounding, so the corner order is part of the expected output.
                    cell = blend(cell, dec[corner].px, rule.cells[c].share);
                }
            }
            // Runs once, after the last corner. A tile with no blend skips it and so keeps the
            // source alpha.
            if (any)
                for (int k = 0; k < s * s; k++) tile[k] = sharpen(tile[k], n.E);
            for (int row = 0; row < s; row++)
                for (int col = 0; col < s; col++)
                    out[(static_cast<size_t>(y) * s + row) * w * s + static_cast<size_t>(x) * s + col] =
                        tile[row * s + col];
        }
    return out;
}

} // namespace upscale_ref
