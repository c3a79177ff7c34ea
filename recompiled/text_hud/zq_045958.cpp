// Countdown shown: the label, the record (A6) made live when it was not, the seconds left of the
// counting player's special timer as a HUD number, and a tick sound once a second.
#include "recompiled/sound_serial/gm_music.h"
#include "recompiled/text_hud/gm_score_row.h"

namespace {
constexpr uint32_t COPY_RETURN = 0x04596E;
constexpr uint32_t HUD_RETURN = 0x0459D2;
constexpr uint32_t TICK_RETURN = 0x045A10;
constexpr uint32_t LAST_TICK_FRAME = SCORE_FRAMES_PER_SECOND - 1;
} // namespace

int32_t Zq_045958(native_mem_t* fm, native_regs_t* r) {
    if (pf_copy_map(fm, r, COPY_RETURN, SCORE_MAP_COUNTDOWN, SCORE_ATTR_MESSAGE, SCORE_COUNTDOWN_LINE) < 0)
        return -1;
    const uint32_t rec = r->a[6];
    if ((get(fm, rec, SPR_FLAGS) & SPR_FLAG_LIVE) == 0)
        hud_record(fm, rec, SCORE_FLAGS_SHOWN, 0, 0, 0x1140, 0, SCORE_DEPTH);
    if (rd16(fm, GM_PANEL_STATE) == SCORE_PANEL_COUNTING)
        zq_set_low16(&r->d[0], rd16(fm, SCORE_SPECIAL_TIMER_P1));
    else if (rd16(fm, GM_PANEL_STATE + 2) == SCORE_PANEL_COUNTING)
        zq_set_low16(&r->d[0], rd16(fm, SCORE_SPECIAL_TIMER_P2));
    if (r->d[0] & 0x8000) zq_set_low16(&r->d[0], 0);
    if (!zq_divu(r, &r->d[0], SCORE_FRAMES_PER_SECOND)) return -1;
    zq_push16(fm, r, r->d[0] & SCORE_COUNTDOWN_SECONDS_MASK);
    zq_push16(fm, r, SCORE_COUNTDOWN_HUD_CASE);
    if (zq_call(fm, r, HUD_RETURN, Zq_00606A) < 0) return -1;
    r->a[7] += 4;
    r->d[0] = (r->d[0] << 16) | (r->d[0] >> 16);
    if ((r->d[0] & 0xFFFF) == LAST_TICK_FRAME && !music_gate_mutes(fm, SCORE_COUNTDOWN_TICK)) {
        wr16(fm, GM_LAST_SOUND, SCORE_COUNTDOWN_TICK);
        if (music_request_sound(fm, r, TICK_RETURN, SCORE_COUNTDOWN_TICK) < 0) return -1;
    }
    zq_rts(r);
    return 0;
}
