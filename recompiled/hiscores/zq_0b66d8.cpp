// One high-score entry into its display record at A0: score digits, stage word, colour sprite,
// area and stage, and the name.
#include "recompiled/hiscores/gm_hiscore.h"

namespace {
constexpr uint32_t DIGITS_SUB_RETURN = 0x0B66FE; // the compiled-in digit subroutine's caller
constexpr uint32_t DIGITS_RETURN = 0x0B6790;
constexpr uint32_t COLOUR_SUB_RETURN = 0x0B6702;
constexpr uint32_t AREA_RETURN = 0x0B6706;
constexpr uint32_t NAME_RETURN = 0x0B670A;
constexpr uint32_t STAGE_WORD_LIMIT = 10; // stage words from 10 on show the sprite of 9
} // namespace

int32_t Zq_0B66D8(native_mem_t* fm, native_regs_t* r) {
    const uint32_t k = r->d[6];
    r->a[2] = hiscore_index(GM_HISCORE_NAME, k, 8);
    r->d[0] = rd32(fm, hiscore_index(GM_HISCORE_SCORE, k, 4));
    const uint32_t colour = rd8(fm, hiscore_index(GM_HISCORE_COLOUR, k, 1)) & 15;
    zq_set_low16(&r->d[1], colour);
    zq_set_low16(&r->d[3], rd16(fm, hiscore_index(GM_HISCORE_AREA, k, 2)));
    zq_set_low16(&r->d[4], rd16(fm, hiscore_index(GM_HISCORE_AREA_STAGE, k, 2)));

    const uint32_t rec = r->a[0];
    zq_push32(fm, r, DIGITS_SUB_RETURN);
    zq_set_low16(&r->d[2], rd16(fm, GM_HISCORE_DIGIT_COLOURS + 2 * colour));
    r->a[1] = rec + GM_HISCORE_CELL_SCORE;
    zq_push32(fm, r, rec + GM_HISCORE_CELL_SCORE);
    zq_push32(fm, r, GM_HISCORE_DIGIT_SPRITES);
    zq_push16(fm, r, GM_HISCORE_SCORE_DIGITS);
    zq_push32(fm, r, r->d[0]);
    zq_push16(fm, r, r->d[2]);
    if (zq_call(fm, r, DIGITS_RETURN, Zq_0062D4_draw) < 0) return -1;
    r->a[7] += 16;

    r->a[1] = field_addr(rec, GM_HISCORE_CELL_STAGE_WORD);
    uint32_t stage = rd16(fm, hiscore_index(GM_HISCORE_STAGE, k, 2));
    if (stage >= STAGE_WORD_LIMIT) stage = STAGE_WORD_LIMIT - 1;
    zq_set_low16(&r->d[5], stage);
    set(fm, rec, GM_HISCORE_CELL_STAGE_WORD, rd32(fm, GM_HISCORE_STAGE_WORD_SPRITES + 4 * stage));
    set(fm, field_addr(rec, GM_HISCORE_CELL_STAGE_WORD), CELL_ATTRIBUTE, r->d[2] & 0xFF);

    wr32(fm, r->a[7], COLOUR_SUB_RETURN);
    r->a[1] = field_addr(rec, GM_HISCORE_CELL_COLOUR);
    r->d[0] = rd32(fm, GM_HISCORE_COLOUR_SPRITES + 4 * colour);
    zq_set_low16(&r->d[2], rd16(fm, GM_HISCORE_SPRITE_COLOURS + 2 * colour));
    set(fm, rec, GM_HISCORE_CELL_COLOUR, r->d[0]);
    set(fm, field_addr(rec, GM_HISCORE_CELL_COLOUR), CELL_ATTRIBUTE, r->d[2] & 0xFF);

    // The slot of the compiled-in subroutines is the return address of the calls that follow.
    r->a[7] += 4;
    if (zq_call(fm, r, AREA_RETURN, Zq_0B6830) < 0) return -1;
    if (zq_call(fm, r, NAME_RETURN, Zq_0B67D0_draw) < 0) return -1;
    zq_rts(r);
    return 0;
}
