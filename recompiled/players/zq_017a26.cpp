// Stage music request: on a new stage, with no freeze and no enemy hold, the stage tune (when it
// was asked for and the demo-sound gate passes) and the stage jingle. The request flag is spent in
// every case.
#include "recompiled/players/gm_player.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {
constexpr uint32_t ENTRY = 0x017A26;
constexpr uint16_t JINGLE_DELAY = 4;
} // namespace

int32_t Zq_017A26(native_mem_t* fm, native_regs_t* r) {
    const uint32_t stage = rd16(fm, GM_STAGE_NUMBER);
    zq_set_low16(&r->d[0], stage);
    if (stage != rd16(fm, GM_STAGE_NUMBER_PREV) && rd16(fm, GM_FREEZE_TIMER) == 0 &&
        rd8(fm, GM_ENEMY_HOLD_FLAG) == 0) {
        if (rd8(fm, PLAYER_STAGE_MUSIC_FLAG) != 0 && gm_demo_sound_gate_open(fm)) {
            wr16(fm, GM_MUSIC_REQUEST, rd16(fm, GM_STAGE_TUNE));
            if (zq_call(fm, r, ENTRY, Zq_045B5C) < 0) return -1;
        }
        wr16(fm, GM_JINGLE_DELAY, JINGLE_DELAY);
        wr16(fm, GM_JINGLE_CODE, rd16(fm, PLAYER_ROUND_PARAM_1));
    }
    wr8(fm, PLAYER_STAGE_MUSIC_FLAG, 0);
    zq_rts(r);
    return 0;
}
