// Player level marks: for each player in play, the mark sign beside the player and four rows of
// seven cells, lit up to the level of each row; a player not in play has the sign hidden.
#include "recompiled/text_hud/gm_score_row.h"

namespace {

constexpr uint32_t ROW_RETURNS[] = {0x045782, 0x04578A, 0x045792, 0x04579A};
// The level bytes of the four rows, top row first; each is a byte per player.
constexpr uint32_t ROW_LEVELS[] = {GM_PLAYER_ABILITY + 24, GM_PLAYER_ABILITY + 16, GM_PLAYER_ABILITY + 8,
                                   GM_PLAYER_ABILITY};
constexpr uint32_t MARK_DX = 0x120000; // +18.0
constexpr uint32_t MARK_DY = 0x80000;  // -8.0

// One row as its subroutine writes it: n marks, then blanks, D5 the cell counter.
void row(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t cells, uint32_t n) {
    zq_push32(fm, r, return_pc);
    zq_set_low16(&r->d[5], SCORE_MARK_ROW_CELLS - 1);
    for (uint32_t i = 0;; i++) {
        set(fm, cells + DISPLAY_CELL_SIZE * i, CELL_IMAGE, i < n ? SCORE_PICTURE_MARK : GM_BLANK_DIGIT_IMAGE);
        if (!zq_dbf(&r->d[5])) break;
    }
    zq_rts(r);
}

} // namespace

int32_t Zq_045754(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t p = 0; p < 2; p++) {
        r->d[7] = p;
        const uint32_t rec = SCORE_MARK_RECORDS + DISPLAY_RECORD_SIZE * p;
        if (rd8(fm, GM_PLAYER_STATE + p) != GM_PLAYER_IN_PLAY) {
            score_flag(fm, rec, SPR_FLAG_VISIBLE, false);
            continue;
        }
        const uint32_t player = gm_actor(GM_PLAYER_FIRST + p);
        score_flag(fm, rec, SPR_FLAG_VISIBLE, true);
        set(fm, rec, SPR_X, get(fm, player, SPR_X) + MARK_DX);
        set(fm, rec, SPR_Y, get(fm, player, SPR_Y) - MARK_DY);
        const uint32_t cells = SCORE_MARK_CELLS + SCORE_MARK_CELLS_STRIDE * p;
        for (uint32_t k = 0; k < 4; k++)
            row(fm, r, ROW_RETURNS[k], cells + SCORE_MARK_ROW_CELLS * DISPLAY_CELL_SIZE * k,
                rd8(fm, ROW_LEVELS[k] + p));
    }
    r->d[7] = 2;
    zq_rts(r);
    return 0;
}
