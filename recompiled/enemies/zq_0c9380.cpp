// Per-frame enemy manager: the deal of players to enemies, the special objects, and the end of a
// special phase when its music countdown runs out. While one of the first four special objects is
// live the interpreter runs the frame.
#include "recompiled/enemies/gm_enemy_manager.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {
constexpr uint32_t DEAL_RETURN = 0x0C9384;
constexpr uint32_t SPECIALS_RETURN = 0x0C9388;
constexpr uint32_t SPECIAL_TEST_RETURN = 0x0C938C;
constexpr uint32_t MUSIC_STEP_RETURN = 0x0C9390;
constexpr uint32_t MUSIC_STOP_RETURN = 0x0C9A8A;
constexpr uint32_t END_SOUND_RETURN = 0x0C9ABC;
constexpr uint32_t ALT_MUSIC_RETURN = 0x0C9AE8;
constexpr uint32_t STAGE_TUNE_RETURN = 0x0C9B0A;
constexpr uint16_t SPECIAL_TEST_SAVED = ZQ_DN(0, 5) | ZQ_AN(0, 4) | ZQ_A6;
constexpr uint16_t AREA_WITHOUT_ALT_MUSIC = 16;

// The countdown of a special phase and its ending: the stage's sound and the saved music when the
// stage stayed, the next stage's tune and jingle otherwise.
int32_t music_step(native_mem_t* fm, native_regs_t* r) {
    if (rd8(fm, GM_BONUS_STATE_FLAG) == 0) {
        if (!(rd8(fm, GM_TARGET_STATE) & GM_EMGR_STATE_PHASE)) return 0;
        const int32_t t = static_cast<int16_t>(rd16(fm, GM_EMGR_MUSIC_TIMER)) - 1;
        wr16(fm, GM_EMGR_MUSIC_TIMER, static_cast<uint32_t>(t));
        if (t >= 0) return 0;
        const uint32_t area = rd16(fm, GM_STAGE_AREA);
        if (rd16(fm, GM_STAGE_NUMBER) == rd16(fm, GM_STAGE_NUMBER_PREV)) {
            const uint32_t c = rd16(fm, GM_EMGR_ROM_END_SOUNDS + 2 * area);
            if (gm_demo_gated_music(fm, r, MUSIC_STOP_RETURN, GM_MUSIC_NONE) < 0) return -1;
            if (rd16(fm, GM_EMGR_MUSIC_FLAG) == 0) {
                if (gm_gated_sound(fm, r, END_SOUND_RETURN, c, GateClause::lets_139_through) < 0) return -1;
                wr16(fm, GM_MUSIC_CURRENT, rd16(fm, GM_EMGR_MUSIC_SAVED_CODE));
            } else if (area != AREA_WITHOUT_ALT_MUSIC) {
                if (gm_demo_gated_music(fm, r, ALT_MUSIC_RETURN, GM_EMGR_MUSIC_ALT_END) < 0) return -1;
            }
        } else if (rd8(fm, GM_TARGET_REQUEST) == 0) {
            if (gm_demo_gated_music(fm, r, STAGE_TUNE_RETURN, rd16(fm, GM_STAGE_TUNE)) < 0) return -1;
            wr16(fm, GM_JINGLE_DELAY, 4);
            wr16(fm, GM_JINGLE_CODE, rd16(fm, GM_ROUND_PARAMS));
        }
    }
    wr8(fm, GM_TARGET_REQUEST, 0);
    wr16(fm, GM_EMGR_MUSIC_TIMER, GM_EMGR_MUSIC_FRAMES);
    wr8(fm, GM_TARGET_STATE, rd8(fm, GM_TARGET_STATE) & ~GM_EMGR_STATE_PHASE);
    return 0;
}
} // namespace

int32_t Zq_0C9380(native_mem_t* fm, native_regs_t* r) {
    if (zq_call(fm, r, DEAL_RETURN, Zq_0C9392) < 0) return -1;
    if (zq_call(fm, r, SPECIALS_RETURN, Zq_0C960C) < 0) return -1;

    zq_push32(fm, r, SPECIAL_TEST_RETURN);
    zq_save(fm, r, SPECIAL_TEST_SAVED);
    for (uint32_t i = 0; i < GM_EMGR_SPECIAL_RECORDS; i++)
        if (emgr_special_live(fm, i)) return -1;
    zq_restore(fm, r, SPECIAL_TEST_SAVED);
    zq_rts(r);

    zq_push32(fm, r, MUSIC_STEP_RETURN);
    zq_save(fm, r, ZQ_D0);
    if (music_step(fm, r) < 0) return -1;
    zq_restore(fm, r, ZQ_D0);
    zq_rts(r);

    zq_rts(r);
    return 0;
}
