// Fire: a special shot while any are left, else the shot list of the player's pattern (or of a
// used-up count), else one counted shot; the fire pose starts in every case, even when firing is
// blocked.
#include "recompiled/players/gm_player.h"

namespace {
// Turns one fire request into shots and starts the fire pose of the actor in A6. The first source
// that applies fires alone; list and counted shots then share the statistic, sound and item
// points, which a special skips. Zq_018370 calls this only while the pose flag is clear, so the
// flag set at the end holds off further shots from there. A0 matters on return, because Zq_018370
// goes on reading through it.
constexpr uint32_t ENTRY = 0x018158;
constexpr uint32_t KIND_SPECIAL = 53;
constexpr uint32_t KIND_COUNTED = 74;
constexpr uint32_t COUNTED_WORD = 243;
constexpr uint32_t SHOT_RISE = 0xB0000; // shots leave 11 pixels above the position
constexpr uint32_t ROM_PATTERNS = 0x018320;
constexpr uint32_t PATTERN_SIZE = 16;
constexpr uint32_t PATTERN_KINDS = 8;
constexpr uint32_t PATTERN_END = 0xFFFF;
constexpr uint32_t ROM_LIST_X_LEFT = 0x01822C;
constexpr uint32_t ROM_LIST_X_RIGHT = 0x018230;
constexpr uint32_t SOUND_SPECIAL = 10;
constexpr uint32_t SOUND_SHOT = 1;
constexpr uint8_t ITEM_SHOT_POINTS = 0x20;
constexpr uint32_t POINTS_SHOT = 10;
constexpr uint32_t CANNOT_FIRE = 0xFFFF;
} // namespace

int32_t Zq_018158(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = r->a[6];
    const uint32_t p = player_number(fm, rec);
    const uint32_t kind = get(fm, rec, ACT_SHOT_KIND);
    // The shot kind word doubles as a counter: 0xFFFF blocks firing, 0 means the count is used up,
    // and other values are the counted shots left.
    if (rd8(fm, GM_ROUND_OVER_FLAG) == 0 && rd8(fm, PLAYER_FIRE_LOCK) == 0 && kind != CANNOT_FIRE) {
        zq_set_low16(&r->d[7], kind);
        zq_set_low16(&r->d[0], p);
        const uint32_t y = get(fm, rec, SPR_Y) - SHOT_RISE, x = get(fm, rec, SPR_X);
        const uint32_t specials = rd8(fm, GM_PLAYER_SPECIAL_SHOTS + p);
        const uint32_t pattern = rd8(fm, PLAYER_SHOT_PATTERN + p);
        if (specials != 0) {
            wr8(fm, GM_PLAYER_SPECIAL_SHOTS + p, specials - 1);
            if (shot_fire(fm, r, ENTRY, KIND_SPECIAL, rec, y, x, {p}) < 0) return -1;
            r->d[0] = y;
            if (player_sound(fm, r, ENTRY, SOUND_SPECIAL, p) < 0) return -1;
        } else {
            // A pattern other than 0 wins over the count and leaves it untouched. With pattern 0,
            // a count of 2 gives two counted shots, and the third request finds 0 and fires list
            // 0.
            if (pattern != 0 || kind == 0) {
                const uint32_t side =
                    (get(fm, rec, SPR_FLAGS) & SPR_FLAG_DRAWN_MIRRORED) ? ROM_LIST_X_LEFT : ROM_LIST_X_RIGHT;
                const uint32_t list_x = x + rd32(fm, side);
                uint32_t at = ROM_PATTERNS + PATTERN_SIZE * pattern;
                for (uint32_t i = 0; i < PATTERN_KINDS; i++) {
                    const uint32_t k = rd16(fm, at);
                    // The step comes before the end test, so A0 ends up past the end word: three
                    // kinds and an end word leave it 8 bytes into the row, eight kinds 16 bytes
                    // in.
                    at += 2;
                    if (k == PATTERN_END) break;
                    if (shot_fire(fm, r, ENTRY, k, rec, y, list_x, {}) < 0) return -1;
                }
                r->a[0] = at;
                zq_set_low16(&r->d[1], 0xFFFF);
            } else {
                const uint32_t left = (kind - 1) & 0xFFFF;
                set(fm, rec, ACT_SHOT_KIND, left);
                zq_set_low16(&r->d[7], left);
                if (shot_fire(fm, r, ENTRY, KIND_COUNTED, rec, y, x, {p, COUNTED_WORD, left}) < 0) return -1;
            }
            zq_set_low16(&r->d[0], p);
            if (player_stat_byte(fm, r, ENTRY, PLAYER_STAT_SHOTS) < 0) return -1;
            if (player_sound(fm, r, ENTRY, SOUND_SHOT, p) < 0) return -1;
            if (rd8(fm, GM_PLAYER_ITEM_FLAGS + p) & ITEM_SHOT_POINTS)
                player_award(fm, r, ENTRY, POINTS_SHOT, p);
        }
    }
    set(fm, rec, SPR_FLAGS, get(fm, rec, SPR_FLAGS) | PLAYER_FLAG_FIRE_POSE);
    set(fm, rec, PLAYER_FRAME_SEQ, 0);
    set(fm, rec, PLAYER_FRAME_SEQ_NEXT, 0);
    zq_rts(r);
    return 0;
}
