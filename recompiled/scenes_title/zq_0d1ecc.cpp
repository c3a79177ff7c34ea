// The scene's walker spawns: one enemy on the first complete call, three on every later one, at the
// ROM list's positions; a search that finds no free record ends the call at once.
#include "recompiled/scenes_title/gm_scene_walkers.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 1) | ZQ_AN(0, 1);
constexpr uint16_t SEARCH_SAVED = ZQ_DN(0, 2) | ZQ_A0;
constexpr uint32_t SEARCH_RETURN = 0x0D1F08;
constexpr uint32_t SET_UP_RETURN = 0x0D1F1A;
constexpr uint32_t SEARCH_COUNT = 16;
constexpr Field<uint16_t> Y_COPY{90};

// The game's free-record search, compiled in: from the base upward while the index is at most the
// count, so 17 records (the sixteen enemies and the first player). From its entry A7: +4 result
// long, +8 count word (the index of the record taken), +10 stride word, +12 base long.
void search(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SEARCH_SAVED);
    const uint32_t count = a.w(8), stride = a.w(10);
    uint32_t rec = a.l(12);
    for (uint32_t k = 0; k <= count; k++, rec += stride) {
        if (get(fm, rec, SPR_FLAGS) & SPR_FLAG_LIVE) continue;
        set(fm, rec, SPR_HEAD, 0);
        set(fm, rec, SPR_TABLE_BYTE, 0);
        a.set_l(4, rec);
        a.set_w(8, k);
        break;
    }
    zq_restore(fm, r, SEARCH_SAVED);
    zq_rts(r);
}
} // namespace

int32_t Zq_0D1ECC(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    int32_t n = 2;
    if (rd8(fm, SCN_SPAWN_DONE) == 0) {
        wr16(fm, SCN_SPAWN_WORD_A, 0);
        wr16(fm, SCN_SPAWN_WORD_B, 420);
        n = 0;
    }
    r->a[1] = SCN_SPAWN_POSITIONS;
    for (; n >= 0; n--) {
        zq_set_low16(&r->d[0], static_cast<uint32_t>(n));
        zq_push32(fm, r, GM_ENEMY_TABLE);
        zq_push16(fm, r, ACTOR_SIZE);
        zq_push16(fm, r, SEARCH_COUNT);
        zq_push32(fm, r, 0);
        zq_push32(fm, r, SEARCH_RETURN);
        search(fm, r);
        const uint32_t rec = rd32(fm, r->a[7]);
        r->a[7] += 12;
        if (rec == 0) {
            zq_restore(fm, r, SAVED);
            zq_rts(r);
            return 0;
        }
        r->a[0] = rec;
        zq_push32(fm, r, SET_UP_RETURN);
        if (scn_enemy_set_up(fm, r) < 0) return -1;
        zq_rts(r);
        const uint32_t x = rd16(fm, r->a[1]), y = rd16(fm, r->a[1] + 2);
        set(fm, rec, SPR_X_INT, x);
        set(fm, rec, SPR_Y_INT, y);
        set(fm, rec, Y_COPY, y);
        r->a[1] += 4;
    }
    wr8(fm, SCN_SPAWN_DONE, 1);
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
