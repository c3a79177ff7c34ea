// Starts demo playback or recording: both input channels read the demo bytes from now on, the frame
// index restarts and the recording buffer is cleared.
#include "recompiled/coins_eeprom/gm_demo_input.h"

int32_t Zq_045A56(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    wr16(fm, GM_DEMO_INDEX, 0);
    wr32(fm, GM_DEMO_SOURCE, a.l(4));
    demo_route_channels(fm, GM_DEMO_BYTES, GM_DEMO_BYTE_BUTTONS);
    for (uint32_t i = 0; i < GM_DEMO_FRAMES; i++) wr16(fm, GM_DEMO_BUFFER + 2 * i, 0);
    zq_rts(r);
    return 0;
}
