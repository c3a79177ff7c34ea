// Enemy animation pass, once a frame: the animation step of every live enemy that animates,
// except those with a behaviour while the enemies are held. D1.w ends as 0xFFFF.
#include "recompiled/enemies/gm_enemy_set.h"
#include "recompiled/zq.h"

namespace {
constexpr uint16_t SAVED = ZQ_D0 | ZQ_A0;
} // namespace

int32_t Zq_01BA24(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    const bool hold = rd8(fm, GM_ENEMY_HOLD_FLAG) != 0;
    for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
        const uint32_t e = gm_actor(i);
        r->a[0] = e;
        zq_set_low16(&r->d[1], GM_ENEMY_COUNT - 1 - i);
        if (!eset_live(fm, e) || (get(fm, e, SPR_STATUS) & GM_ESET_STATUS_NO_ANIM)) continue;
        if (hold && get(fm, e, ACT_BEHAVIOUR_NUMBER) != 0) continue;
        if (bhv_anim_step(fm, r, GM_ESET_PASS_RETURN, e) < 0) return -1;
    }
    zq_set_low16(&r->d[1], 0xFFFF);
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
