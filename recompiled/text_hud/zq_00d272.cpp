// Round counter: round_counter + 1, at most 99, as the HUD's round number.
#include "recompiled/text_hud/gm_status_hud.h"

namespace {
constexpr uint32_t HUD_RETURN = 0x00D28E;
}

int32_t Zq_00D272(native_mem_t* fm, native_regs_t* r) {
    const int32_t round = rd16s(fm, GM_ROUND_COUNTER);
    // The counter is read signed: 0 shows 1, 98 shows 99, and anything from 99 up stays at 99.
    const uint32_t shown = round < int32_t(HUD_ROUND_SHOWN_MAX) ? uint32_t(round + 1) : HUD_ROUND_SHOWN_MAX;
    zq_set_low16(&r->d[0], shown);
    zq_push16(fm, r, shown);
    zq_push16(fm, r, HUD_ROUND_HUD_CASE);
    if (zq_call(fm, r, HUD_RETURN, Zq_00606A) < 0) return -1;
    // Drops the two argument words, so the return address is on top for zq_rts.
    r->a[7] += 4;
    zq_rts(r);
    return 0;
}
