// The name entry's input step of one player, and the drawing of an entry's eight name letters.
#include "recompiled/gm_hiscore.h"

// Not translated yet: it bails, so the interpreter runs the game's own code.
int32_t Zq_0B6284(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}

// Name letters of the record at A0 from the bytes at A2 in colour index D1.w. A letter under the
// cursor is drawn at its own code in the cursor colour with the cell's word +6 set to 0xFFFF.
int32_t Zq_0B67D0_draw(native_mem_t* fm, native_regs_t* r) {
    r->a[3] = GM_HISCORE_LETTER_SPRITES;
    const uint32_t colour = rd16(fm, hiscore_index(GM_HISCORE_NAME_COLOURS, r->d[1], 2));
    zq_set_low16(&r->d[2], colour);
    for (uint32_t i = 0; i < 8; i++) {
        const uint32_t cell = r->a[0] + GM_HISCORE_CELL_NAME + DISPLAY_CELL_SIZE * i;
        wr16(fm, cell + 6, 6);
        const uint32_t x = rd8(fm, r->a[2] + i);
        if (x > GM_HISCORE_LAST_PLAIN_LETTER) {
            wr8(fm, cell + CELL_ATTRIBUTE, GM_HISCORE_CURSOR_COLOUR);
            wr16(fm, cell + 6, 0xFFFF);
        } else {
            wr8(fm, cell + CELL_ATTRIBUTE, colour & 0xFF);
        }
        r->d[5] = rd32(fm, GM_HISCORE_LETTER_SPRITES + 4 * x);
        wr32(fm, cell, r->d[5]);
    }
    // Three further cells of the record take the name colour too.
    for (uint32_t off = 251; off <= 271; off += DISPLAY_CELL_SIZE) wr8(fm, r->a[0] + off, colour & 0xFF);
    zq_set_low16(&r->d[0], 0xFFFF);
    r->a[1] = r->a[0] + 272;
    r->a[2] += 8;
    zq_rts(r);
    return 0;
}
