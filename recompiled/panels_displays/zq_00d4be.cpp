// The join panels of both players (player 2's not with the one-player setting): kind 0 hides a
// panel, kind 1 sets it up and slides it in while players may join or no credits exist, and gives
// way to the credit panel otherwise.
#include "recompiled/panels_displays/gm_panels.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 7) | ZQ_AN(0, 4) | ZQ_A6;
constexpr uint16_t SAVED_PER_PLAYER = ZQ_D6 | ZQ_D7 | ZQ_A4 | ZQ_A6;
constexpr uint32_t KIND_RETURN = 0x00D4EC;

int32_t kind_1(native_mem_t* fm, native_regs_t* r, uint32_t p) {
    const uint32_t a6 = r->a[6];
    if (rd8(fm, GM_JOIN_ENABLE) == 0 && rd16(fm, GM_CREDITS) != 0) {
        wr16(fm, panel_state_addr(p), PANEL_STATE_CREDIT);
        return 0;
    }
    const uint32_t sub = rd8(fm, panel_sub_addr(p));
    r->d[0] = sub;
    if (sub == 0) return panel_join_setup(fm, r, a6, p);
    if (sub == 1) return panel_join_slide_in(fm, r, a6, p);
    return -1;
}
} // namespace

int32_t Zq_00D4BE(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    const bool one_player = (rd8(fm, GM_GAME_SETTINGS_LOW) & GM_PANEL_ONE_PLAYER_BITS) != 0;
    for (uint32_t p = 0; p < (one_player ? 1u : 2u); p++) {
        r->a[6] = p ? GM_PANEL_JOIN_2 : GM_PANEL_JOIN_1;
        r->a[4] = gm_actor(GM_PLAYER_FIRST + p);
        r->d[7] = p;
        zq_set_low16(&r->d[6], 1 - p);
        const uint32_t kind = rd8(fm, panel_state_addr(p));
        r->d[0] = kind;
        zq_save(fm, r, SAVED_PER_PLAYER);
        if (kind == 0) {
            if (zq_call(fm, r, KIND_RETURN, Zq_00D522) < 0) return -1;
        } else if (kind == 1) {
            zq_push32(fm, r, KIND_RETURN);
            if (kind_1(fm, r, p) < 0) return -1;
            zq_rts(r);
        } else {
            return -1;
        }
        zq_restore(fm, r, SAVED_PER_PLAYER);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
