// Player-plorb contact: each moving player against the near plorbs: landing on one bounces (jump
// held) or bursts it, a burst box bursts it, and a push box pushes it or, for a standing player,
// pushes the player back. Registers end as they were.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ENTRY = 0x017E48;
constexpr uint16_t SAVED = ZQ_DN(0, 5) | ZQ_AN(0, 3);
constexpr uint8_t PLORB_TESTED = 0x20; // misc bit 5
constexpr int32_t NEAR = 44;
constexpr uint32_t BEHAVIOUR_FALL = 3;
constexpr uint32_t HIT_KIND_PUSHED = 3;
constexpr uint32_t SOUND_BOUNCE = 6;
constexpr uint8_t PLORB_TIMER = 10;
constexpr uint32_t POINTS_BOUNCE = 1;
constexpr uint32_t POINTS_BOUNCE_ITEM = 5;
constexpr uint8_t ITEM_BOUNCE_POINTS = 0x40;
constexpr uint32_t PUSH_SHIFT = 9; // the push limit in 1/512 pixels

// The 16-bit difference is taken as signed, so it survives wrap-around: positions 0xFFFE and 2 are
// 4 apart. The limit is exclusive: 43 is near, 44 is not.
bool near(native_mem_t* fm, uint32_t pl, uint32_t plorb, Field<uint16_t> position) {
    const int32_t d = static_cast<int16_t>(get(fm, plorb, position) - get(fm, pl, position));
    return (d < 0 ? -d : d) < NEAR;
}

// Sets the state and the owner, then counts the burst; a negative result from the count makes the
// caller stop.
int32_t burst(native_mem_t* fm, native_regs_t* r, uint32_t plorb, uint32_t p) {
    set(fm, plorb, OBJ_PLORB_STATE, PLORB_STATE_BURST);
    set(fm, plorb, OBJ_OWNER, p);
    return player_stat_byte(fm, r, ENTRY, PLAYER_STAT_BURSTS);
}

// Compares the player's position with ACT_TARGET_POS_X to tell standing (d = 0) from moving. A
// standing player in the walk behaviour is shifted away from the plorb; in the other cases the
// player stays put and the plorb's push byte changes. The timer is set in all of them.
void push(native_mem_t* fm, uint32_t pl, uint32_t plorb, uint32_t m, uint32_t p) {
    wr8(fm, GM_PLORB_ATTR_LO_TIMER + m, PLORB_TIMER);
    const int32_t d = static_cast<int32_t>(get(fm, pl, SPR_X) - get(fm, pl, ACT_TARGET_POS_X));
    // For a moving player, bit 6 is the direction, set for right, and bits 4 and 5 hold the
    // player. Player 1 moving right with marks 0x03 gives 0x03 | 0x10 | 0x40 = 0x53. A standing
    // player outside the walk keeps bits 0 to 5 and sets bit 6.
    const uint32_t marks = get(fm, plorb, OBJ_PUSH);
    if (d == 0 && get(fm, pl, ACT_BEHAVIOUR_NUMBER) == PLAYER_BEHAVIOUR_WALK) {
        const int32_t x = static_cast<int32_t>(get(fm, pl, SPR_X));
        const bool left = x < static_cast<int32_t>(get(fm, plorb, SPR_X));
        // A limit of 128 gives 128 << 9 = 65536, which moves the upper 16 bits of SPR_X by 1.
        const uint32_t step = rd32(fm, GM_PLORB_PUSH_LIMIT) << PUSH_SHIFT;
        set(fm, pl, SPR_X, left ? static_cast<uint32_t>(x) - step : static_cast<uint32_t>(x) + step);
        set(fm, pl, ACT_ANIM_CURSOR,
            rd32(fm, player_index(PLAYER_ROM_PUSH_SCRIPT, player_character(fm, pl), 4)));
        set(fm, pl, ACT_ANIM_DELAY, 0);
        // The idle byte is chosen by the side, not by the player: the game's own choice.
        wr8(fm, PLAYER_IDLE + (left ? 0 : 1), 0);
    } else if (d == 0) {
        set(fm, plorb, OBJ_PUSH, (marks & 0x3F) | 0x40);
    } else {
        set(fm, plorb, OBJ_PUSH, (marks & 0x0F) | ((p & 3) << 4) | (d < 0 ? 0x00 : 0x40));
    }
}
} // namespace

