// A byte that alternates between two ROM values with bit 0 of the game's frame counter.
#include "recompiled/panels_displays/gm_palette_markers.h"

int32_t Zq_0469E6(native_mem_t* fm, native_regs_t* r) {
    r->d[0] = rd16(fm, GM_GAME_TICK) & 1;
    wr8(fm, GM_MARKER_TICK_BYTE, rd8(fm, GM_ROM_TICK_BYTES + r->d[0]));
    zq_rts(r);
    return 0;
}
