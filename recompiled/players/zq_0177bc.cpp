// Re-entry after a lost life: the player walks in again at its start point, blinking and out of
// reach, with the enemies calmed and the entry effect when the round runs on the same stage.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ENTRY = 0x0177BC;
} // namespace

int32_t Zq_0177BC(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = r->a[6];
    const uint32_t p = player_number(fm, rec);
    if (player_set_behaviour(fm, r, ENTRY, rec, PLAYER_BEHAVIOUR_WALK) < 0) return -1;
    set(fm, rec, SPR_MISC, get(fm, rec, SPR_MISC) | PLAYER_MISC_UNHITTABLE);
    set(fm, rec, SPR_STATUS, get(fm, rec, SPR_STATUS) & ~SPR_STATUS_NO_MOVE_TEST);
    const uint32_t pos = player_index(PLAYER_ROM_START_POS, static_cast<int16_t>(p), 4);
    const uint32_t x = rd16(fm, pos), y = rd16(fm, pos + 2);
    set(fm, rec, SPR_X_INT, x);
    set(fm, rec, SPR_Y_INT, y);
    set(fm, rec, ACT_TARGET_POS_X_INT, x);
    set(fm, rec, ACT_TARGET_POS_Y_INT, y);
    wr8(fm, GM_PLAYER_BLINK + p, PLAYER_BLINK_REENTRY);
    if (zq_call(fm, r, ENTRY, Zq_019714) < 0) return -1;
    const uint32_t stage = rd16(fm, GM_STAGE_NUMBER);
    if (stage == rd16(fm, GM_STAGE_NUMBER_PREV) && player_entry_effect(fm, r, ENTRY, p) < 0) return -1;
    uint32_t d1 = stage;
    if (rd8(fm, GM_SHOT_KEEP_FLAG) == 0) {
        const int32_t c = player_character(fm, rec);
        set(fm, rec, ACT_SHOT_KIND, rd16(fm, player_index(PLAYER_ROM_SHOT_KIND, c, 2)));
        d1 = static_cast<uint32_t>(c);
    }
    player_entry_clears(fm, p);
    zq_set_low16(&r->d[0], p);
    zq_set_low16(&r->d[1], d1);
    zq_rts(r);
    return 0;
}
