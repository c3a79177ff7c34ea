// The button-hold counters: each player's counts the frames button 1 is held (up to 0xFFFF) and
// restarts on its release; button_hold_long says it has been held for 120 frames or more. The test
// is on 119 minus the count as a signed word, so from 32,888 frames on it wraps back to 0, as the
// game has it.
#include "recompiled/coins_eeprom/gm_demo_input.h"

int32_t Zq_045D60(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t p = 0; p < 2; p++) {
        const uint32_t ch = GM_INPUT_PLAYER_1 + GM_INPUT_CHANNEL_SIZE * p;
        const uint32_t hold = GM_DEMO_HOLD + 2 * p;
        if (get(fm, ch, INCH_NOW) & GM_DEMO_HOLD_BUTTON) {
            const uint32_t next = (rd16(fm, hold) + 1) & 0xFFFF;
            zq_set_low16(&r->d[0], next);
            if (next != 0) wr16(fm, hold, next);
        } else if (get(fm, ch, INCH_PREVIOUS) & GM_DEMO_HOLD_BUTTON) {
            wr16(fm, hold, 0);
        }
        const int16_t left = static_cast<int16_t>((GM_DEMO_HOLD_LONG_AFTER - rd16(fm, hold)) & 0xFFFF);
        wr8(fm, GM_BUTTON_HOLD_LONG + p, left < 0 ? 1 : 0);
    }
    zq_rts(r);
    return 0;
}
