// Score step of a collected item: the pop-up (none for type 4) and the points of its score index
// added to the collecting player's score.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t ROM_SCORE_TABLE = 0x0AA348; // 4 bytes per score index: sprite word, points word
constexpr Field<uint16_t> SCORE_POINTS{2};
constexpr uint32_t POPUP_RETURN = 0x0A9E8E;
constexpr uint32_t AWARD_RETURN = 0x0A9E9E;
constexpr uint32_t TYPE_NO_POPUP = 4;
constexpr uint32_t SCORE_CAP = 99999999;

// The points long at +4 and the player word at +8 added to the player's score while a game runs;
// the top score follows a higher score, or an equal one whose stage word is not lower.
void award(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, ZQ_D0 | ZQ_D1);
    if (rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING) {
        const uint32_t p = a.w(8);
        const uint32_t at = GM_PLAYER_SCORE + 4 * p;
        const uint64_t sum = static_cast<uint64_t>(rd32(fm, at)) + a.l(4);
        const uint32_t s = sum >= SCORE_CAP ? SCORE_CAP : static_cast<uint32_t>(sum);
        wr32(fm, at, s);
        const uint32_t top = rd32(fm, GM_TOP_SCORE);
        const int32_t stage = rd16s(fm, GM_PLAYER_STAGE + 2 * p);
        if (s > top || (s == top && stage >= rd16s(fm, GM_TOP_SCORE_STAGE))) {
            wr32(fm, GM_TOP_SCORE, s);
            wr16(fm, GM_TOP_SCORE_STAGE, static_cast<uint32_t>(stage));
        }
    }
    zq_restore(fm, r, ZQ_D0 | ZQ_D1);
    zq_rts(r);
}
} // namespace

int32_t Zq_0A9E82(native_mem_t* fm, native_regs_t* r) {
    r->a[2] = ROM_SCORE_TABLE;
    if ((r->d[3] & 0xFFFF) != TYPE_NO_POPUP && zq_call(fm, r, POPUP_RETURN, Zq_0A9E44) < 0) return -1;
    r->d[5] = get(fm, ROM_SCORE_TABLE + 4 * (r->d[2] & 0xFFFF), SCORE_POINTS);
    zq_push16(fm, r, r->d[1]);
    zq_push32(fm, r, r->d[5]);
    zq_push32(fm, r, AWARD_RETURN);
    award(fm, r);
    r->a[7] += 6;
    zq_rts(r);
    return 0;
}
