// Sound ring writer: appends the command built in sound_cmd to the ring in shared RAM, byte for
// byte at the write position in D1 (A1 the ring), and returns the position after it.
#include "recompiled/sound_serial/gm_sound.h"

int32_t Zq_0F4238(native_mem_t* fm, native_regs_t* r) {
    const uint32_t length = rd8(fm, GM_SOUND_CMD);
    uint32_t position = r->d[1] & 0xFFFF;
    // The first byte goes where the caller says; only the following ones wrap. A length of 0 or 1
    // copies the length byte alone.
    wr8(fm, r->a[1] + static_cast<uint32_t>(static_cast<int16_t>(position)), length);
    uint32_t from = GM_SOUND_CMD + 1;
    for (uint32_t i = 1; i < length; i++) {
        position = (position + 1) & SND_RING_MASK;
        wr8(fm, r->a[1] + position, rd8(fm, from++));
    }
    position = (position + 1) & SND_RING_MASK;
    zq_set_low16(&r->d[1], position);
    zq_set_low16(&r->d[0], 0xFFFF); // the copy loop's counter, run out
    r->a[2] = from;
    zq_rts(r);
    return 0;
}
