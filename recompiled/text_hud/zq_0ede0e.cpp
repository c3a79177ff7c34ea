// Service svc_scale_colours: the blend of two colours by a level, colour B at full level.
#include "recompiled/kernel/gm_colour.h"
#include "recompiled/zq.h"

int32_t Zq_0EDE0E(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs f(fm, r->a[6]);
    constexpr uint16_t kept = ZQ_DN(1, 3);
    zq_save(fm, r, kept);
    uint32_t level = f.w(20);
    if (level > GM_COLOUR_FULL_LEVEL) level = GM_COLOUR_FULL_LEVEL;
    // Channels of a sum of two scalings never carry into each other: each is at most 255.
    const uint32_t blend =
        gm_scale_colour(f.l(16), level) + gm_scale_colour(f.l(12), GM_COLOUR_FULL_LEVEL - level);
    wr32(fm, r->a[6] + ALINE_SAVED_D0, blend);
    zq_restore(fm, r, kept);
    zq_rts(r);
    return 0;
}
