// Sound request: the code pushed by the caller passes the mute gates and the ROM limit, and its
// sound entry becomes commands in the shared-RAM ring; the new write position is published once,
// after the whole batch. D0-D2 and A0-A2 keep their values.
#include "recompiled/sound_serial/gm_sound.h"

namespace {

constexpr uint32_t ENTRY = 0x0F42E6;
constexpr uint16_t KEPT = ZQ_DN(0, 2) | ZQ_AN(0, 2);

bool passes_gates(native_mem_t* fm, uint32_t code) {
    const uint32_t mode = rd8(fm, GM_SOUND_MODE);
    const bool refused_bit = (code & SND_CODE_REFUSED_BIT) != 0;
    if (mode == SND_MODE_SILENT) return false;
    if (mode == SND_MODE_UNMUTED) return !refused_bit;
    return code == SND_CODE_ALWAYS || (rd8(fm, GM_SOUND_MUTE) == 0 && !refused_bit);
}

// Types 0 and 1: the channel is marked pending and started; a channel byte with bit 7 set starts
// its twin channel (bit 7 clear) too.
int32_t start_channel(native_mem_t* fm, native_regs_t* r, uint32_t entry, uint32_t type) {
    const uint32_t v = rd8(fm, entry + 1), p = rd8(fm, entry + 2);
    wr8(fm, GM_SOUND_PENDING + (v & SND_CHANNEL_MASK), v);
    if (snd_send(fm, r, ENTRY, {3, SND_CMD_START, v}) < 0) return -1;
    if (snd_send(fm, r, ENTRY, {4, SND_CMD_LEVEL, v, p}) < 0) return -1;
    if (type == SND_TYPE_CHANNEL) {
        if ((v & SND_CHANNEL_TWIN) && snd_send(fm, r, ENTRY, {4, SND_CMD_LEVEL, v & SND_CHANNEL_MASK, p}) < 0)
            return -1;
        return 0;
    }
    return snd_send(fm, r, ENTRY, {4, SND_CMD_Q, v, rd8(fm, entry + 3)});
}

} // namespace

int32_t Zq_0F42E6(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t code = a.w(4);
    zq_save(fm, r, KEPT);
    const bool sent = passes_gates(fm, code) && zq_signed<16>(code) <= rd16s(fm, GM_ROM_SOUND_LIMIT);
    if (sent) {
        const uint32_t entry = snd_entry(fm, code);
        const uint32_t type = get(fm, entry, SND_ENTRY_TYPE);
        if (type > SND_TYPE_NONE) return -1; // decided before the first port write
        zq_set_low16(&r->d[1], snd_position(fm));
        r->a[1] = SND_RING;
        r->a[0] = entry + 1;
        int32_t done = 0;
        if (type == SND_TYPE_CHANNEL || type == SND_TYPE_CHANNEL_Q)
            done = start_channel(fm, r, entry, type);
        else if (type == SND_TYPE_GRID)
            done = zq_call(fm, r, ENTRY, Zq_0F440E);
        else if (type == SND_TYPE_RAW)
            done = zq_call(fm, r, ENTRY, Zq_0F449E);
        if (done < 0) return -1;
        snd_publish(fm, r);
    }
    zq_restore(fm, r, KEPT);
    zq_rts(r);
    return 0;
}
