// Serial message of the second kind: 0xA8 + n, the number as two packed-BCD bytes, 0xFF.
#include "recompiled/sound_serial/gm_serial.h"

int32_t Zq_0F4C84(native_mem_t* fm, native_regs_t* r) {
    return ser_message(fm, r, 0x0F4C84, SER_MSG_SECOND_KIND);
}
