// Knock-out of all enemies at once: each live enemy is knocked out with the given bonus code, and
// the knock-out sound is then repeated for 32 frames. Argument at entry A7 + 4: the bonus word.
#include "recompiled/enemies/gm_enemy_set.h"
#include "recompiled/zq.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(1, 2) | ZQ_A6;
} // namespace

int32_t Zq_01B984(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    const uint32_t bonus = a.w(4);
    for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
        const uint32_t e = gm_actor(i);
        if (!eset_live(fm, e)) continue;
        r->a[6] = e;
        set(fm, e, ACT_BONUS_CODE, bonus);
        set(fm, e, ACT_HIT_KIND, GM_ESET_HIT_KNOCKED);
        if (bhv_set_behaviour(fm, r, GM_ESET_KO_RETURN, e, 0) < 0) return -1;
    }
    wr16(fm, GM_KO_SOUND_TIMER, GM_ESET_KO_SOUND_FRAMES);
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
