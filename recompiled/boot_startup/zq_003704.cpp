// Display record 48 as the title sprite, and the stage counters back at stage 1 of area 1.
#include "recompiled/boot_startup/gm_startup.h"

int32_t Zq_003704(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = GM_DISPLAY_RECORD_48;
    r->a[6] = rec;
    set(fm, rec, SPR_HEAD, 0);
    set(fm, rec, SPR_FLAGS, 0x8C);
    set(fm, rec, SPR_SPRITE, 0x1178);
    set(fm, rec, SPR_ATTR, 0);
    set(fm, rec, SPR_DEPTH, 0);
    wr16(fm, rec + 22, 0);
    set(fm, rec, SPR_COLOUR, 0);
    set(fm, rec, SPR_X_INT, 64);
    set(fm, rec, SPR_Y_INT, 64);
    wr16(fm, GM_STAGE_AREA, 1);
    wr16(fm, GM_STAGE_NUMBER, 1);
    zq_rts(r);
    return 0;
}
