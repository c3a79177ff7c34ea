// Locks all four coin slots in the port shadows; the ports follow at the next coin sampling.
#include "recompiled/coins_eeprom/gm_coins.h"
#include "recompiled/zq.h"

int32_t Zq_0ED670(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GM_COIN_PORT_A, rd8(fm, GM_COIN_PORT_A) & ~COIN_OUT_LOCKS);
    wr8(fm, GM_COIN_PORT_B, rd8(fm, GM_COIN_PORT_B) & ~COIN_OUT_LOCKS);
    zq_rts(r);
    return 0;
}
