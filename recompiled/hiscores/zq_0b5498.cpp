// The high-score table's defaults: scores, areas and colours are the same everywhere, the names
// and the name length limit follow the board's region.
#include "recompiled/hiscores/gm_hiscore.h"

int32_t Zq_0B5498(native_mem_t* fm, native_regs_t* r) {
    const uint32_t region = rd16(fm, GM_ROM_REGION_WORD) & 3;
    zq_set_low16(&r->d[1], region);
    wr16(fm, GM_HISCORE_NAME_LIMIT, rd16(fm, GM_HISCORE_DEFAULT_LIMIT + 2 * region));
    const uint32_t names = rd32(fm, GM_HISCORE_DEFAULT_NAMES + 4 * region);
    for (int32_t n = 5; n >= 0; n--) {
        const uint32_t e = static_cast<uint32_t>(n);
        wr32(fm, GM_HISCORE_SCORE + 4 * e, rd32(fm, GM_HISCORE_DEFAULT_SCORE + 4 * e));
        wr32(fm, GM_HISCORE_NAME + 8 * e, rd32(fm, names + 8 * e));
        wr32(fm, GM_HISCORE_NAME + 8 * e + 4, rd32(fm, names + 8 * e + 4));
        wr16(fm, GM_HISCORE_AREA + 2 * e, rd16(fm, GM_HISCORE_DEFAULT_AREA + 2 * e));
        wr16(fm, GM_HISCORE_AREA_STAGE + 2 * e, rd16(fm, GM_HISCORE_DEFAULT_STAGE + 2 * e));
        wr8(fm, GM_HISCORE_COLOUR + e, rd8(fm, GM_HISCORE_DEFAULT_COLOUR + e));
        wr16(fm, GM_HISCORE_STAGE + 2 * e, 0);
        wr8(fm, GM_HISCORE_VARIANT + e, 0);
    }
    zq_set_low16(&r->d[0], 0xFFFF);
    r->a[1] = names;
    zq_rts(r);
    return 0;
}
