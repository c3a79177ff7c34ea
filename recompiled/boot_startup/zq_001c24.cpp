// Draws rows of a bordered stage map into text and pivot RAM (stack: row count n, 0 for all 26;
// screen row y; first map row r; the map).
#include "recompiled/boot_startup/gm_startup.h"

int32_t Zq_001C24(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint16_t kept = ZQ_DN(0, 7) | ZQ_AN(0, 4) | ZQ_A6;
    zq_save(fm, r, kept);
    uint32_t n = a.w(4);
    if (n == 0) n = GS_MAP_ROWS;
    const uint32_t y = a.w(6), first = a.w(8), map = a.l(10);
    for (uint32_t d = 0; d < n; d++) {
        const uint32_t j = first + d;
        const uint32_t text = GM_TEXT_RAM + GS_TEXT_CELL_ROW * (y & 0x3F) + GS_TEXT_CELL_ROW * d;
        const uint32_t pivot = GM_PIVOT_RAM + GS_PIVOT_CELL * (y & 0x1F) + GS_PIVOT_CELL * d;
        for (uint32_t k = 0; k < GS_BORDERED_COLUMNS; k++)
            if (!gs_draw_cell(fm, rd8(fm, map + GS_BORDERED_COLUMNS * j + k), k, j, text + 2 * k,
                              pivot + GS_PIVOT_COLUMN * k))
                return -1;
    }
    zq_restore(fm, r, kept);
    zq_rts(r);
    return 0;
}
