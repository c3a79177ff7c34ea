// The music item: when its timer runs out it requests the music of its word +44 (unless demo
// sounds are off outside a game) and goes.
#include "recompiled/items_effects/gm_items.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {
constexpr uint32_t MUSIC_RETURN = 0x0AE470;
}

int32_t Zq_0AE450(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    const uint32_t timer = get(fm, a4, OBJ_EFFECT_TIMER);
    set(fm, a4, OBJ_EFFECT_TIMER, timer - 1);
    if (timer == 0) {
        if (gm_demo_gated_music(fm, r, MUSIC_RETURN, get(fm, a4, OBJ_EFFECT_PARAM)) < 0) return -1;
        items_free(fm, a4);
    }
    zq_rts(r);
    return 0;
}
