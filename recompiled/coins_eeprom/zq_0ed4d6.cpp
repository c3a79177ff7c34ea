// Switch timer of one coin slot (A0 its coin_slot_t, D2 its input bit, D1 the inputs): counts the
// frames the switch is held and bails on a jam, whose handling is left to the game's own code.
#include "recompiled/coins_eeprom/gm_coins.h"
#include "recompiled/zq.h"

int32_t Zq_0ED4D6(native_mem_t* fm, native_regs_t* r) {
    const uint32_t slot = r->a[0];
    if ((r->d[1] >> (r->d[2] & 31)) & 1 || rd8(fm, GM_COIN_INHIBIT) != 0) {
        set(fm, slot, COIN_SLOT_TIMER, 0);
    } else {
        const uint32_t held = (get(fm, slot, COIN_SLOT_TIMER) + 1) & 0xFF;
        set(fm, slot, COIN_SLOT_TIMER, held);
        if (held > COIN_JAM_FRAMES) return -1;
    }
    zq_rts(r);
    return 0;
}
