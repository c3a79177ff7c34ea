// Player pointers: each player's record, standing in for the other when only one is in play, and
// the pair of them swapped every 600 calls and whenever a player joins or leaves.
#include "recompiled/rounds_screens/gm_rounds.h"

int32_t Zq_0A7760(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, ZQ_D0 | ZQ_A3);
    const uint32_t p1 = gm_actor(GM_PLAYER_FIRST), p2 = gm_actor(GM_PLAYER_FIRST + 1);
    uint32_t bits = rd8(fm, GM_ROUNDS_IN_PLAY_BITS);
    const bool in1 = rd8(fm, GM_PLAYER_STATE) == GM_PLAYER_IN_PLAY;
    const bool in2 = rd8(fm, GM_PLAYER_STATE + 1) == GM_PLAYER_IN_PLAY;
    const uint32_t ptr0 = in1 ? p1 : p2, ptr1 = in2 ? p2 : p1;
    bits = in1 ? (bits | 1) : (bits & ~1u);
    bits = in2 ? (bits | 2) : (bits & ~2u);
    wr32(fm, GM_ROUNDS_PLAYER_PTR, ptr0);
    wr32(fm, GM_ROUNDS_PLAYER_PTR + 4, ptr1);
    wr8(fm, GM_ROUNDS_IN_PLAY_BITS, bits);

    bool swap = bits != rd8(fm, GM_ROUNDS_IN_PLAY_PREV);
    if (!swap) {
        const uint32_t t = (rd16(fm, GM_ROUNDS_PAIR_TIMER) + 1) & 0xFFFF;
        wr16(fm, GM_ROUNDS_PAIR_TIMER, t);
        swap = static_cast<int16_t>(t) >= GM_ROUNDS_PAIR_PERIOD;
    }
    if (swap) {
        const uint32_t s = rd8(fm, GM_ROUNDS_PAIR_SWAP) ^ 1;
        wr8(fm, GM_ROUNDS_PAIR_SWAP, s);
        wr16(fm, GM_ROUNDS_PAIR_TIMER, 0);
        wr32(fm, GM_ROUNDS_PLAYER_PAIR, s ? ptr0 : ptr1);
        wr32(fm, GM_ROUNDS_PLAYER_PAIR + 4, s ? ptr1 : ptr0);
    }
    wr8(fm, GM_ROUNDS_IN_PLAY_PREV, bits);
    zq_restore(fm, r, ZQ_D0 | ZQ_A3);
    zq_rts(r);
    return 0;
}
