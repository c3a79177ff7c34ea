// Player-effect contact: the first free effect object a moving or hit player touches is collected
// by that player (its effect flags name the player); at most one per player and frame.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ENTRY = 0x0180DE;
constexpr uint32_t LAST_COUNTER = GM_EFFECT_COUNT - 1;
} // namespace

int32_t Zq_0180DE(native_mem_t* fm, native_regs_t* r) {
    r->d[4] = 1;
    r->d[6] = 0;
    for (uint32_t p = 0; p < 2; p++) {
        const uint32_t pl = player_record(p);
        r->a[0] = pl;
        zq_set_low16(&r->d[1], 1 - p);
        const bool tested = get(fm, pl, ACT_BEHAVIOUR_NUMBER) != 0 || get_signed(fm, pl, ACT_HIT_KIND) >= 2;
        if (player_in_play(fm, p) && tested) {
            zq_set_low16(&r->d[2], 0xFFFF);
            for (uint32_t i = 0; i < GM_EFFECT_COUNT; i++) {
                const uint32_t e = GM_EFFECT_POOL + OBJECT_SIZE * i;
                r->a[1] = e;
                if (!(get(fm, e, SPR_FLAGS) & SPR_FLAG_LIVE) || (get(fm, e, SPR_MISC) & 0x80)) continue;
                if (player_touch(fm, r, ENTRY, pl, e) == 0) continue;
                const uint32_t flags = (get(fm, e, OBJ_EFFECT_FLAGS) & ~7u) | (r->d[4] & 7);
                set(fm, e, OBJ_EFFECT_FLAGS, flags);
                zq_set_low8(&r->d[5], flags);
                zq_set_low16(&r->d[2], LAST_COUNTER - i);
                break;
            }
        }
        r->d[4] += 2;
        r->d[6] += 1;
    }
    r->a[0] = player_record(2);
    zq_set_low16(&r->d[1], 0xFFFF);
    zq_rts(r);
    return 0;
}
