// Back to live input: both channels read the board's ports again. A recording still running is
// left to the interpreter.
#include "recompiled/coins_eeprom/gm_demo_input.h"

int32_t Zq_045AFA(native_mem_t* fm, native_regs_t* r) {
    if (rd16(fm, GM_DEMO_MODE) == GM_DEMO_MODE_RECORD) return -1;
    demo_route_channels(fm, GM_DEMO_PORT_DIRECTION, GM_DEMO_PORT_BUTTONS);
    zq_rts(r);
    return 0;
}
