// The ranking screen's objects and timer: a title object and one object per high-score entry, each
// pointing at its entry's display record. Ends with the return address left for the wrapper.
#include "recompiled/hiscores/gm_ranking_screen.h"

namespace {
constexpr uint32_t TITLE_RETURN = 0x0B65A0;
constexpr uint32_t ENTRY_RETURN = 0x0B65D2;
constexpr uint32_t ROW_BYTES = 8;
} // namespace

int32_t Zq_0B6588(native_mem_t* fm, native_regs_t* r) {
    wr16(fm, GM_RANKING_TIMER, GM_RANKING_FRAMES);
    if (effect_allocate(fm, r, TITLE_RETURN, GM_RANKING_TITLE_EFFECT, GM_RANKING_TITLE_X, GM_RANKING_TITLE_Y))
        set(fm, r->a[3], GM_RANKING_OBJECT_WORD, GM_RANKING_TITLE_WORD);
    zq_set_low16(&r->d[6], 0);
    for (uint32_t n = GM_HISCORE_ENTRIES; n-- > 0;) {
        zq_set_low16(&r->d[0], n);
        const uint32_t row = GM_RANKING_ENTRY_ROWS - ROW_BYTES * (GM_HISCORE_ENTRIES - 1 - n);
        zq_set_low16(&r->d[1], rd16(fm, row));
        zq_set_low16(&r->d[2], rd16(fm, row + 2));
        r->d[3] = rd32(fm, row + 4);
        if (!effect_allocate(fm, r, ENTRY_RETURN, GM_RANKING_ENTRY_EFFECT, r->d[1] & 0xFFFF,
                             r->d[2] & 0xFFFF))
            continue;
        // A failed allocation leaves the entry index where it is: the next object takes its record.
        set(fm, r->a[3], GM_RANKING_OBJECT_LONG, r->d[3]);
        r->a[0] = rd32(fm, hiscore_index(GM_HISCORE_RECORDS, r->d[6], 4));
        set(fm, r->a[3], GM_RANKING_OBJECT_RECORD, r->a[0]);
        zq_set_low16(&r->d[6], r->d[6] + 1);
    }
    zq_set_low16(&r->d[0], 0xFFFF);
    return 0;
}
