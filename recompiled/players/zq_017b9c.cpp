// Player-enemy contact: a touched enemy is taken (a marked one whose wait is over), hits the player
// (a marked one, or any while no freeze runs), or is knocked out during a freeze. A hit ends that
// player's enemy loop; takes and knock-outs do not.
#include "recompiled/players/gm_player.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {
constexpr uint32_t ENTRY = 0x017B9C;
constexpr uint16_t SAVED = ZQ_DN(0, 3) | ZQ_AN(0, 3);
constexpr uint32_t HIT_KIND_HIT = 1;
constexpr uint32_t HIT_KIND_KNOCKED_OUT = 2;
constexpr uint32_t SOUND_KNOCK_OUT = 3;
constexpr uint16_t TAKE_PAUSE = 90;
constexpr uint32_t ROM_TIMER_TABLE = 0x017D68;
constexpr uint32_t ROM_TIMER_TABLE_BOSS = 0x017D6C;
constexpr uint32_t ROM_KO_BONUS = 0x0AB834;

// Books the enemy as taken by player p, stores the taker as 1 or 2 and fills four timer words from
// a table. If both players take in one call, player 1's value 2 replaces player 0's 1.
int32_t take(native_mem_t* fm, native_regs_t* r, uint32_t enemy, uint32_t p) {
    set(fm, enemy, SPR_FACING, get(fm, enemy, SPR_FACING) | ENEMY_FACING_TAKEN);
    wr16(fm, PLAYER_TAKER, p + 1);
    player_timers_reload(fm);
    player_mark_specials(fm, r, ENTRY);
    if (gm_demo_gated_music(fm, r, ENTRY, GM_MUSIC_NONE) < 0) return -1;
    wr16(fm, PLAYER_TAKE_PAUSE, TAKE_PAUSE);
    // The ROM long holds the address of the table, not the table itself; nonzero boss hit points
    // choose the other one.
    const uint32_t table =
        rd32(fm, rd16(fm, GM_BOSS_HIT_POINTS) != 0 ? ROM_TIMER_TABLE_BOSS : ROM_TIMER_TABLE);
    const uint32_t v = rd16(fm, player_index(table, rd16s(fm, GM_STAGE_AREA), 2));
    // Comes after player_timers_reload, so the table value is what these words hold on return.
    for (uint32_t i = 0; i < 4; i++) wr16(fm, GM_PLAYER_TIMER + 2 * i, v);
    return 0;
}
} // namespace

int32_t Zq_017B9C(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    // The record in A6 at entry picks every knock-out's bonus, whichever enemy is knocked out.
    const int32_t ko_word = get(fm, r->a[6], PLAYER_KO_WORD);
    // Clears the taken bits before contacts are tested, so a bit set by take() below outlasts this
    // call and goes when this pass runs again.
    for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
        const uint32_t e = gm_actor(i);
        const uint32_t facing = get(fm, e, SPR_FACING);
        if ((get(fm, e, SPR_FLAGS) & SPR_FLAG_LIVE) && (facing & ENEMY_FACING_MARKED))
            set(fm, e, SPR_FACING, facing & ~ENEMY_FACING_TAKEN);
    }
    for (uint32_t p = 0; p < 2; p++) {
        if (!player_in_play(fm, p)) continue;
        const uint32_t pl = player_record(p);
        r->a[0] = pl;
        for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
            const uint32_t e = gm_actor(i);
            r->a[1] = e;
            if (!(get(fm, e, SPR_FLAGS) & SPR_FLAG_LIVE) || (get(fm, e, SPR_MISC) & ENEMY_MISC_UNTESTED))
                continue;
            if (player_box_touch(fm, r, ENTRY, pl, e, PLAYER_BOX_ENEMY) == 0) continue;
            const bool marked = (get(fm, e, SPR_FACING) & ENEMY_FACING_MARKED) != 0;
            // Comes before the unhittable test, so a blinking player can still take. The wait
            // counts as over at zero or below.
            if (marked && get(fm, e, ENEMY_TAKE_WAIT) <= 0) {
                if (take(fm, r, e, p) < 0) return -1;
                continue;
            }
            // A marked enemy gets here only while its wait still runs, and it hits even during a
            // freeze; an unmarked one in a freeze falls through to the knock-out.
            if (marked || rd16(fm, GM_FREEZE_TIMER) == 0) {
                // An unhittable player leaves the loop here as well, so enemies later in the order
                // are not tested for that player in this call.
                if (get(fm, pl, SPR_MISC) & PLAYER_MISC_UNHITTABLE) break;
                set(fm, pl, ACT_HIT_KIND, HIT_KIND_HIT);
                if (player_set_behaviour(fm, r, ENTRY, pl, PLAYER_BEHAVIOUR_SEQUENCE) < 0) return -1;
                if (player_hit_tail(fm, r, ENTRY, p, 0) < 0) return -1;
                break;
            }
            set(fm, e, ACT_BONUS_CODE, rd16(fm, player_index(ROM_KO_BONUS, ko_word, 2)));
            set(fm, e, ACT_HIT_KIND, HIT_KIND_KNOCKED_OUT);
            if (player_set_behaviour(fm, r, ENTRY, e, PLAYER_BEHAVIOUR_SEQUENCE) < 0) return -1;
            if (player_sound(fm, r, ENTRY, SOUND_KNOCK_OUT, p) < 0) return -1;
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
