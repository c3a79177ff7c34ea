// The two-stages test: bonus code 251 when the previous round was two stages on from this one.
// The result is the carry.
#include "recompiled/rounds_screens/gm_rounds.h"

int32_t Zq_0A9DF8(native_mem_t* fm, native_regs_t* r) {
    zq_set_low16(&r->d[0], 0);
    bool met = false;
    if (rd16s(fm, GM_STAGE_AREA) <= static_cast<int32_t>(GM_ROUNDS_BONUS_LAST_AREA) &&
        (rd8(fm, GM_ROUNDS_TWO_STAGE_A) != 0 || rd8(fm, GM_PLAYER_FELL_FLAG) == 0)) {
        zq_set_low16(&r->d[1], rd16(fm, GM_STAGE_NUMBER) + 2);
        met = rd16(fm, GM_STAGE_NUMBER_PREV) == (r->d[1] & 0xFFFF);
    }
    if (met) wr16(fm, GM_ROUNDS_BONUS_CODE, GM_ROUNDS_TWO_STAGE_CODE);
    zq_cc_put(r, CC_C, met ? CC_C : 0);
    zq_rts(r);
    return 0;
}
