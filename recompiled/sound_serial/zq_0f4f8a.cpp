// Serial queue: the byte pushed by the caller is written at the write index and counted when the
// ring has room (D0 = 1); in a full ring the write index stays and D0 = 0. A0 is left at the ring.
#include "recompiled/sound_serial/gm_serial.h"

int32_t Zq_0F4F8A(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t index = rd16(fm, GM_SERIAL_WRITE_INDEX);
    r->a[0] = GM_SERIAL_RING;
    // The byte lands even when the ring is full; it is only not counted.
    wr8(fm, ser_slot(index), a.b(4));
    const uint32_t next = ser_next(index);
    if (next != rd16(fm, GM_SERIAL_READ_INDEX)) {
        wr16(fm, GM_SERIAL_WRITE_INDEX, next);
        r->d[0] = 1;
    } else {
        r->d[0] = 0;
    }
    zq_rts(r);
    return 0;
}
