// Serial send: the oldest queued byte goes out as one 10-bit frame and leaves the ring (D0 = 1);
// an empty ring gives D0 = 0. The other registers keep their values.
#include "recompiled/sound_serial/gm_serial.h"

namespace {
constexpr uint32_t ENTRY = 0x0F4EF6;
} // namespace

int32_t Zq_0F4EF6(native_mem_t* fm, native_regs_t* r) {
    const native_regs_t saved = *r;
    const uint32_t index = rd16(fm, GM_SERIAL_READ_INDEX);
    uint32_t sent = 0;
    if (index != rd16(fm, GM_SERIAL_WRITE_INDEX)) {
        const uint32_t b = rd8(fm, ser_slot(index));
        zq_push16(fm, r, SER_STOP_BIT | (b << 1));
        if (zq_call(fm, r, ENTRY, Zq_0F4C1C) < 0) return -1;
        r->a[7] += 2;
        wr16(fm, GM_SERIAL_READ_INDEX, ser_next(index));
        sent = 1;
    }
    ser_give_back(r, saved);
    r->d[0] = sent;
    zq_rts(r);
    return 0;
}
