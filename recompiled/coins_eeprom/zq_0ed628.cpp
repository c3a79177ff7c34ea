// Coin input sampling: the coin and service inputs of this frame and their edges, and the
// lockout and meter shadows out to their ports.
#include "recompiled/coins_eeprom/gm_coins.h"
#include "recompiled/zq.h"

int32_t Zq_0ED628(native_mem_t* fm, native_regs_t* r) {
    const uint32_t now = (rd8(fm, GM_PORT_COINS) & 0xF0) | (rd8(fm, GM_PORT_SERVICE) & 0x0F);
    const uint32_t prev = rd8(fm, GM_COIN_PORT_NOW);
    wr8(fm, GM_COIN_PORT_PREV, prev);
    wr8(fm, GM_COIN_PORT_NOW, now);
    wr8(fm, GM_PORT_COIN_A, rd8(fm, GM_COIN_PORT_A));
    wr8(fm, GM_PORT_COIN_B, rd8(fm, GM_COIN_PORT_B));
    wr8(fm, GM_COIN_PORT_PRESSED, prev & ~now);
    wr8(fm, GM_COIN_PORT_RELEASED, now & ~prev);
    zq_rts(r);
    return 0;
}
