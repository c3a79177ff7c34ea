// The four side sprites of the title slide off to the left.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

int32_t Zq_0A5116(native_mem_t* fm, native_regs_t* r) {
    scene_slide_left(fm, r, gm_display_record(52), 4, 0x18000, -63);
    zq_rts(r);
    return 0;
}
