// Ranks the players' scores into the high-score table. Player index 1 is placed first, so player
// index 0 then meets the table with player 1's entry already in it.
#include "recompiled/hiscores/gm_hiscore.h"

namespace {

// Where score s of player p goes (0-6, 6: not in the table), and the entry the search stopped at
// (0xFFFF when it ran through). A tie goes below the older entry unless the player's tie word is
// above its stage word; the tie word sits at 4p, not at the 2p of the stage words.
void hiscore_place(native_mem_t* fm, uint32_t p, uint32_t s, uint32_t* k, uint32_t* stop) {
    const uint32_t tie = rd16(fm, GM_PLAYER_STAGE + 4 * p);
    for (int32_t n = 5; n >= 0; n--) {
        const uint32_t e = static_cast<uint32_t>(n);
        const uint32_t old = rd32(fm, GM_HISCORE_SCORE + 4 * e);
        if (s < old || (s == old && tie <= rd16(fm, GM_HISCORE_STAGE + 2 * e))) {
            *k = e + 1;
            *stop = e;
            return;
        }
    }
    *k = 0;
    *stop = 0xFFFF;
}

} // namespace

int32_t Zq_0B5E58(native_mem_t* fm, native_regs_t* r) {
    for (int32_t n = 5; n >= 0; n--) wr8(fm, GM_HISCORE_NEW_PLAYER + static_cast<uint32_t>(n), 0);
    zq_set_low16(&r->d[0], 0xFFFF);
    const uint32_t players = rd8(fm, GM_HISCORE_RANKING_PLAYERS);
    for (int32_t pi = 1; pi >= 0; pi--) {
        const uint32_t p = static_cast<uint32_t>(pi);
        zq_set_low16(&r->d[6], p);
        if ((players & (1u << p)) == 0) continue;
        const uint32_t s = rd32(fm, GM_PLAYER_SCORE + 4 * p);
        r->d[3] = s;
        uint32_t k = 0;
        uint32_t stop = 0;
        hiscore_place(fm, p, s, &k, &stop);
        zq_set_low16(&r->d[0], stop);
        zq_push32(fm, r, r->d[0]);
        zq_set_low16(&r->d[0], k);
        if (k < GM_HISCORE_ENTRIES) {
            zq_push32(fm, r, GM_HISCORE_SHIFT_RETURN);
            hiscore_shift_down(fm, r);
            r->a[7] += 4;
            wr32(fm, GM_HISCORE_SCORE + 4 * k, s);
            uint32_t area = rd16(fm, GM_GAMEOVER_AREA + 2 * p);
            uint32_t stage = rd16(fm, GM_GAMEOVER_STAGE + 2 * p);
            if (static_cast<int16_t>(area) > static_cast<int32_t>(GM_HISCORE_AREA_LIMIT)) {
                area = rd16(fm, GM_HISCORE_LATE_AREA);
                stage = (rd16(fm, GM_HISCORE_LATE_STAGE) - 1) & 0xFFFF;
            }
            wr16(fm, GM_HISCORE_AREA + 2 * k, area);
            wr16(fm, GM_HISCORE_AREA_STAGE + 2 * k, stage);
            zq_set_low16(&r->d[4], stage);
            wr32(fm, GM_HISCORE_NAME + 8 * k, 0);
            wr8(fm, GM_HISCORE_NAME + 8 * k, GM_HISCORE_FRESH_LETTER);
            wr32(fm, GM_HISCORE_NAME + 8 * k + 4, 0);
            r->d[5] = ((r->d[5] & 0xFFFF0000u) | p) << 7;
            const uint32_t actor = GM_PLAYER_TABLE + 128 * p;
            const uint32_t c =
                (get(fm, actor, ACT_CHARACTER_BASE) + get(fm, actor, ACT_CHARACTER_OFFSET)) & 15;
            zq_set_low16(&r->d[3], c);
            wr8(fm, GM_HISCORE_COLOUR + k, c);
            wr8(fm, GM_HISCORE_NEW_PLAYER + k, p + 1);
            wr16(fm, GM_HISCORE_STAGE + 2 * k, rd16(fm, GM_PLAYER_STAGE + 2 * p));
            const uint32_t variant = rd16(fm, GM_GAME_VARIANT) & 1;
            zq_set_low16(&r->d[5], variant);
            wr8(fm, GM_HISCORE_VARIANT + k, variant);
        }
        r->d[0] = zq_pop32(fm, r);
    }
    zq_set_low16(&r->d[6], 0xFFFF);
    zq_rts(r);
    return 0;
}
