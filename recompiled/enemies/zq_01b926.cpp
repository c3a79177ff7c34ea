// The last free enemy on a new stage: when exactly one enemy is still free, every free unmarked
// enemy turns fast (class 7 in the driver) and takes colour 152. D1.w ends holding stage_number.
#include "recompiled/enemies/gm_enemy_set.h"
#include "recompiled/zq.h"

namespace {
constexpr uint16_t SAVED = ZQ_D1 | ZQ_A0 | ZQ_A6;
} // namespace

int32_t Zq_01B926(native_mem_t* fm, native_regs_t* r) {
    const uint32_t stage = rd16(fm, GM_STAGE_NUMBER);
    zq_set_low16(&r->d[1], stage);
    if (stage == rd16(fm, GM_STAGE_NUMBER_PREV)) {
        zq_rts(r);
        return 0;
    }
    zq_save(fm, r, SAVED);
    uint32_t free_count = 0;
    for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
        const uint32_t e = gm_actor(i);
        const int32_t hit = get_signed(fm, e, ACT_HIT_KIND);
        if (eset_live(fm, e) &&
            (get(fm, e, ACT_BEHAVIOUR_NUMBER) != 0 || hit == GM_ESET_HIT_FROZEN || hit < GM_ESET_HIT_KNOCKED))
            free_count++;
    }
    if (free_count == 1) {
        for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
            const uint32_t e = gm_actor(i);
            if (!eset_live(fm, e) || (get(fm, e, SPR_FACING) & GM_ESET_FACING_MARKED)) continue;
            if (get(fm, e, ACT_BEHAVIOUR_NUMBER) == 0 &&
                get_signed(fm, e, ACT_HIT_KIND) >= GM_ESET_HIT_KNOCKED)
                continue;
            set(fm, e, SPR_MISC, get(fm, e, SPR_MISC) | GM_ESET_MISC_LAST);
            set(fm, e, SPR_COLOUR, GM_ESET_COLOUR_LAST);
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
