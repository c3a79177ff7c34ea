// Round start, second part: the bonus state cleared, the bonus code earned (two-stages test or the
// first condition met), the round-start item on its cell and the pending round-start effect. The
// game's own code runs the second stage of areas 1-17 and the first of areas 18-20.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t TWO_STAGES_RETURN = 0x0A9A5C;
constexpr uint32_t LISTS_STEP_RETURN = 0x0A9B00;
constexpr uint32_t CONDITION_RETURN = 0x0A9AA0;
constexpr uint32_t ITEM_RETURN = 0x0A9AEE;
constexpr uint32_t EFFECT_STEP_RETURN = 0x0A9AF8;
constexpr uint32_t EFFECT_RETURN = 0x0AF98E;
// Threshold words start 8 bytes into a condition entry, one column per rank.
constexpr uint32_t THRESHOLDS = 8;
constexpr uint32_t LAST_CONDITION = GM_ROUNDS_CONDITION_COUNT - 1;
// Third (column, row) pair of the stage's bonus cells; the timed spawns use the pairs at offsets 0
// and 2.
constexpr Field<uint8_t> CELL_START_ITEM_X{4};
constexpr Field<uint8_t> CELL_START_ITEM_Y{5};
constexpr int32_t AREA_FIRST_STAGE_ONLY = 17; // areas above it skip their first stage

// Must run before the two-stages test and the condition scan: both store an earned code in
// GM_ROUNDS_BONUS_CODE, which a later clear would wipe.
void clear_bonus_state(native_mem_t* fm) {
    wr8(fm, GM_BONUS_OBJECT_FLAG, 0);
    wr8(fm, GM_ITEMS_OFF_FLAG, 0);
    wr8(fm, GM_BONUS_STATE_FLAG, 0);
    wr16(fm, GM_ROUNDS_CLEAR_BONUS_INDEX, 0);
    wr8(fm, GM_ROUND_EVENT_FLAG, 0);
    wr8(fm, GM_ROUNDS_BONUS_BYTE_60, 0);
    wr8(fm, GM_ROUND_PLAYER_BITS, 0);
    wr32(fm, GM_BONUS_OBJECT_A, 0);
    wr32(fm, GM_BONUS_OBJECT_B, 0);
    wr16(fm, GM_ROUNDS_BONUS_CODE, 0);
    // Bits 2 and 3 survive the new round and the rest drop: 0x0F becomes 0x0C.
    wr8(fm, GM_ROUND_END_BITS, rd8(fm, GM_ROUND_END_BITS) & 0x0C);
}

// Tries the conditions in table order and stops at the first one met, so the counters of later
// conditions keep their values. Returns 0 whether or not one was met; -1 comes only from a failed
// call.
int32_t condition_scan(native_mem_t* fm, native_regs_t* r) {
    r->a[6] = GM_ROUNDS_ROM_CONDITIONS;
    // A4 picks the rank's column in the first entry: rank 3 gives 8 + 6 = 14. The test adds D5 to
    // both A4 and A6, so one offset moves entry and threshold together.
    r->a[4] = GM_ROUNDS_ROM_CONDITIONS + THRESHOLDS + 2 * (rd8(fm, GM_RANK_FLAG) & 3);
    for (uint32_t c = 0; c <= LAST_CONDITION; c++) {
        zq_set_low16(&r->d[5], GM_ROUNDS_CONDITION_SIZE * c);
        zq_set_low16(&r->d[6], c);
        zq_set_low16(&r->d[7], LAST_CONDITION - c);
        if (zq_call(fm, r, CONDITION_RETURN, Zq_0A9DA0) < 0) return -1;
        // Carry set means the test has already stored the code and zeroed its counter.
        if (zq_c(r)) return 0;
    }
    // With no condition met, the registers are left as after a completed loop: D7 at -1, D5 and D6
    // one entry past the last.
    zq_set_low16(&r->d[7], 0xFFFF);
    zq_set_low16(&r->d[5], GM_ROUNDS_CONDITION_SIZE * GM_ROUNDS_CONDITION_COUNT);
    zq_set_low16(&r->d[6], GM_ROUNDS_CONDITION_COUNT);
    return 0;
}

