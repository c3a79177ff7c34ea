// The list of players in play and the deal of them to the live enemies: a fresh deal with fresh
// timing periods when the number in play changed, else an alternation every 300 frames, else a
// re-deal when player 0 or 1 lost a life.
#include "recompiled/enemies/gm_enemy_init.h"
#include "recompiled/enemies/gm_enemy_manager.h"

namespace {
constexpr uint32_t PERIOD_CUT_RETURN = 0x0C9426;
constexpr uint32_t ALTERNATE_RETURN = 0x0C9462;
constexpr uint32_t LOST_LIFE_RETURN = 0x0C94BE;
constexpr uint16_t SAVED = ZQ_DN(0, 5) | ZQ_AN(0, 3);

// The game's own copy of the deal, called with its return address.
void h_0C94C4(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t list_entry) {
    r->a[0] = GM_ENEMY_TABLE;
    r->a[1] = list_entry;
    zq_push32(fm, r, return_pc);
    emgr_deal(fm, r);
    zq_rts(r);
}
} // namespace

int32_t Zq_0C9392(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    wr32(fm, GM_EMGR_PLAYER_LIST, 0xFFFFFFFF);
    uint32_t n = 0;
    for (uint32_t i = 0; i < 4; i++)
        if (rd8(fm, GM_PLAYER_STATE + i) == GM_PLAYER_IN_PLAY) wr8(fm, GM_EMGR_PLAYER_LIST + n++, i);
    if (rd32(fm, GM_EMGR_PLAYER_LIST) == 0xFFFFFFFF) {
        // Nobody in play: the enemies still alternate between the first two players.
        wr8(fm, GM_EMGR_PLAYER_LIST, 0);
        wr8(fm, GM_EMGR_PLAYER_LIST + 1, 1);
        n = 2;
    }
    if (n != rd8(fm, GM_EMGR_PLAYER_COUNT)) {
        wr8(fm, GM_EMGR_PLAYER_COUNT, n);
        r->a[0] = GM_ENEMY_TABLE;
        r->a[1] = GM_EMGR_PLAYER_LIST;
        uint32_t k = 0;
        for (int i = 0; i < GM_EMGR_ENEMIES; i++, r->a[0] += GM_EMGR_RECORD_SIZE) {
            if (!(get(fm, r->a[0], SPR_FLAGS) & SPR_FLAG_LIVE)) continue;
            uint32_t b = rd8(fm, r->a[1]);
            if (b & 0x80) {
                r->a[1] = GM_EMGR_PLAYER_LIST;
                b = rd8(fm, r->a[1]);
            }
            r->a[1] += 1;
            set(fm, r->a[0], ACT_TARGET, rd32(fm, GM_ROM_TARGET_PLAYERS + 4 * b));
            // At most 16 live records: the tables' 21 entries are never outrun, so no end test.
            set(fm, r->a[0], ACT_PERIOD_A, rd16(fm, GM_ROM_PERIOD_TABLE_A + 2 * k));
            set(fm, r->a[0], ACT_PERIOD_B, rd16(fm, GM_ROM_PERIOD_TABLE_B + 2 * k));
            k++;
            if (zq_call(fm, r, PERIOD_CUT_RETURN, Zq_0C9548) < 0) return -1;
        }
    } else {
        const int32_t t = static_cast<int16_t>(rd16(fm, GM_EMGR_SWITCH_TIMER)) - 1;
        wr16(fm, GM_EMGR_SWITCH_TIMER, static_cast<uint32_t>(t));
        if (t < 0) {
            wr16(fm, GM_EMGR_SWITCH_TIMER, GM_EMGR_SWITCH_RELOAD);
            const uint32_t alt = rd8(fm, GM_EMGR_ALTERNATE) ^ 1;
            wr8(fm, GM_EMGR_ALTERNATE, alt);
            h_0C94C4(fm, r, ALTERNATE_RETURN, GM_EMGR_PLAYER_LIST + (alt ? 1 : 0));
        } else {
            for (uint32_t i = 0; i < 4; i++) {
                if (rd8(fm, GM_PLAYER_STATE + i) != GM_PLAYER_IN_PLAY) continue;
                const int32_t lives = rd8s(fm, GM_PLAYER_LIVES + i);
                const int32_t seen = rd8s(fm, GM_EMGR_LIVES_COPY + i);
                wr8(fm, GM_EMGR_LIVES_COPY + i, static_cast<uint32_t>(lives));
                if (lives >= seen) continue;
                // Only the first two players' losses turn the deal; the others' are just noted.
                if (i < 2) h_0C94C4(fm, r, LOST_LIFE_RETURN, GM_EMGR_PLAYER_LIST + (i == 0 ? 1 : 0));
                break;
            }
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
