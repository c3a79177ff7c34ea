// The title marker drawn from the map its marker bit selects.
#include "recompiled/scenes_title/gm_scene.h"

int32_t Zq_0A587A(native_mem_t* fm, native_regs_t* r) {
    if (scene_marker_copy(fm, r) < 0) return -1;
    zq_rts(r);
    return 0;
}
