// Colour scaling: each channel of D3 times the level in D2's low word, over 256.
#include "recompiled/kernel/gm_colour.h"
#include "recompiled/zq.h"

int32_t Zq_0EDE40(native_mem_t*, native_regs_t* r) {
    r->d[1] = gm_scale_colour(r->d[3], r->d[2]);
    // D0 is left holding the scaled R channel in its place.
    r->d[0] = gm_scale_channel(r->d[3] >> 16, r->d[2]) << 16;
    zq_rts(r);
    return 0;
}
