// Players' animation each frame: the animation step of each player in play and the frames of the
// fire pose from the list of its shot level; three sprite codes always take colour 96.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ENTRY = 0x017AF8;
constexpr uint16_t SAVED = ZQ_DN(0, 2) | ZQ_A0 | ZQ_A1 | ZQ_A6;
constexpr uint32_t ROM_POSE_LISTS = 0x01A9D0;   // + 4 x ability row 0
constexpr uint32_t ROM_FRAME_TABLES = 0x01AA08; // + 4c
constexpr uint32_t POSE_END = 255;
constexpr uint32_t POSE_KEEP = 0;
constexpr uint32_t SPRITE_FIXED_FIRST = 28;
constexpr uint32_t SPRITE_FIXED_LAST = 30;
constexpr uint8_t FIXED_COLOUR = 96;
} // namespace

int32_t Zq_017AF8(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    // While the players are frozen, neither the animation nor the fixed colour is touched.
    if (rd8(fm, PLAYER_FROZEN) == 0) {
        for (uint32_t p = 0; p < 2; p++) {
            const uint32_t rec = player_record(p);
            r->a[6] = rec;
            if (player_in_play(fm, p)) {
                if (player_anim_step(fm, r, ENTRY, rec) < 0) return -1;
                if (get(fm, rec, SPR_FLAGS) & PLAYER_FLAG_FIRE_POSE) {
                    const uint32_t list = rd32(fm, ROM_POSE_LISTS + 4 * rd8(fm, GM_PLAYER_ABILITY + p));
                    // The index is read before it is advanced, so an index of 0 reads the first
                    // byte of the list and leaves 1 for the next frame.
                    const uint32_t k = get(fm, rec, PLAYER_FRAME_SEQ);
                    set(fm, rec, PLAYER_FRAME_SEQ, k + 1);
                    // 255 ends the pose by clearing its flag, 0 leaves the sprite alone for this
                    // frame, and other values count table entries from 1: n = 3 reads the word 4
                    // bytes into the character's table.
                    const uint32_t n = rd8(fm, list + k);
                    if (n == POSE_END) {
                        set(fm, rec, SPR_FLAGS, get(fm, rec, SPR_FLAGS) & ~PLAYER_FLAG_FIRE_POSE);
                    } else if (n != POSE_KEEP) {
                        const uint32_t frames =
                            rd32(fm, player_index(ROM_FRAME_TABLES, player_character(fm, rec), 4));
                        set(fm, rec, SPR_SPRITE, rd16(fm, frames + 2 * (n - 1)));
                    }
                }
            }
            // Tested outside the in-play check, so a record out of play gets the colour too, and
            // after the pose step, so a sprite just set there counts at once.
            const uint32_t sprite = get(fm, rec, SPR_SPRITE);
            if (sprite >= SPRITE_FIXED_FIRST && sprite <= SPRITE_FIXED_LAST)
                set(fm, rec, SPR_COLOUR, FIXED_COLOUR);
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
