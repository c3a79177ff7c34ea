// Playfield clears for a new scene: playfields 2-4 cleared and the scene routine and first layer
// dropped. On the player-timer stage and in round setting 0 the game's own code does it all.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t CLEAR_2_RETURN = 0x00CFB6;
constexpr uint32_t CLEAR_3_RETURN = 0x00CFBC;
constexpr uint32_t CLEAR_4_RETURN = 0x00CFC2;
} // namespace

int32_t Zq_00CFAC(native_mem_t* fm, native_regs_t* r) {
    if (rd16(fm, GM_STAGE_AREA) == GM_ROUNDS_STAGE_AREA_PLAYER_TIMERS || rd8(fm, GM_ROUND_SETTING) == 0)
        return -1;
    zq_save(fm, r, GM_ROUNDS_SCENE_SAVED);
    if (rounds_playfield_clears(fm, r, CLEAR_2_RETURN, CLEAR_3_RETURN, CLEAR_4_RETURN) < 0) return -1;
    wr32(fm, GM_SCENE_LAYER_PTR, 0);
    wr32(fm, GM_SCENE_LAYER_TABLE, 0);
    zq_restore(fm, r, GM_ROUNDS_SCENE_SAVED);
    zq_rts(r);
    return 0;
}
