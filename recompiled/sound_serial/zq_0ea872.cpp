// Parameter sender: while the channel of the sound entry of sound_param_code is pending, the eight
// parameter words go out as 0x8C commands, the eighth first, each one published as its own batch.
// Only channel entries (type below 2, taken signed) have a channel to send to.
#include "recompiled/sound_serial/gm_sound.h"

namespace {
constexpr uint32_t ENTRY = 0x0EA872;
} // namespace

int32_t Zq_0EA872(native_mem_t* fm, native_regs_t* r) {
    const native_regs_t entry_regs = *r;
    const uint32_t entry = snd_entry(fm, rd16(fm, SND_PARAM_CODE));
    if (get_signed(fm, entry, SND_ENTRY_TYPE) < static_cast<int32_t>(SND_TYPE_GRID)) {
        const uint32_t ch = rd8(fm, entry + 1);
        r->a[1] = SND_RING;
        for (uint32_t n = SND_PARAM_COUNT; n >= 1; n--) {
            if (rd8(fm, GM_SOUND_PENDING + (ch & SND_CHANNEL_MASK)) == 0) continue;
            zq_set_low16(&r->d[1], snd_position(fm));
            const uint32_t v = rd8(fm, SND_PARAMS + 2 * n + 1);
            if (snd_send(fm, r, ENTRY, {6, SND_CMD_PARAM, ch, n, SND_PARAM_KIND, v}) < 0) return -1;
            snd_publish(fm, r);
        }
    }
    // The routine is called for its effect on the ring; its working registers are given back.
    *r = entry_regs;
    zq_rts(r);
    return 0;
}
