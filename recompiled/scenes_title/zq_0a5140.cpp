// The sprites of the title's sprite sequence slide off to the left, at half speed in region 1.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

int32_t Zq_0A5140(native_mem_t* fm, native_regs_t* r) {
    scene_slide_left(fm, r, gm_display_record(56), 30, scene_region_is_1(fm) ? 0x18000 : 0x30000, -19);
    zq_rts(r);
    return 0;
}
