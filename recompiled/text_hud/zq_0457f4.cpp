// Credit line: with two prices during the score row, the insert-coin line while a start can be
// paid; otherwise the credit count for a while after the credits change.
#include "recompiled/text_hud/gm_score_row.h"

namespace {
constexpr uint32_t COPY_RETURN = 0x045858;

// Any credit is enough by itself. Without one, the coin units must reach the price and at least
// one player must be in the may-join state.
bool may_pay(native_mem_t* fm, uint32_t price) {
    if (rd16(fm, GM_CREDITS) != 0) return true;
    const bool joining = rd8(fm, GM_PLAYER_STATE) == SCORE_PLAYER_MAY_JOIN ||
                         rd8(fm, GM_PLAYER_STATE + 1) == SCORE_PLAYER_MAY_JOIN;
    return joining && rd16(fm, GM_COIN_UNITS) >= price;
}
} // namespace

int32_t Zq_0457F4(native_mem_t* fm, native_regs_t* r) {
    const uint32_t price = rd16(fm, GM_CREDIT_PRICE);
    uint32_t map = 0;
    bool draw = false;
    // Equal prices fall through to the credit count, as does a row that is switched off.
    if (rd16(fm, GM_ROM_REGION_WORD) == SCORE_COIN_TWO_PRICES && rd8(fm, GM_HUD_ENABLED) != 0 &&
        price != rd16(fm, GM_CREDIT_PRICE_B)) {
        zq_set_low16(&r->d[0], price);
        if (may_pay(fm, price)) map = SCORE_MAP_INSERT_COIN, draw = true;
    } else {
        const uint32_t timer = rd8(fm, GM_CREDIT_BLINK_TIMER);
        if (timer != 0) wr8(fm, GM_CREDIT_BLINK_TIMER, timer - 1);
        // The test uses the value before the decrement: a timer of 3 draws on two calls, at 3 and
        // 2, and the call that finds 1 clears the line.
        if (timer > 1) {
            const uint32_t credits = rd16(fm, GM_CREDITS);
            zq_set_low16(&r->d[0], credits);
            // The table holds one map pointer per credit count: 2 credits read the one 8 bytes in.
            map = rd32(fm,
                       SCORE_ROM_CREDIT_MAPS + static_cast<uint32_t>(zq_signed<16>((4 * credits) & 0xFFFF)));
            draw = true;
        }
    }
    if (draw) {
        if (pf_copy_map(fm, r, COPY_RETURN, map, SCORE_ATTR_MESSAGE, SCORE_CREDIT_LINE) < 0) return -1;
    } else {
        // Runs on every call with nothing to draw, which removes what an earlier call left.
        score_clear_line(fm, r, SCORE_CREDIT_LINE, SCORE_CREDIT_LINE_BYTES);
    }
    zq_rts(r);
    return 0;
}
