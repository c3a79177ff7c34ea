// Takes the price of a start: one credit, or the price in coin units, borrowing a credit's worth
// of units when the units do not cover it. The coin units are changed with interrupts masked, as
// the coin routine of the frame interrupt also counts them.
#include "recompiled/coins_eeprom/gm_coins.h"
#include "recompiled/zq.h"

int32_t Zq_0ED5F0(native_mem_t* fm, native_regs_t* r) {
    const uint32_t price = rd16(fm, GM_CREDIT_PRICE);
    zq_set_low16(&r->d[0], price);
    if (price == 0) {
        wr16(fm, GM_CREDITS, rd16(fm, GM_CREDITS) - 1);
    } else {
        const uint32_t units = rd16(fm, GM_COIN_UNITS);
        if (static_cast<int16_t>(units) < static_cast<int16_t>(price)) {
            wr16(fm, GM_CREDITS, rd16(fm, GM_CREDITS) - 1);
            const uint32_t borrowed = rd16(fm, GM_CREDIT_PRICE_B) - price;
            zq_set_low16(&r->d[0], borrowed);
            wr16(fm, GM_COIN_UNITS, units + borrowed);
        } else {
            wr16(fm, GM_COIN_UNITS, units - price);
        }
        r->sr &= ~SR_MASK_BITS;
    }
    zq_rts(r);
    return 0;
}
