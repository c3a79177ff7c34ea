// The best high score becomes the top score shown in the HUD.
#include "recompiled/boot_startup/gm_startup.h"

int32_t Zq_0015FC(native_mem_t* fm, native_regs_t* r) {
    wr32(fm, GM_TOP_SCORE, rd32(fm, GM_HISCORE_SCORE));
    wr16(fm, GM_TOP_SCORE_STAGE, rd16(fm, GM_HISCORE_STAGE));
    zq_rts(r);
    return 0;
}
