// Knock-out sound check: when a player's chain of bursts has ended, the enemies it knocked out
// decide the sound (one, or a long chain) and feed the tally; the counts of a bonus chain are left
// to the game's own code.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint32_t ENTRY = 0x01D332;
constexpr uint32_t SOUND_SINGLE = 3;
constexpr uint32_t SOUND_CHAIN = 17;
constexpr uint32_t CHAIN_LONG = 0x82;
constexpr uint32_t CHAIN_BONUS_LAST = 0x81;
constexpr uint16_t BOTH_IN_PLAY = 0x0202;

bool chain_ended(native_mem_t* fm, uint32_t p) {
    return rd8(fm, GM_PLAYER_BURST_COUNT + p) == 0 && rd8(fm, PLAYER_BURST_PREV + p) != 0;
}
} // namespace

int32_t Zq_01D332(native_mem_t* fm, native_regs_t* r) {
    // The bonus chain is run by the interpreter; both players are looked at before any sound is
    // requested, so a bail never follows a port write.
    for (uint32_t p = 0; p < 2; p++) {
        const uint32_t v = rd8(fm, GM_PLAYER_KO_COUNT + p);
        if (chain_ended(fm, p) && v >= 2 && v <= CHAIN_BONUS_LAST) return -1;
    }
    r->d[0] = 0;
    for (uint32_t p = 0; p < 2; p++) {
        r->a[6] = player_record(p);
        if (chain_ended(fm, p)) {
            const uint32_t v = rd8(fm, GM_PLAYER_KO_COUNT + p);
            zq_set_low8(&r->d[0], v);
            wr8(fm, GM_PLAYER_KO_COUNT + p, 0);
            if (v == CHAIN_LONG) {
                if (player_sound(fm, r, ENTRY, SOUND_CHAIN, p) < 0) return -1;
                uint32_t add = v - 2;
                if (rd16(fm, GM_PLAYER_STATE) == BOTH_IN_PLAY) add++;
                wr8(fm, GM_BONUS_SPAWNS_LEFT, rd8(fm, GM_BONUS_SPAWNS_LEFT) + add);
            } else if (v != 0) {
                if (player_sound(fm, r, ENTRY, SOUND_SINGLE, p) < 0) return -1;
            }
        }
        wr8(fm, PLAYER_BURST_PREV + p, rd8(fm, GM_PLAYER_BURST_COUNT + p));
    }
    zq_set_low16(&r->d[1], 0xFFFF);
    r->a[0] = GM_PLAYER_BURST_COUNT + 2;
    r->a[1] = PLAYER_BURST_PREV + 2;
    r->a[2] = GM_PLAYER_KO_COUNT + 2;
    r->a[6] = player_record(2);
    zq_rts(r);
    return 0;
}
