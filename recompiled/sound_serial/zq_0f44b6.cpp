// Stop request: the sound entry of the pushed code is stopped (channel types release their pending
// channel, grid types their element), with no gate and no limit; the write position is published
// after it. D0-D2 and A0-A3 keep their values.
#include "recompiled/sound_serial/gm_sound.h"

namespace {
constexpr uint32_t ENTRY = 0x0F44B6;
constexpr uint16_t KEPT = ZQ_DN(0, 2) | ZQ_AN(0, 3);
} // namespace

int32_t Zq_0F44B6(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t entry = snd_entry(fm, a.w(4));
    const uint32_t type = get(fm, entry, SND_ENTRY_TYPE);
    if (type > SND_TYPE_NONE) return -1; // decided before the first port write
    zq_save(fm, r, KEPT);
    zq_set_low16(&r->d[1], snd_position(fm));
    r->a[1] = SND_RING;
    r->a[0] = entry + 1;
    if (type == SND_TYPE_CHANNEL || type == SND_TYPE_CHANNEL_Q) {
        if (zq_call(fm, r, ENTRY, Zq_0F44F8) < 0) return -1;
    } else if (type == SND_TYPE_GRID) {
        if (zq_call(fm, r, ENTRY, Zq_0F4530) < 0) return -1;
    }
    snd_publish(fm, r);
    zq_restore(fm, r, KEPT);
    zq_rts(r);
    return 0;
}
