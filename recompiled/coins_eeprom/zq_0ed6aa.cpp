// Lets the lockout follow the credits again.
#include "recompiled/coins_eeprom/gm_coins.h"
#include "recompiled/zq.h"

int32_t Zq_0ED6AA(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GM_COIN_LOCK_FLAG, 0);
    zq_rts(r);
    return 0;
}
