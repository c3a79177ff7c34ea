// Fire timer of the first kind's shooter: while fewer of its shots are live than the rank allows,
// the timer counts down and, when it runs out, is reloaded by rank and period and the firing
// animation starts with a fire request.
#include "recompiled/enemies/gm_enemy_steps.h"

namespace {
constexpr Field<uint16_t> FIRE_COUNT{96}; // word
constexpr uint32_t FIRE_SCRIPT = 0x0BEE80;
constexpr uint32_t ROM_SHOT_LIMIT = 0x0BF0C8; // words by rank_level
constexpr uint32_t SHOT_HITBOX = 0x2626;      // this kind's shots
constexpr uint32_t SCANNED = 64;              // records from shot_pool on
} // namespace

int32_t Zq_0BF068(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t rank = rd16(fm, GM_RANK_LEVEL);
    const int32_t limit = static_cast<int16_t>(rd16(fm, bhv_index2(ROM_SHOT_LIMIT, rank)));
    r->d[0] = 0;
    r->a[1] = GM_SHOT_POOL;
    zq_set_low16(&r->d[1], SCANNED - 1);
    for (;;) {
        if ((get(fm, r->a[1], SPR_FLAGS) & SPR_FLAG_LIVE) &&
            get(fm, r->a[1], OBJ_HITBOX_WORD) == SHOT_HITBOX) {
            r->d[0] = (r->d[0] + 1) & 0xFFFF;
            if (static_cast<int16_t>(r->d[0]) > limit) {
                zq_rts(r);
                return 0;
            }
        }
        r->a[1] += OBJECT_SIZE;
        if (!zq_dbf(&r->d[1])) break;
    }
    if (esteps_count_down16(fm, a6, FIRE_COUNT)) {
        const uint32_t rank4 = (4 * rank) & 0xFFFF;
        zq_set_low16(&r->d[1], rank4);
        set(fm, a6, FIRE_COUNT, rank4 + 4 * get(fm, a6, ACT_PERIOD_B));
        set(fm, a6, ACT_ANIM_CURSOR, FIRE_SCRIPT);
        set(fm, a6, ACT_ANIM_DELAY, 0);
        set(fm, a6, ESTEPS_FIRE_REQUEST, 1);
    }
    zq_rts(r);
    return 0;
}
