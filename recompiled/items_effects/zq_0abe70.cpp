// Animation start: the item runs animation D2 from its first frame.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t STEP_RETURN = 0x0ABE90;
}

int32_t Zq_0ABE70(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    set(fm, a4, OBJ_SCRIPT, rd32(fm, ITEMS_ROM_ANIM_SCRIPTS + 4 * (r->d[2] & 0xFFFF)));
    set(fm, a4, OBJ_FRAME_INDEX, 0xFFFF);
    set(fm, a4, OBJ_FRAME_DELAY, 0);
    items_set_bits8(fm, a4, OBJ_EFFECT_FLAGS, ITEMS_FLAG_ANIMATE);
    if (items_anim_step(fm, r, STEP_RETURN) < 0) return -1;
    zq_rts(r);
    return 0;
}
