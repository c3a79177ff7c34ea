// Sprite control word: the flip bit follows the screen flip.
#include "recompiled/sprites/gm_sprite_list.h"
#include "recompiled/zq.h"

int32_t Zq_0EF230(native_mem_t* fm, native_regs_t* r) {
    const bool flipped = rd16(fm, GM_SCREEN_FLIP) != 0;
    wr16(fm, GM_SPRITE_CONTROL_WORD, flipped ? GM_SPRITE_CONTROL_FLIPPED : GM_SPRITE_CONTROL_NORMAL);
    zq_rts(r);
    return 0;
}
