// Serial line reset: the ring is emptied, the line is held idle and given a break, and the reset
// announcement with the region as one packed-BCD byte is queued. The registers keep their values.
#include "recompiled/sound_serial/gm_serial.h"

namespace {
constexpr uint32_t ENTRY = 0x0F4EA2;
constexpr uint32_t RESET_VALUES[] = {SER_RESET_IDLE, SER_RESET_BREAK};
} // namespace

int32_t Zq_0F4EA2(native_mem_t* fm, native_regs_t* r) {
    const native_regs_t saved = *r;
    wr16(fm, GM_SERIAL_WRITE_INDEX, 0);
    wr16(fm, GM_SERIAL_READ_INDEX, 0);
    wr8(fm, SER_PORT_SHADOW, rd8(fm, SER_PORT_SHADOW) | SER_DATA_BIT | SER_CLOCK_BIT);
    for (uint32_t raw : RESET_VALUES) {
        zq_push16(fm, r, raw);
        if (zq_call(fm, r, ENTRY, Zq_0F4C1C) < 0) return -1;
        r->a[7] += 2;
    }
    if (ser_queue(fm, r, ENTRY, SER_MSG_RESET) < 0) return -1;
    if (ser_digits(fm, r, ENTRY, static_cast<uint32_t>(rd16s(fm, GM_ROM_REGION_WORD)), 2) < 0) return -1;
    if (ser_queue(fm, r, ENTRY, ser_pack(fm, GM_SERIAL_DIGITS)) < 0) return -1;
    if (ser_queue(fm, r, ENTRY, SER_MSG_END) < 0) return -1;
    ser_give_back(r, saved);
    zq_rts(r);
    return 0;
}
