// Credit display value in D0: 0 while credits exist, the coins still needed toward the next
// credit, or 0xFF in the low byte when nothing has been paid. Only the part written changes.
#include "recompiled/boot_startup/gm_startup.h"

int32_t Zq_0015D0(native_mem_t* fm, native_regs_t* r) {
    const uint32_t credits = rd16(fm, GM_CREDITS);
    if (rd16(fm, GM_CREDIT_PRICE) != 0) {
        if (credits != 0) {
            r->d[0] = 0;
        } else {
            const uint32_t units = rd16(fm, GM_COIN_UNITS);
            if (units != 0)
                zq_set_low16(&r->d[0], rd16(fm, GM_CREDIT_PRICE_B) - units);
            else
                zq_set_low8(&r->d[0], 0xFF);
        }
    } else {
        zq_set_low8(&r->d[0], credits != 0 ? 0 : 0xFF);
    }
    zq_rts(r);
    return 0;
}
