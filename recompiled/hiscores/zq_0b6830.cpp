// The area and stage sprites of a high-score entry; an entry without an area (a negative area
// word) shows area 0, stage 0 in the colour two places on.
#include "recompiled/hiscores/gm_hiscore.h"

// Expects the record in A0, the entry index in D6, the area in D3.w and the stage in D4.w. Each
// sprite pair is two longs, the second going one display cell further on.
int32_t Zq_0B6830(native_mem_t* fm, native_regs_t* r) {
    uint32_t s = 0;
    // Bit 15 is the sign of the area word. Both words are zeroed because they index the sprite
    // tables below.
    if ((r->d[3] & 0x8000) != 0) {
        zq_set_low16(&r->d[3], 0);
        zq_set_low16(&r->d[4], 0);
        s = 2;
    }
    const uint32_t variant = rd8(fm, hiscore_index(GM_HISCORE_VARIANT, r->d[6], 1));
    // The mask keeps the index within four colours: variant 3 without an area gives (3 + 2) & 3 =
    // 1.
    const uint32_t c = rd8(fm, GM_HISCORE_AREA_COLOURS + ((variant + s) & 3));
    zq_set_low16(&r->d[5], c);
    const uint32_t rec = r->a[0];
    const uint32_t area = hiscore_index(GM_HISCORE_AREA_SPRITES, r->d[3], 8);
    set(fm, rec, GM_HISCORE_CELL_AREA, rd32(fm, area));
    set(fm, field_addr(rec, GM_HISCORE_CELL_AREA), CELL_ATTRIBUTE, c);
    set(fm, rec + DISPLAY_CELL_SIZE, GM_HISCORE_CELL_AREA, rd32(fm, area + 4));
    set(fm, field_addr(rec, GM_HISCORE_CELL_AREA) + DISPLAY_CELL_SIZE, CELL_ATTRIBUTE, c);
    // Signed compare: areas above the limit use the stage row one further on, and D4 keeps the
    // raised value.
    if (static_cast<int16_t>(r->d[3] & 0xFFFF) > static_cast<int32_t>(GM_HISCORE_STAGE_BUMP_AREA))
        zq_set_low16(&r->d[4], r->d[4] + 1);
    const uint32_t stage = hiscore_index(GM_HISCORE_STAGE_SPRITES, r->d[4], 8);
    set(fm, rec, GM_HISCORE_CELL_STAGE, rd32(fm, stage));
    set(fm, field_addr(rec, GM_HISCORE_CELL_STAGE), CELL_ATTRIBUTE, c);
    r->d[0] = rd32(fm, stage + 4);
    set(fm, rec + DISPLAY_CELL_SIZE, GM_HISCORE_CELL_STAGE, r->d[0]);
    set(fm, field_addr(rec, GM_HISCORE_CELL_STAGE) + DISPLAY_CELL_SIZE, CELL_ATTRIBUTE, c);
    r->a[1] = rec + 32;
    zq_rts(r);
    return 0;
}