int32_t Zq_017E48(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    // Done before the frozen check, so a frozen frame goes through the clearing too.
    player_clear_push_marks(fm);
    if (rd8(fm, PLAYER_FROZEN) == 0) {
        for (uint32_t p = 0; p < 2; p++) {
            const uint32_t pl = player_record(p);
            if (!player_in_play(fm, p)) continue;
            const uint32_t behaviour = get(fm, pl, ACT_BEHAVIOUR_NUMBER);
            if (behaviour == 0 && get(fm, pl, ACT_HIT_KIND) != HIT_KIND_PUSHED) continue;
            r->a[0] = pl;
            const uint32_t input = get(fm, pl, ACT_TARGET);
            r->a[3] = input;
            for (uint32_t m = 0; m < GM_PLORB_COUNT; m++) {
                const uint32_t plorb = gm_object(GM_PLORB_FIRST + m);
                r->a[1] = plorb;
                if (!(get(fm, plorb, SPR_FLAGS) & SPR_FLAG_LIVE) ||
                    !(get(fm, plorb, SPR_MISC) & PLORB_TESTED))
                    continue;
                if (!near(fm, pl, plorb, SPR_X_INT) || !near(fm, pl, plorb, SPR_Y_INT)) continue;
                const uint32_t now_behaviour = get(fm, pl, ACT_BEHAVIOUR_NUMBER);
                // A jump counts as falling once its vertical speed is zero or more, so the player
                // can already land at the top of the jump.
                const bool falling = now_behaviour == BEHAVIOUR_FALL ||
                                     (now_behaviour == PLAYER_BEHAVIOUR_JUMP && get(fm, pl, ACT_VSPEED) >= 0);
                if (falling && player_box_touch(fm, r, ENTRY, pl, plorb, PLAYER_BOX_LAND) != 0) {
                    const uint32_t now = get(fm, input, INCH_NOW);
                    // A bounce ends the plorb loop for this player, so one call gives at most one
                    // bounce; a burst goes on to the next plorb, so a single fall can burst
                    // several.
                    if (now & INPUT_JUMP) {
                        if (player_stat_byte(fm, r, ENTRY, PLAYER_STAT_JUMPS) < 0) return -1;
                        if (player_jump_start(fm, r, ENTRY, pl, player_direction(now)) < 0) return -1;
                        if (player_sound(fm, r, ENTRY, SOUND_BOUNCE, p) < 0) return -1;
                        wr8(fm, GM_PLORB_ATTR_HI_TIMER + m, PLORB_TIMER);
                        const bool item = (rd8(fm, GM_PLAYER_ITEM_FLAGS + p) & ITEM_BOUNCE_POINTS) != 0;
                        player_award(fm, r, ENTRY, item ? POINTS_BOUNCE_ITEM : POINTS_BOUNCE, p);
                        break;
                    }
                    if (burst(fm, r, plorb, p) < 0) return -1;
                    continue;
                }
                // Tested before the push box, so a plorb touching both boxes is burst and not
                // pushed. A falling player who missed the landing box gets here too.
                if (player_box_touch(fm, r, ENTRY, pl, plorb, PLAYER_BOX_BURST) != 0) {
                    if (burst(fm, r, plorb, p) < 0) return -1;
                    continue;
                }
                if (player_box_touch(fm, r, ENTRY, pl, plorb, PLAYER_BOX_PUSH) != 0)
                    push(fm, pl, plorb, m, p);
            }
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
