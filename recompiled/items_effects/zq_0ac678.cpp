// A rising effect: moves up by its speed long each frame until its timer runs out (kind 3).
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint8_t KIND_DONE = 3;
}

int32_t Zq_0AC678(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    r->d[0] = get(fm, a4, ITEMS_HSPEED);
    set(fm, a4, SPR_Y, get(fm, a4, SPR_Y) - r->d[0]);
    const uint32_t timer = get(fm, a4, OBJ_EFFECT_TIMER);
    set(fm, a4, OBJ_EFFECT_TIMER, timer - 1);
    if (timer == 0) set(fm, a4, OBJ_EFFECT_KIND, KIND_DONE);
    zq_rts(r);
    return 0;
}
