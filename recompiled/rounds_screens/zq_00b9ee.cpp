// Starting stage of a game: the stage of the start index chosen by the players, or the fixed
// stage that a ROM switch forces.
#include "recompiled/rounds_screens/gm_rounds.h"

int32_t Zq_00B9EE(native_mem_t* fm, native_regs_t* r) {
    if (rd16(fm, GM_ROUNDS_ROM_START_OVERRIDE) != 0) {
        wr16(fm, GM_STAGE_AREA, GM_ROUNDS_OVERRIDE_AREA);
        wr16(fm, GM_STAGE_NUMBER, GM_ROUNDS_OVERRIDE_STAGE);
    } else {
        const uint32_t n = rd16(fm, GM_ROUNDS_START_SELECT) & 7;
        zq_set_low16(&r->d[0], n);
        wr16(fm, GM_ROUNDS_START_INDEX, n);
        wr16(fm, GM_STAGE_AREA, rd16(fm, GM_ROUNDS_ROM_START_TABLE + 4 * n));
        wr16(fm, GM_STAGE_NUMBER, rd16(fm, GM_ROUNDS_ROM_START_TABLE + 4 * n + 2));
    }
    zq_rts(r);
    return 0;
}
