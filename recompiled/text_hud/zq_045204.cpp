// Score-row signs set up: the stage sign (record 3) and the three signs of the row (records 7-9).
#include "recompiled/text_hud/gm_score_row.h"

int32_t Zq_045204(native_mem_t* fm, native_regs_t* r) {
    hud_record(fm, SCORE_STAGE_RECORD, SPR_FLAG_LIVE, 160, 111, 0x10C6, 0, SCORE_DEPTH);
    struct sign_t {
        uint32_t rec, x, sprite;
    };
    constexpr sign_t signs[] = {
        {SCORE_P1_RECORD, 8, 0x10C1}, {SCORE_P2_RECORD, 216, 0x10C2}, {SCORE_TOP_RECORD, 112, 0x10C0}};
    for (const sign_t& s : signs)
        hud_record(fm, s.rec, SCORE_FLAGS_SHOWN, s.x, 0xFFFF, s.sprite, 0, SCORE_DEPTH);
    r->a[6] = SCORE_TOP_RECORD;
    zq_rts(r);
    return 0;
}
