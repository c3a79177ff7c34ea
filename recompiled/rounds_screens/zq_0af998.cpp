// Bonus-code step: some bonus codes change the playfield when they are earned (playfield 4 cleared
// and scrolled, a tile map drawn), chosen by the item type of the code.
#include "recompiled/rounds_screens/gm_rounds.h"
#include "recompiled/scenes_title/gm_scene.h"

namespace {
constexpr uint32_t STEP_RAISED = 0x0AFB3C;
constexpr uint32_t STEP_MAP = 0x0AFB0E;
constexpr uint32_t MAP_CLEAR_RETURN = 0x0AFB18;
constexpr uint32_t MAP = 0x0843EA, MAP_ATTRIBUTE = 120, MAP_DESTINATION = 0x617100, MAP_RETURN = 0x0AFB36;
constexpr uint32_t STEP_NONE = 0x0AF9AC;
constexpr uint32_t RAISED_CLEAR_RETURN = 0x0AFB42;
constexpr uint32_t PLAYFIELD_4 = 0x616000;
constexpr uint32_t PLAYFIELD_AREA = 0x2000;
constexpr uint32_t SCROLL_RAISED = 0xFF000000; // integer part -256
} // namespace

int32_t Zq_0AF998(native_mem_t* fm, native_regs_t* r) {
    const uint32_t code = rd16(fm, GM_ROUNDS_BONUS_CODE);
    zq_set_low16(&r->d[0], code);
    if (code != 0) {
        const uint32_t type = get(fm, GM_ROM_ITEM_TABLE + 8 * code, GM_ROUNDS_ITEM_TYPE);
        zq_set_low16(&r->d[1], type - GM_ROUNDS_ITEM_TYPE_FIRST);
        const uint32_t index = static_cast<uint32_t>(static_cast<int16_t>(r->d[1] & 0xFFFF));
        const uint32_t step = rd32(fm, GM_ROUNDS_ROM_CODE_STEPS + 4 * index);
        // A step this code does not know is left to the game's code.
        if (step == STEP_RAISED || step == STEP_MAP) {
            const bool map = step == STEP_MAP;
            if (map) wr16(fm, GM_ZOOM_PARAM, 0);
            rounds_step_enter(fm, r, map ? MAP_CLEAR_RETURN : RAISED_CLEAR_RETURN);
            zq_save(fm, r, ZQ_D0 | ZQ_A0);
            for (uint32_t i = 0; i < PLAYFIELD_AREA; i += 4) wr32(fm, PLAYFIELD_4 + i, 0);
            zq_restore(fm, r, ZQ_D0 | ZQ_A0);
            rounds_step_leave(r);
            wr32(fm, GM_SCROLL_X + 12, 0);
            wr32(fm, GM_SCROLL_Y + 12, map ? 0 : SCROLL_RAISED);
            if (map && scene_tile_map(fm, r, MAP_RETURN, MAP, MAP_ATTRIBUTE, MAP_DESTINATION) < 0) return -1;
        } else if (step != STEP_NONE) {
            return -1;
        }
    }
    zq_rts(r);
    return 0;
}
