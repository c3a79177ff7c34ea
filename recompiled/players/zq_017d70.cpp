// Player-special contact: a hittable player touching one of the first four special objects is hit
// and the object is spent; one hit per player and frame.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ENTRY = 0x017D70;
constexpr uint16_t SAVED = ZQ_DN(0, 3) | ZQ_AN(0, 2);
constexpr uint32_t HIT_KIND_HIT = 1;
} // namespace

int32_t Zq_017D70(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    for (uint32_t p = 0; p < 2; p++) {
        const uint32_t pl = player_record(p);
        if (!player_in_play(fm, p) || (get(fm, pl, SPR_MISC) & PLAYER_MISC_UNHITTABLE)) continue;
        r->a[0] = pl;
        for (uint32_t i = 0; i < PLAYER_MARKED_SPECIALS; i++) {
            const uint32_t s = GM_SPECIAL_POOL + OBJECT_SIZE * i;
            r->a[1] = s;
            if (!(get(fm, s, SPR_FLAGS) & SPR_FLAG_LIVE) || (get(fm, s, SPR_MISC) & 0x80)) continue;
            if (player_touch(fm, r, ENTRY, pl, s) == 0) continue;
            set(fm, pl, ACT_HIT_KIND, HIT_KIND_HIT);
            if (player_set_behaviour(fm, r, ENTRY, pl, PLAYER_BEHAVIOUR_SEQUENCE) < 0) return -1;
            set(fm, s, PLAYER_SPECIAL_HIT, 1);
            set(fm, s, PLAYER_SPECIAL_DONE, 1);
            set(fm, s, SPR_MISC, get(fm, s, SPR_MISC) | 0x80);
            if (player_hit_tail(fm, r, ENTRY, p, PLAYER_STAT_SPECIAL_HITS) < 0) return -1;
            break;
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
