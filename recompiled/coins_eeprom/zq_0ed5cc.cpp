// Coins still needed for a start, in D0's low word: 0 once a start can be paid; 255 when a start
// costs one credit and there is none.
#include "recompiled/coins_eeprom/gm_coins.h"
#include "recompiled/zq.h"

namespace {
constexpr uint32_t NO_CREDIT = 255;
}

int32_t Zq_0ED5CC(native_mem_t* fm, native_regs_t* r) {
    const uint32_t price = rd16(fm, GM_CREDIT_PRICE);
    const bool credits = rd16(fm, GM_CREDITS) != 0;
    if (price != 0) {
        const uint32_t units = rd16(fm, GM_COIN_UNITS);
        if (static_cast<int16_t>(price) <= static_cast<int16_t>(units) || credits)
            r->d[0] = 0;
        else
            zq_set_low16(&r->d[0], price - units);
    } else {
        zq_set_low16(&r->d[0], credits ? 0 : NO_CREDIT);
    }
    zq_rts(r);
    return 0;
}
