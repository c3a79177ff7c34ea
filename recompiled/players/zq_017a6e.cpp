// Players' step each frame: the blink (invisible every other frame and out of reach while it
// counts), the class that sets the walk and jump speeds, and the behaviour step. While the players
// are frozen they are only shown.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ENTRY = 0x017A6E;
} // namespace

int32_t Zq_017A6E(native_mem_t* fm, native_regs_t* r) {
    if (rd8(fm, PLAYER_FROZEN) != 0) {
        for (uint32_t p = 0; p < 2; p++) {
            const uint32_t rec = player_record(p);
            if (player_in_play(fm, p)) set(fm, rec, SPR_FLAGS, get(fm, rec, SPR_FLAGS) | SPR_FLAG_VISIBLE);
        }
        zq_rts(r);
        return 0;
    }
    for (uint32_t p = 0; p < 2; p++) {
        const uint32_t rec = player_record(p);
        zq_set_low16(&r->d[1], 1 - p);
        if (!player_in_play(fm, p)) continue;
        r->a[0] = rec;
        const uint32_t blink = rd8(fm, GM_PLAYER_BLINK + p);
        if (blink != 0) {
            set(fm, rec, SPR_FLAGS, get(fm, rec, SPR_FLAGS) ^ SPR_FLAG_VISIBLE);
            set(fm, rec, SPR_MISC, get(fm, rec, SPR_MISC) | PLAYER_MISC_UNHITTABLE);
            wr8(fm, GM_PLAYER_BLINK + p, blink - 1);
            if (blink == 1) set(fm, rec, SPR_MISC, get(fm, rec, SPR_MISC) & ~PLAYER_MISC_UNHITTABLE);
        } else {
            set(fm, rec, SPR_FLAGS, get(fm, rec, SPR_FLAGS) | SPR_FLAG_VISIBLE);
        }
        const uint32_t cls = rd16(fm, GM_FREEZE_TIMER) != 0 ? PLAYER_CLASS_FROZEN : player_speed(fm, p);
        set(fm, rec, ACT_CLASS, cls);
        zq_set_low16(&r->d[0], cls);
        zq_push32(fm, r, rec);
        if (zq_call(fm, r, ENTRY, Zq_01BEAC) < 0) return -1;
        r->a[7] += 4;
    }
    zq_set_low16(&r->d[1], 0xFFFF);
    r->d[2] = 2;
    r->a[0] = player_record(2);
    zq_rts(r);
    return 0;
}
