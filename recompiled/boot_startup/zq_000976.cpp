// Credits watch: when the credits changed since the last look, the credit display blinks.
#include "recompiled/boot_startup/gm_startup.h"

int32_t Zq_000976(native_mem_t* fm, native_regs_t* r) {
    zq_set_low16(&r->d[0], rd16(fm, GS_CREDITS_SEEN));
    const uint32_t credits = rd16(fm, GM_CREDITS);
    wr16(fm, GS_CREDITS_SEEN, credits);
    zq_cmp<16>(r, r->d[0], credits);
    if ((r->d[0] & 0xFFFF) != credits) {
        wr8(fm, GM_CREDIT_BLINK_TIMER, GS_CREDIT_BLINK_FRAMES);
        wr16(fm, GS_BLINK_OBJECT_A, GS_BLINK_OBJECT_TIME);
        wr16(fm, GS_BLINK_OBJECT_B, GS_BLINK_OBJECT_TIME);
        zq_tst<16>(r, GS_BLINK_OBJECT_TIME);
    }
    zq_rts(r);
    return 0;
}
