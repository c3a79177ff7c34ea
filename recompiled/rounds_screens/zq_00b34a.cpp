// Round start: the round's objects and counters cleared, the bonus items chosen, the rank
// updated, the stage title and the enemies set up. The game's code goes on after it with a word
// pushed on a stack the hook cannot hand back, so the routine is left to the interpreter; its work
// is Zq_00B34A_body.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t COUNT_RETURN = 0x00B354;
constexpr uint32_t CLEAR_RETURN = 0x00B368;
constexpr uint32_t BONUS_CHOICE_RETURN = 0x00B39E;
constexpr uint32_t BONUS_START_RETURN = 0x00B3A4;
constexpr uint32_t RANK_RETURN = 0x00B3AA;
constexpr uint32_t TITLE_RETURN = 0x00B3C4;
constexpr uint32_t VARIANTS_RETURN = 0x00B3CA;
constexpr uint32_t ENEMIES_RETURN = 0x00B3D8;
constexpr Field<uint32_t> RECORD_ENEMY_LIST{4};
constexpr uint32_t PLORB_RING_LONGS = 4;
} // namespace

int32_t Zq_00B34A_body(native_mem_t* fm, native_regs_t* r) {
    zq_push32(fm, r, GM_ROUNDS_ROUND_START_COUNT);
    if (zq_call(fm, r, COUNT_RETURN, Zq_005FA6) < 0) return -1;
    r->a[7] += 4;
    wr8(fm, GM_ROUNDS_ROUND_CLEAR, 0);
    zq_push32(fm, r, GM_ROUNDS_ROM_CLEAR_LIST);
    if (zq_call(fm, r, CLEAR_RETURN, Zq_017578) < 0) return -1;
    r->a[7] += 4;
    wr16(fm, GM_PLORB_LIVE_COUNT, 0);
    wr16(fm, GM_PLORB_RING_INDEX, 0);
    for (uint32_t i = 0; i < PLORB_RING_LONGS; i++) wr32(fm, GM_PLORB_RING + 4 * i, 0);
    if (zq_call(fm, r, BONUS_CHOICE_RETURN, Zq_0A999E) < 0) return -1;
    if (zq_call(fm, r, BONUS_START_RETURN, Zq_0A99E0) < 0) return -1;
    if (zq_call(fm, r, RANK_RETURN, Zq_0B2C24) < 0) return -1;
    wr8(fm, GM_ENEMY_STALL_FLAG, 0);
    wr32(fm, GM_PLAYER_BLINK, 0);
    wr32(fm, GM_ROUNDS_BONUS_ITEM_CLOCK, 0);
    if (zq_call(fm, r, TITLE_RETURN, Zq_00EDB8) < 0) return -1;
    if (zq_call(fm, r, VARIANTS_RETURN, Zq_01BC5A) < 0) return -1;
    r->a[0] = rd32(fm, GM_ROUND_DATA_PTR);
    zq_push32(fm, r, get(fm, r->a[0], RECORD_ENEMY_LIST));
    if (zq_call(fm, r, ENEMIES_RETURN, Zq_01B4F0) < 0) return -1;
    r->a[7] += 4;
    wr16(fm, GM_PLAYER_PANEL_TIMER, GM_ROUNDS_PANEL_TIME);
    wr16(fm, GM_PLAYER_PANEL_TIMER + 2, GM_ROUNDS_PANEL_TIME);
    zq_push16(fm, r, 1);
    return 0;
}

int32_t Zq_00B34A(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
