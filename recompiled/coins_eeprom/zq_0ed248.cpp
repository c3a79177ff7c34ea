// Lockout of both slots of the port shadow at A2: locked while the lock flag is set or the
// credits in credit_work are full, open otherwise.
#include "recompiled/coins_eeprom/gm_coins.h"
#include "recompiled/zq.h"

int32_t Zq_0ED248(native_mem_t* fm, native_regs_t* r) {
    const bool locked = rd8(fm, GM_COIN_LOCK_FLAG) != 0 || rd16(fm, GM_CREDIT_WORK) > COIN_CREDIT_MAX - 1;
    const uint32_t shadow = rd8(fm, r->a[2]);
    wr8(fm, r->a[2], locked ? shadow & ~COIN_OUT_LOCKS : shadow | COIN_OUT_LOCKS);
    zq_rts(r);
    return 0;
}
