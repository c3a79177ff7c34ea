// Start of a joining player: position, blinking, lives from the settings, input record, box, shot
// kind, colour and character tables, the walk behaviour with one animation step, the entry clears,
// the palette, both player timers, the special-object marking and the stage music.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ENTRY = 0x017876;
constexpr uint16_t SAVED = ZQ_DN(0, 3) | ZQ_A4 | ZQ_A6;
constexpr uint8_t JUMP_CURVE_ON = 255;
constexpr uint32_t CANNOT_FIRE = 0xFFFF;
} // namespace

int32_t Zq_017876(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    const uint32_t rec = a.l(4);
    r->a[6] = rec;
    const uint32_t p = player_number(fm, rec);
    const uint32_t side = p & 1;
    set(fm, rec, SPR_FLAGS, PLAYER_FLAGS_START | (side << 1));
    set(fm, rec, SPR_FACING, (get(fm, rec, SPR_FACING) & ~SPR_FACING_DIRECTION) | side);
    set(fm, rec, SPR_MISC, get(fm, rec, SPR_MISC) | PLAYER_MISC_UNHITTABLE);
    set(fm, rec, SPR_STATUS, get(fm, rec, SPR_STATUS) & ~SPR_STATUS_NO_MOVE_TEST);
    set(fm, rec, ACT_JUMP_CURVE, JUMP_CURVE_ON);
    wr16(fm, GM_ROUND_TIMER, rd16(fm, PLAYER_ROUND_TIMER_RELOAD));
    const uint32_t pos = player_index(PLAYER_ROM_START_POS, static_cast<int16_t>(p), 4);
    const uint32_t x = rd16(fm, pos), y = rd16(fm, pos + 2);
    set(fm, rec, SPR_X_INT, x);
    set(fm, rec, SPR_Y_INT, y);
    set(fm, rec, ACT_TARGET_POS_X_INT, x);
    set(fm, rec, ACT_TARGET_POS_Y_INT, y);
    wr8(fm, GM_PLAYER_BLINK + p, PLAYER_BLINK_START);
    wr8(fm, GM_PLAYER_LIVES + p, 1 + ((rd16(fm, PLAYER_EEPROM_WORD_10) & PLAYER_LIVES_MASK) >> 2));
    if (rd16(fm, GM_STAGE_NUMBER) == rd16(fm, GM_STAGE_NUMBER_PREV) &&
        player_entry_effect(fm, r, ENTRY, p) < 0)
        return -1;
    wr8(fm, GM_JOIN_REQUEST + p, 0);
    set(fm, rec, ACT_TARGET, rd32(fm, PLAYER_ROM_START_INPUT + 4 * p));
    set(fm, rec, ACT_HITBOX_WORD, PLAYER_HITBOX);
    const int32_t c = player_character(fm, rec);
    // Unlike the set-up and the re-entry, a player who joins while the shot kind is kept starts
    // without a shot kind at all.
    set(fm, rec, ACT_SHOT_KIND,
        rd8(fm, GM_SHOT_KEEP_FLAG) == 0 ? rd16(fm, player_index(PLAYER_ROM_SHOT_KIND, c, 2)) : CANNOT_FIRE);
    set(fm, rec, SPR_COLOUR, rd8(fm, PLAYER_ROM_START_COLOUR + p));
    set(fm, rec, ACT_BEHAVIOUR_TABLE, rd32(fm, player_index(PLAYER_ROM_BEHAVIOUR_BLOCK, c, 8)) + 4);
    set(fm, rec, ACT_ANIM_TABLE, rd32(fm, player_index(PLAYER_ROM_ANIM_TABLE, c, 8)));
    if (player_set_behaviour(fm, r, ENTRY, rec, PLAYER_BEHAVIOUR_WALK) < 0) return -1;
    if (player_anim_step(fm, r, ENTRY, rec) < 0) return -1;
    if (zq_call(fm, r, ENTRY, Zq_019714) < 0) return -1;
    player_entry_clears(fm, p);
    const uint16_t sr_word = static_cast<uint16_t>(r->sr & ~(CC_X | CC_NZVC));
    if (player_palette(fm, r, ENTRY, sr_word, c, p) < 0) return -1;
    player_timers_reload(fm);
    player_mark_specials(fm, r, ENTRY);
    if (zq_call(fm, r, ENTRY, Zq_017A26) < 0) return -1;
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
