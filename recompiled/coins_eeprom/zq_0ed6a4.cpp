// Locks every coin slot from the next frame's lockout on.
#include "recompiled/coins_eeprom/gm_coins.h"
#include "recompiled/zq.h"

int32_t Zq_0ED6A4(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GM_COIN_LOCK_FLAG, 0xFF);
    zq_rts(r);
    return 0;
}
