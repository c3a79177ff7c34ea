// Service svc_clear_areas: rectangular playfield areas cleared, those whose bit is set in the
// parameter.
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/zq.h"

int32_t Zq_0EF08C(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs f(fm, r->a[6]);
    zq_save(fm, r, ZQ_D1);
    const uint32_t select = f.w(12);
    for (int area = 3; area >= 0; area--) {
        if (!(select & (1u << area))) continue;
        const uint32_t i = static_cast<uint32_t>(area);
        const uint32_t product =
            (rd16(fm, GM_ROM_AREA_WIDTHS + 2 * i) * rd16(fm, GM_ROM_AREA_HEIGHTS + 2 * i)) & 0xFFFF;
        // The long count is a 16-bit loop counter: an empty area wraps round to 65,536 longs, as
        // the game's loop runs.
        const uint32_t longs = (((product >> 2) - 1) & 0xFFFF) + 1;
        uint32_t at = rd32(fm, GM_ROM_AREA_STARTS + 4 * i);
        for (uint32_t n = 0; n < longs; n++, at += 4) wr32(fm, at, 0);
        r->a[0] = at;
    }
    zq_restore(fm, r, ZQ_D1);
    r->d[0] = 0x0000FFFF;
    zq_rts(r);
    return 0;
}
