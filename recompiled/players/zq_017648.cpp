// Player set-up at the start of a round: every record learns its player number; a player in play
// gets its start position, input record, box, colour, palette, shot kind and the tables of its
// character. The behaviour is left to the players' behaviour-0 routine.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ENTRY = 0x017648;
constexpr uint16_t SAVED = ZQ_DN(0, 4) | ZQ_A0 | ZQ_A3 | ZQ_A4;
constexpr uint16_t PALETTE_SR = 0x2700;
constexpr uint16_t START_DEPTH = 512;
constexpr uint8_t JUMP_CURVE_ON = 255;
} // namespace

int32_t Zq_017648(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    for (uint32_t p = 0; p < 2; p++) {
        const uint32_t rec = player_record(p);
        r->a[4] = rec;
        set(fm, rec, ACT_PLAYER_INDEX, p);
        if (!player_in_play(fm, p)) continue;
        set(fm, rec, SPR_HEAD, 0);
        set(fm, rec, SPR_TABLE_BYTE, 0);
        set(fm, rec, SPR_FLAGS, PLAYER_FLAGS_START | (p << 1));
        set(fm, rec, SPR_FACING, p);
        const uint32_t x = rd16(fm, PLAYER_ROM_SETUP_POS + 4 * p),
                       y = rd16(fm, PLAYER_ROM_SETUP_POS + 4 * p + 2);
        set(fm, rec, SPR_X_INT, x);
        set(fm, rec, SPR_Y_INT, y);
        set(fm, rec, ACT_TARGET_POS_X_INT, x);
        set(fm, rec, ACT_TARGET_POS_Y_INT, y);
        set(fm, rec, ACT_TARGET, rd32(fm, PLAYER_ROM_SETUP_INPUT + 4 * p));
        set(fm, rec, SPR_ATTR, 0);
        set(fm, rec, SPR_DEPTH, START_DEPTH);
        set(fm, rec, ACT_VSPEED, 0);
        set(fm, rec, ACT_HITBOX_WORD, PLAYER_HITBOX);
        set(fm, rec, SPR_SPRITE, 0);
        set(fm, rec, ACT_JUMP_CURVE, JUMP_CURVE_ON);
        wr8(fm, GM_PLAYER_ITEM_FLAGS + p, 0);
        set(fm, rec, SPR_COLOUR, rd8(fm, PLAYER_ROM_SETUP_COLOUR + p));
        const int32_t c = player_character(fm, rec);
        if (player_palette(fm, r, ENTRY, PALETTE_SR, c, p) < 0) return -1;
        if (rd8(fm, GM_SHOT_KEEP_FLAG) == 0)
            set(fm, rec, ACT_SHOT_KIND, rd16(fm, player_index(PLAYER_ROM_SHOT_KIND, c, 2)));
        set(fm, rec, ACT_ANIM_TABLE, rd32(fm, player_index(PLAYER_ROM_ANIM_TABLE, c, 8)));
        const uint32_t block = rd32(fm, player_index(PLAYER_ROM_BEHAVIOUR_BLOCK, c, 8));
        set(fm, rec, ACT_BEHAVIOUR_TABLE, block + 4);
        // A behaviour block must start with a zero long; any other is a character this code was
        // not built for.
        if (rd32(fm, block) != 0) return -1;
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