int32_t start_item(native_mem_t* fm, native_regs_t* r) {
    const uint32_t b = rd32(fm, GM_ROUNDS_BONUS_CELLS);
    const uint32_t list = rd32(fm, GM_ROUNDS_ROM_START_ITEM_LISTS + 4 * (rd16(fm, GM_STAGE_AREA) & 31));
    // Stages count from 1 and list entries are words, so stage 3 reads at offset 4.
    const uint32_t stage_slot = static_cast<uint32_t>(2 * int16_t((rd16(fm, GM_STAGE_NUMBER) - 1) & 0xFFFF));
    const uint32_t f = rd16(fm, GM_ROUNDS_ROM_START_ITEM_CODES + 2 * (rd16(fm, list + stage_slot) & 0x0F));
    zq_set_low16(&r->d[5], f);
    r->a[1] = list;
    // Cells are 8 pixels wide and high: column 5 becomes x 40.
    r->d[0] = 8 * get(fm, b, CELL_START_ITEM_X);
    r->d[1] = 8 * get(fm, b, CELL_START_ITEM_Y);
    return rounds_spawn(fm, r, ITEM_RETURN, f, r->d[0], r->d[1]);
}

// Index 0 means no effect is pending. The request is zeroed at the end, so it serves one round
// start only.
int32_t start_effect(native_mem_t* fm, native_regs_t* r) {
    rounds_step_enter(fm, r, EFFECT_STEP_RETURN);
    const uint32_t index = rd8(fm, GM_ROUNDS_START_EFFECT) & 7;
    zq_set_low16(&r->d[0], index);
    if (index != 0) {
        zq_set_low16(&r->d[0], rd16(fm, GM_ROUNDS_ROM_START_EFFECTS + 2 * index));
        if (rounds_spawn(fm, r, EFFECT_RETURN, r->d[0], 0, 0) < 0) return -1;
    }
    wr8(fm, GM_ROUNDS_START_EFFECT, 0);
    rounds_step_leave(r);
    return 0;
}
} // namespace

int32_t Zq_0A99E0(native_mem_t* fm, native_regs_t* r) {
    const uint32_t starts = rd16(fm, GM_ROUNDS_ROUND_STARTS_ANY);
    // The count stays at 0xFFFF instead of wrapping to 0.
    if (starts != 0xFFFF) wr16(fm, GM_ROUNDS_ROUND_STARTS_ANY, starts + 1);
    const int32_t area = rd16s(fm, GM_STAGE_AREA);
    const uint32_t stage = rd16(fm, GM_STAGE_NUMBER);
    if (area <= static_cast<int32_t>(GM_ROUNDS_BONUS_LAST_AREA)) {
        // Area 17 gives 2 and area 18 gives 1; that stage bails before the bonus state is touched.
        const uint32_t t = area > AREA_FIRST_STAGE_ONLY ? 1 : 2;
        zq_set_low16(&r->d[0], t);
        if (stage == t) return -1;
    }
    clear_bonus_state(fm);
    if (zq_call(fm, r, TWO_STAGES_RETURN, Zq_0A9DF8) < 0) return -1;
    bool item = true;
    // Carry set means the two-stages code is already earned: the conditions are skipped, but the
    // start item still appears.
    if (!zq_c(r)) {
        // A repeated stage number, or an area past the last bonus area, zeroes the table and gets
        // neither a condition scan nor a start item.
        if (rd16(fm, GM_STAGE_NUMBER_PREV) == stage ||
            area > static_cast<int32_t>(GM_ROUNDS_BONUS_LAST_AREA)) {
            rounds_step_enter(fm, r, LISTS_STEP_RETURN);
            zq_save(fm, r, ZQ_D7);
            for (uint32_t i = 0; i < GM_ROUNDS_ITEM_LISTS_LONGS; i++)
                wr32(fm, GM_HOMING_COUNTER_TABLE + 4 * i, 0);
            zq_restore(fm, r, ZQ_D7);
            rounds_step_leave(r);
            item = false;
        } else if (condition_scan(fm, r) < 0) {
            return -1;
        }
    }
    if (item && start_item(fm, r) < 0) return -1;
    // The pending effect runs even when the item was skipped.
    if (start_effect(fm, r) < 0) return -1;
    zq_rts(r);
    return 0;
}
