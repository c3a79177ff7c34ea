// Page clear: the page records from record 50 on are switched off up to the first one already off.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

int32_t Zq_0A5EFC(native_mem_t* fm, native_regs_t* r) {
    // The run of live records is found first, so a run without end bails before any write.
    uint32_t n = 0;
    while (rd8(fm, GM_DISPLAY_RECORD_50 + DISPLAY_RECORD_SIZE * n) != 0)
        if (++n > ZQ_WALK_LIMIT) return -1;
    for (uint32_t i = 0; i < n; ++i) set(fm, GM_DISPLAY_RECORD_50 + DISPLAY_RECORD_SIZE * i, SPR_FLAGS, 0);
    r->a[2] = GM_DISPLAY_RECORD_50 + DISPLAY_RECORD_SIZE * n;
    zq_rts(r);
    return 0;
}
