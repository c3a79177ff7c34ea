// Countdown cleared: its line of the playfield blanked and its record (A6) no longer live.
#include "recompiled/text_hud/gm_score_row.h"

int32_t Zq_045904(native_mem_t* fm, native_regs_t* r) {
    score_clear_line(fm, r, SCORE_COUNTDOWN_LINE, SCORE_COUNTDOWN_LINE_BYTES);
    score_flag(fm, r->a[6], SPR_FLAG_LIVE, false);
    zq_rts(r);
    return 0;
}
