// Control step of a standing or walking player: fire, then a jump, else a walk step or the idle
// count. After a list shot the jump and walk tests read the bytes after the shot list in ROM in
// place of the input record, as the game does, so that frame's jump or walk follows those bytes.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ENTRY = 0x018370;
constexpr uint32_t SOUND_JUMP = 5;
constexpr uint8_t ITEM_JUMP_POINTS = 0x40;
constexpr uint8_t ITEM_WALK_POINTS = 0x80;
constexpr uint32_t POINTS_JUMP = 50;
constexpr uint32_t POINTS_WALK = 1;
constexpr uint32_t ANIM_STAND = 0;
constexpr uint32_t ANIM_WALK = 1;
constexpr uint32_t ANIM_IDLE = 9;
constexpr uint32_t IDLE_LAST = 254;
constexpr uint32_t IDLE_STOP = 255;

} // namespace

int32_t Zq_018370(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = r->a[6];
    const uint32_t p = player_number(fm, rec);
    r->a[0] = get(fm, rec, ACT_TARGET);
    if (player_fire_request(fm, r->a[0], p)) {
        wr8(fm, PLAYER_IDLE + p, 0);
        if (!(get(fm, rec, SPR_FLAGS) & PLAYER_FLAG_FIRE_POSE) && zq_call(fm, r, ENTRY, Zq_018158) < 0)
            return -1;
        zq_set_low16(&r->d[0], p);
    }
    const uint32_t input = r->a[0];
    const uint32_t now = get(fm, input, INCH_NOW);
    if (get(fm, input, INCH_PRESSED) & INPUT_JUMP) {
        wr8(fm, PLAYER_IDLE + p, 0);
        if (player_jump_start(fm, r, ENTRY, rec, player_direction(now)) < 0) return -1;
        if (player_sound(fm, r, ENTRY, SOUND_JUMP, p) < 0) return -1;
        if (player_stat_byte(fm, r, ENTRY, PLAYER_STAT_JUMPS) < 0) return -1;
        if (rd8(fm, GM_PLAYER_ITEM_FLAGS + p) & ITEM_JUMP_POINTS) player_award(fm, r, ENTRY, POINTS_JUMP, p);
        zq_rts(r);
        return 0;
    }
    if (now & (INPUT_RIGHT | INPUT_LEFT)) {
        const uint32_t g = rd32(fm, PLAYER_ROM_WALK_STEP + 4 * player_speed(fm, p));
        const bool right = (now & INPUT_RIGHT) != 0; // both held: right wins
        set(fm, rec, SPR_X, right ? get(fm, rec, SPR_X) + g : get(fm, rec, SPR_X) - g);
        if (right) set(fm, rec, SPR_FACING, get(fm, rec, SPR_FACING) & ~SPR_FACING_DIRECTION);
        if (player_stat_word(fm, r, ENTRY, GM_PLAY_STATS_WALK) < 0) return -1;
        if (!right) set(fm, rec, SPR_FACING, get(fm, rec, SPR_FACING) | SPR_FACING_DIRECTION);
        wr8(fm, PLAYER_IDLE + p, 0);
        const uint8_t stopped = right ? SPR_MISC_STOPPED_RIGHT : SPR_MISC_STOPPED_LEFT;
        if ((rd8(fm, GM_PLAYER_ITEM_FLAGS + p) & ITEM_WALK_POINTS) && !(get(fm, rec, SPR_MISC) & stopped))
            player_award(fm, r, ENTRY, POINTS_WALK, p);
        if (!(get(fm, rec, SPR_FLAGS) & PLAYER_FLAG_FIRE_POSE) &&
            get(fm, rec, ACT_ANIM_NUMBER) != ANIM_WALK) {
            set(fm, rec, ACT_ANIM_NUMBER, ANIM_WALK);
            Zq_018554_walk(fm, r);
        }
        zq_set_low16(&r->d[0], p);
    } else {
        const uint32_t i = rd8(fm, PLAYER_IDLE + p);
        zq_set_low8(&r->d[1], i + 1);
        zq_set_low16(&r->d[0], p);
        if (i != IDLE_STOP) {
            wr8(fm, PLAYER_IDLE + p, i + 1);
            if (i == IDLE_LAST) {
                if (player_start_anim(fm, r, ENTRY, rec, ANIM_IDLE) < 0) return -1;
            } else if (get(fm, rec, ACT_ANIM_NUMBER) != ANIM_STAND) {
                if (player_start_anim(fm, r, ENTRY, rec, ANIM_STAND) < 0) return -1;
            }
        }
    }
    zq_rts(r);
    return 0;
}
