// Channel stop: the channel of the entry (A0 at its channel byte) is released when it is pending:
// its pending byte is cleared and a level 0 and a release command go out from D1 on.
#include "recompiled/sound_serial/gm_sound.h"

namespace {
constexpr uint32_t ENTRY = 0x0F44F8;
} // namespace

int32_t Zq_0F44F8(native_mem_t* fm, native_regs_t* r) {
    const uint32_t slot = GM_SOUND_PENDING + (rd8(fm, r->a[0]) & SND_CHANNEL_MASK);
    const uint32_t b = rd8(fm, slot);
    if (b != 0) {
        wr8(fm, slot, 0);
        if (snd_send(fm, r, ENTRY, {4, SND_CMD_LEVEL, b, 0}) < 0) return -1;
        if (snd_send(fm, r, ENTRY, {3, SND_CMD_RELEASE, b}) < 0) return -1;
    }
    zq_rts(r);
    return 0;
}
