// One frame of demo input: playback copies the next recorded pair into the demo bytes; recording
// stores the ports' pair in the buffer and hands it on the same way. D0.w is the frame used.
#include "recompiled/coins_eeprom/gm_demo_input.h"

int32_t Zq_045A9C(native_mem_t* fm, native_regs_t* r) {
    const uint32_t mode = rd16(fm, GM_DEMO_MODE);
    if (mode == GM_DEMO_MODE_LIVE) {
        zq_set_low16(&r->d[0], 0);
        zq_rts(r);
        return 0;
    }
    if (mode != GM_DEMO_MODE_PLAYBACK && mode != GM_DEMO_MODE_RECORD) return -1;
    const uint32_t g = rd16(fm, GM_DEMO_INDEX);
    uint32_t from;
    if (mode == GM_DEMO_MODE_PLAYBACK) {
        r->a[0] = rd32(fm, GM_DEMO_SOURCE);
        from = r->a[0] + 2 * g;
    } else {
        // The buffer ends at the demo index and the music state: a longer recording is left to
        // the interpreter rather than written over them.
        if (g >= GM_DEMO_FRAMES) return -1;
        from = GM_DEMO_BUFFER + 2 * g;
        wr8(fm, from, rd8(fm, GM_DEMO_PORT_DIRECTION));
        wr8(fm, from + 1, rd8(fm, GM_DEMO_PORT_BUTTONS));
    }
    wr16(fm, GM_DEMO_INDEX, g + 1);
    wr8(fm, GM_DEMO_BYTES, rd8(fm, from));
    wr8(fm, GM_DEMO_BYTE_BUTTONS, rd8(fm, from + 1));
    zq_set_low16(&r->d[0], g);
    zq_rts(r);
    return 0;
}
