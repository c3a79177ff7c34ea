// Set-up of the scene sequence's two sprites: live, new and visible, in front, blank and at (0, 0).
#include "recompiled/scenes_title/gm_scene_walkers.h"

#include <initializer_list>

int32_t Zq_0D1E90(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, ZQ_DN(0, 1) | ZQ_A0);
    for (uint32_t rec : {GM_DISPLAY_RECORD_48, GM_DISPLAY_RECORD_49}) {
        set(fm, rec, SPR_FLAGS, 0x8C);
        set(fm, rec, SPR_DEPTH, 0xF900);
        set(fm, rec, SPR_SPRITE, 0);
        set(fm, rec, SPR_COLOUR, 0);
        set(fm, rec, SPR_X, 0);
        set(fm, rec, SPR_Y, 0);
    }
    zq_restore(fm, r, ZQ_DN(0, 1) | ZQ_A0);
    zq_rts(r);
    return 0;
}
