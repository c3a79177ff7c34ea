// The HUD frame's tile map drawn into the second playfield.
#include "recompiled/rounds_screens/gm_playfield_fill.h"
#include "recompiled/text_hud/gm_status_hud.h"

namespace {
constexpr uint32_t COPY_RETURN = 0x00D222;
}

int32_t Zq_00D20C(native_mem_t* fm, native_regs_t* r) {
    if (pf_copy_map(fm, r, COPY_RETURN, HUD_ROM_FRAME_MAP, HUD_FRAME_MAP_ATTRIBUTE, HUD_FRAME_MAP_AT) < 0)
        return -1;
    zq_rts(r);
    return 0;
}
