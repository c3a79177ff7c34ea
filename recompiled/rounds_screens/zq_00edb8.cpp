// Stage title cells: the area name, the stage number in one or two digits, the stage's text line
// and the three item cells, the last two when the ROM switches them on.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t SPACE = 0x20;
// Where the game's code leaves A0 when the title has no text line.
constexpr uint32_t NO_LINE_A0 = 0x405040;
} // namespace

int32_t Zq_00EDB8(native_mem_t* fm, native_regs_t* r) {
    const uint32_t area = rd16(fm, GM_STAGE_AREA);
    const uint32_t name = rd16(fm, GM_ROUNDS_ROM_AREA_NAMES + 4 * area);
    set(fm, GM_ROUNDS_TITLE_CELLS, CELL_IMAGE, rd32(fm, GM_ROUNDS_ROM_NAME_IMAGES + 4 * name));
    const uint32_t n =
        (rd16(fm, GM_ROUNDS_ROM_AREA_NAMES + 4 * area + 2) + rd16(fm, GM_STAGE_NUMBER)) & 0xFFFF;
    if (n < 10) {
        wr32(fm, GM_ROUNDS_TITLE_TENS, rd32(fm, GM_ROUNDS_ROM_DIGIT_IMAGES + 4 * n));
        wr32(fm, GM_ROUNDS_TITLE_UNITS, GM_BLANK_DIGIT_IMAGE);
        zq_set_low16(&r->d[0], n);
    } else {
        const uint32_t tens = n / 10, units = n % 10;
        wr32(fm, GM_ROUNDS_TITLE_TENS, rd32(fm, GM_ROUNDS_ROM_DIGIT_IMAGES + 4 * tens));
        wr32(fm, GM_ROUNDS_TITLE_UNITS, rd32(fm, GM_ROUNDS_ROM_DIGIT_IMAGES + 4 * units));
        r->d[0] = tens << 16 | units;
    }
    if (rd16(fm, GM_ROUNDS_ROM_LINE_SWITCH) != 0) {
        const uint32_t t = get(fm, rd32(fm, GM_ROUND_DATA_PTR), GM_ROUNDS_RECORD_TITLE);
        uint32_t text = GM_ROUNDS_ROM_TITLE_TEXTS + 32 * t, cell = GM_ROUNDS_TITLE_LINE;
        for (uint32_t j = 0; j < GM_ROUNDS_TITLE_LINE_CELLS; j++, text++, cell += DISPLAY_CELL_SIZE) {
            const uint32_t code = rd8(fm, text);
            r->d[1] = code;
            wr32(fm, cell,
                 code == SPACE ? GM_BLANK_DIGIT_IMAGE : rd32(fm, GM_ROUNDS_ROM_CHAR_IMAGES + 4 * code));
        }
        zq_set_low16(&r->d[0], 0xFFFF);
        r->a[1] = text;
        r->a[0] = cell;
    } else {
        zq_set_low16(&r->d[1], name);
        r->a[0] = NO_LINE_A0;
    }
    if (rd16(fm, GM_ROUNDS_ROM_ITEMS_SWITCH) != 0) {
        uint32_t cell = GM_ROUNDS_TITLE_ITEMS;
        for (uint32_t k = 0; k < GM_ROUNDS_TITLE_ITEM_CELLS; k++, cell += DISPLAY_CELL_SIZE) {
            r->d[1] = rd8(fm, GM_ITEM_VALUE_HISTORY + k);
            wr32(fm, cell, rd32(fm, GM_ROUNDS_ROM_ITEM_IMAGES + 4 * r->d[1]));
        }
        r->d[0] = 0x0000FFFF;
        r->a[0] = cell;
        r->a[1] = GM_ITEM_VALUE_HISTORY + GM_ROUNDS_TITLE_ITEM_CELLS;
    }
    zq_rts(r);
    return 0;
}
