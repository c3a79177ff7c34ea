// Stage map unpacker (stack: destination, packed source): the two edge rows chosen by the
// header's first two bytes, and the 24 packed rows between them. The header's two bytes are kept.
#include "recompiled/boot_startup/gm_startup.h"

int32_t Zq_001988(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint16_t kept = ZQ_DN(0, 3) | ZQ_AN(0, 2);
    zq_save(fm, r, kept);
    const uint32_t dst = a.l(4), src = a.l(8);
    const uint32_t top = rd8(fm, src), bottom = rd8(fm, src + 1);
    wr8(fm, GM_STAGE_MAP_HEADER, top);
    wr8(fm, GM_STAGE_MAP_HEADER + 1, bottom);
    const uint32_t parts[3][3] = {{GS_EDGE_ROWS + 18 * bottom, dst + 25 * GS_MAP_COLUMNS, 8},
                                  {GS_EDGE_ROWS + 18 * top, dst, 8},
                                  {src + 8, dst + GS_MAP_COLUMNS, 215}};
    for (const auto& p : parts) {
        r->a[2] = p[0];
        r->a[1] = p[1];
        zq_set_low16(&r->d[2], p[2]);
        gs_unpack_words(fm, r);
    }
    zq_restore(fm, r, kept);
    zq_rts(r);
    return 0;
}
