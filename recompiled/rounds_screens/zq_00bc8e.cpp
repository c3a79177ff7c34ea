// Colour cycling of the countdown screen: records 48-55 step through the colour sequence every 16
// ticks, and records 56 and 57 take sprite codes half a cycle apart.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t COLOURS = 0x00BCEA;
constexpr uint32_t SPRITES = 0x00BD78;
constexpr uint32_t COLOUR_STEPS = 6;
constexpr uint32_t FIRST = 48;
constexpr uint32_t SPRITE_FIRST = 56;
} // namespace

int32_t Zq_00BC8E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t tick = rd16(fm, GM_GAME_TICK);
    const uint32_t step = (tick / 16) % COLOUR_STEPS;
    for (uint32_t j = 0; j < 8; j++)
        set(fm, gm_display_record(FIRST + j), SPR_COLOUR, rd8(fm, COLOURS + step + j));
    const uint32_t k = (rd32(fm, GM_SCREEN_FLIP) >> 2) & 7;
    r->d[0] = k;
    r->d[1] = k ^ 4;
    r->a[0] = COLOURS;
    r->a[6] = gm_display_record(SPRITE_FIRST);
    set(fm, r->a[6], SPR_SPRITE, rd16(fm, SPRITES + 2 * k));
    set(fm, r->a[6] + DISPLAY_RECORD_SIZE, SPR_SPRITE, rd16(fm, SPRITES + 2 * (k ^ 4)));
    zq_rts(r);
    return 0;
}
