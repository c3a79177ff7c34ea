// Coin system reset: inputs taken as idle, every switch timer at the jam limit (so a switch held
// from power-on is a jam at once), the coin mode from the settings, the slots locked.
#include "recompiled/coins_eeprom/gm_coins.h"
#include "recompiled/zq.h"

int32_t Zq_0ECF26(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GM_COIN_PORT_NOW, 0xFF);
    for (uint32_t n = 0; n < COIN_SLOT_COUNT; n++)
        set(fm, GM_COIN_SLOTS + COIN_SLOT_SIZE * n, COIN_SLOT_TIMER, COIN_JAM_FRAMES);
    const uint32_t mode = (rd16(fm, GM_GAME_SETTINGS) >> COIN_MODE_SHIFT) & COIN_MODE_MASK;
    wr8(fm, GM_COIN_MODE, mode);
    r->d[3] = mode;
    zq_cc_put(r, CC_Z, mode == 0 ? CC_Z : 0);
    wr8(fm, GM_COIN_LOCK_FLAG, 0xFF);
    zq_rts(r);
    return 0;
}
