// Draws columns of a bordered stage map into text and pivot RAM (stack: column count n, 0 for all
// 40; screen column x; first map column c; the map). Map row j lands on screen row j + 2.
#include "recompiled/boot_startup/gm_startup.h"

int32_t Zq_001DFC(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint16_t kept = ZQ_DN(0, 7) | ZQ_AN(0, 4) | ZQ_A6;
    zq_save(fm, r, kept);
    uint32_t n = a.w(4);
    if (n == 0) n = GS_BORDERED_COLUMNS;
    const uint32_t x = a.w(6), first = a.w(8), map = a.l(10);
    for (uint32_t d = 0; d < n; d++) {
        const uint32_t i = first + d;
        const uint32_t text = GM_TEXT_RAM + 0x100 + 2 * (x & 0x3F) + 2 * d;
        const uint32_t pivot = GM_PIVOT_RAM + 0x40 + GS_PIVOT_COLUMN * (x & 0x3F) + GS_PIVOT_COLUMN * d;
        for (uint32_t j = 0; j < GS_MAP_ROWS; j++)
            if (!gs_draw_cell(fm, rd8(fm, map + GS_BORDERED_COLUMNS * j + i), i, j,
                              text + GS_TEXT_CELL_ROW * j, pivot + GS_PIVOT_CELL * j))
                return -1;
    }
    zq_restore(fm, r, kept);
    zq_rts(r);
    return 0;
}
