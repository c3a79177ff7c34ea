// Tile blocks: each list entry draws a block of tile patterns into pivot RAM with one attribute
// word in the text cells it covers.
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/zq.h"

namespace {
// Entries of a tile-block list; a longer list has lost its terminator.
constexpr int MAX_ENTRIES = 256;
} // namespace

int32_t Zq_00636A(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    constexpr uint16_t kept = ZQ_DN(0, 7) | ZQ_AN(0, 6);
    zq_save(fm, r, kept);
    uint32_t entry = a.l(4);
    for (int n = 0; get(fm, entry, TILE_ENTRY_BLOCK) != 0; n++, entry += TILE_ENTRY_SIZE) {
        if (n == MAX_ENTRIES) return -1;
        const uint32_t block = get(fm, entry, TILE_ENTRY_BLOCK);
        const uint32_t attribute = get(fm, entry, TILE_ENTRY_ATTRIBUTE);
        const uint32_t column = get(fm, entry, TILE_ENTRY_COLUMN);
        const uint32_t row = get(fm, entry, TILE_ENTRY_ROW);
        wr16(fm, GM_TILE_BLOCK_COLUMN, column);
        const uint32_t width = rd8(fm, block), height = rd8(fm, block + 1);
        uint32_t tile_at = block + 2;
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < width; x++, tile_at += 2) {
                // The column is counted as a byte; the cell addressing wraps it further.
                const uint32_t cx = (column + x) & 0xFF, cy = row + y;
                const uint32_t pattern = GM_ROM_TILE_PATTERNS + GM_PIVOT_CELL_SIZE * rd16(fm, tile_at);
                const uint32_t cell = gm_pivot_cell(cx, cy);
                for (uint32_t i = 0; i < GM_PIVOT_CELL_SIZE; i++) wr8(fm, cell + i, rd8(fm, pattern + i));
                wr16(fm, gm_text_cell(cx, cy), attribute);
            }
        }
    }
    zq_restore(fm, r, kept);
    zq_rts(r);
    return 0;
}
