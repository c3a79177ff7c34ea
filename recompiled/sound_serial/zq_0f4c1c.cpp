// Serial shifter: the pushed 10-bit value goes out on the port bit by bit from bit 0, each bit set
// on the data line and then clocked by a falling and a rising edge (valid on the rising one).
#include "recompiled/sound_serial/gm_serial.h"

int32_t Zq_0F4C1C(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    uint32_t value = a.w(4);
    uint32_t shadow = rd8(fm, SER_PORT_SHADOW);
    for (int bit = 0; bit < SER_FRAME_BITS; bit++) {
        shadow = (shadow & ~SER_DATA_BIT) | (value & SER_DATA_BIT);
        wr8(fm, SER_PORT, shadow);
        shadow &= ~SER_CLOCK_BIT;
        wr8(fm, SER_PORT, shadow);
        shadow |= SER_CLOCK_BIT;
        wr8(fm, SER_PORT, shadow);
        value >>= 1;
    }
    wr8(fm, SER_PORT_SHADOW, shadow);
    zq_set_low16(&r->d[0], value);
    r->d[1] = 0x0000FFFF; // the bit loop's counter, run out
    r->a[0] = SER_PORT_SHADOW;
    r->a[1] = SER_PORT;
    zq_rts(r);
    return 0;
}
