// Type 3 request body: the entry carries whole commands, length bytes included; its count byte
// (A0 points at it) says how many bytes are copied into the ring from D1 on.
#include "recompiled/sound_serial/gm_sound.h"

int32_t Zq_0F449E(native_mem_t* fm, native_regs_t* r) {
    const uint32_t count = rd8(fm, r->a[0]);
    uint32_t position = r->d[1] & 0xFFFF;
    for (uint32_t i = 0; i < count; i++) {
        wr8(fm, r->a[1] + static_cast<uint32_t>(static_cast<int16_t>(position)), rd8(fm, r->a[0] + 1 + i));
        position = (position + 1) & SND_RING_MASK;
    }
    zq_set_low16(&r->d[1], position);
    zq_rts(r);
    return 0;
}
