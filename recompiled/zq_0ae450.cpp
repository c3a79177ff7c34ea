// The music item: when its timer runs out it requests the music of its word +44 (unless demo
// sounds are off outside a game) and goes.
#include "recompiled/gm_items.h"

namespace {
constexpr uint32_t MUSIC_RETURN = 0x0AE470;
}

int32_t Zq_0AE450(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    const uint32_t timer = rd16(fm, a4 + OBJ_EFFECT_TIMER);
    wr16(fm, a4 + OBJ_EFFECT_TIMER, timer - 1);
    if (timer == 0) {
        if (rd8(fm, GM_DEMO_SOUND_OFF) == 0 || rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING) {
            wr16(fm, GM_MUSIC_REQUEST, rd16(fm, a4 + ITEMS_PARAM));
            if (zq_call(fm, r, MUSIC_RETURN, Zq_045B5C) < 0) return -1;
        }
        items_free(fm, a4);
    }
    zq_rts(r);
    return 0;
}
