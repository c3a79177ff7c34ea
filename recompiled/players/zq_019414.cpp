// Ability levels and flash palette, each frame for the players in play: the colour, the effective
// ability rows from the base levels and the character's bonus (fixed in one game mode, speed and
// fire raised during a freeze, a shot bonus while the stage runs on), the held-fire shot pattern and
// the two flash colours.
#include "recompiled/players/gm_player.h"

namespace {
// Recomputes the sprite colour, ability rows, shot pattern and two palette colours of each player
// in play. The base rows and the character's bonus bytes are only read, so a raised level falls
// back by itself on the next pass after its condition ends. The pattern stored here steers the
// choice between list and counted shots in Zq_018158.
constexpr uint16_t SAVED = ZQ_DN(0, 4) | ZQ_AN(0, 4);
constexpr uint32_t FLASH_RETURN = 0x0195C0;
constexpr uint16_t FLASH_SR = 0x2000;
constexpr uint32_t FLASH_COLOURS = 2;
constexpr uint8_t LEVEL_TOP = 6;
constexpr uint8_t LEVEL_ONE = 1;
constexpr uint8_t FREEZE_COLOUR = 178;

uint32_t row_at(uint32_t base, uint32_t p, uint32_t row) {
    return base + p + PLAYER_ROW_STRIDE * row;
}
} // namespace

int32_t Zq_019414(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    for (uint32_t p = 0; p < 2; p++) {
        if (!player_in_play(fm, p)) continue;
        const uint32_t rec = player_record(p);
        r->a[0] = rec;
        const int32_t c = player_character(fm, rec);
        set(fm, rec, SPR_COLOUR, rd8(fm, PLAYER_ROM_SETUP_COLOUR + get(fm, rec, ACT_PLAYER_INDEX)));
        uint32_t base[PLAYER_ITEM_BITS_ROWS];
        for (uint32_t row = 0; row < PLAYER_ITEM_BITS_ROWS; row++)
            base[row] = rd8(fm, row_at(GM_PLAYER_ITEM_BITS, p, row));
        const uint32_t bonus = player_index(PLAYER_ROM_BONUS, c, 4);
        const uint32_t bonus0 = rd8(fm, bonus), bonus1 = rd8(fm, bonus + 1), bonus2 = rd8(fm, bonus + 2);
        uint32_t level[PLAYER_ITEM_BITS_ROWS];
        level[2] = base[2] + bonus1;
        // True on odd ticks. The sprite colour was just reset from the setup table, so the freeze
        // colour shows on odd ticks only, in step with the lit palette of a held button.
        const bool flash_phase = (rd8(fm, GM_GAME_TICK_LOW) & 1) != 0;
        if (rd8(fm, PLAYER_FIXED_ABILITY) != 0 && rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING) {
            level[3] = LEVEL_TOP;
            level[1] = LEVEL_TOP;
            level[0] = LEVEL_ONE;
        } else if (rd16(fm, GM_FREEZE_TIMER) != 0) {
            // Row 3 goes straight to 6 in place of its sum: a base of 2 with a bonus of 1 gives 3
            // normally and 6 here.
            level[3] = LEVEL_TOP;
            level[1] = base[1] + bonus2;
            level[0] = base[0];
            if (flash_phase) set(fm, rec, SPR_COLOUR, FREEZE_COLOUR);
        } else {
            level[3] = base[3] + bonus0;
            level[1] = base[1] + bonus2;
            // The kind is read as signed, so 0 (count used up) and 0xFFFF (cannot fire) both miss
            // the bonus, while a count of 3 puts row 0 at 1 whatever its base.
            const bool shot_bonus = rd16(fm, GM_STAGE_NUMBER) == rd16(fm, GM_STAGE_NUMBER_PREV) &&
                                    get_signed(fm, rec, ACT_SHOT_KIND) > 0;
            level[0] = shot_bonus ? LEVEL_ONE : base[0];
        }
        for (uint32_t row = 0; row < PLAYER_ITEM_BITS_ROWS; row++)
            wr8(fm, row_at(GM_PLAYER_ABILITY, p, row), level[row]);
        const bool held = rd8(fm, GM_BUTTON_HOLD_LONG + p) != 0;
        // Storing 0 on release matters: Zq_018158 spends counted shots only while the pattern is
        // 0.
        wr8(fm, PLAYER_SHOT_PATTERN + p, held ? rd8(fm, player_index(PLAYER_ROM_HOLD_PATTERN, c, 1)) : 0);
        const uint32_t dest = rd32(fm, PLAYER_ROM_FLASH_DEST + 4 * p) +
                              static_cast<uint32_t>(rd16s(fm, player_index(PLAYER_ROM_FLASH_OFFSET, c, 2)));
        const uint32_t source =
            player_index(held && flash_phase ? PLAYER_ROM_FLASH_LIT : PLAYER_ROM_FLASH_NORMAL, c, 16);
        if (player_colour_copy(fm, r, FLASH_RETURN, FLASH_SR, FLASH_COLOURS, dest, source) < 0) return -1;
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
