// Players' behaviour 0: the players in play face their side, show no panel and start their
// sequence behaviour; the others get the panel state that invites a start.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ENTRY = 0x0175B8;
constexpr uint16_t SAVED = ZQ_DN(0, 2) | ZQ_A0;
} // namespace

int32_t Zq_0175B8(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    for (uint32_t p = 0; p < 2; p++) {
        const uint32_t rec = player_record(p);
        r->a[0] = rec;
        if (player_in_play(fm, p)) {
            set(fm, rec, SPR_FACING, (get(fm, rec, SPR_FACING) & ~SPR_FACING_DIRECTION) | p);
            wr16(fm, GM_PANEL_STATE + 2 * p, 0);
            set(fm, rec, ACT_HIT_KIND, 0);
            if (player_set_behaviour(fm, r, ENTRY, rec, PLAYER_BEHAVIOUR_SEQUENCE) < 0) return -1;
        } else {
            const uint32_t panel =
                rd16(fm, GM_CREDITS) != 0 ? PLAYER_ROM_PANEL_CREDITS : PLAYER_ROM_PANEL_IDLE;
            wr16(fm, GM_PANEL_STATE + 2 * p, rd16(fm, panel));
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
