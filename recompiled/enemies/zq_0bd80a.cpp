// Handlers of a walking enemy (A6) that follows a higher target: the gap search in the stage map
// above it (while the gap toggle is on), or the cell test at its own position, which asks for a
// hop when the enemy stands on a filled cell. Both turn at walls first. D5 holds the walking speed.
#include "recompiled/enemies/gm_enemy_walk.h"

namespace {

// The game's cell reader, called with the column, the row, a result word and the map address on
// the stack; it keeps D0 and A0 and leaves the cell in the result word. Positions outside the map
// read whatever byte the signed 16-bit index reaches: nothing is clamped.
uint32_t cell(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t column, uint32_t row) {
    zq_push16(fm, r, column);
    zq_push16(fm, r, row);
    zq_push16(fm, r, 0);
    zq_push32(fm, r, GM_STAGE_MAP);
    zq_push32(fm, r, return_pc);
    const ZqArgs a(fm, r);
    zq_save(fm, r, ZQ_D0 | ZQ_A0);
    const uint32_t index = (a.w(12) + GM_STAGE_MAP_ROW_BYTES * a.w(10)) & 0xFFFF;
    const uint32_t map = a.l(4);
    a.set_w(8, rd8(fm, map + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(index)))));
    zq_restore(fm, r, ZQ_D0 | ZQ_A0);
    zq_rts(r);
    const uint32_t value = rd16(fm, r->a[7] + 4);
    r->a[7] += 10;
    return value;
}

void gap_search(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t y = get(fm, a6, SPR_Y_INT);
    if (get(fm, a6, WALK_JUMP_STATE) == WALK_JUMP_GAP_FOUND) {
        const uint32_t decided = get(fm, a6, WALK_DECIDED_Y);
        zq_set_low16(&r->d[0], decided);
        if (static_cast<int16_t>(y) >= static_cast<int16_t>(decided)) {
            // The jump up did not raise the enemy: jump sideways next, and wait before looking up
            // again.
            set(fm, a6, WALK_JUMP_STATE, WALK_JUMP_SIDEWAYS);
            const uint32_t half = get(fm, a6, ACT_PERIOD_A) >> 1;
            zq_set_low16(&r->d[0], half);
            set(fm, a6, WALK_GAP_DELAY, half);
            return;
        }
        set(fm, a6, WALK_JUMP_STATE, WALK_JUMP_NONE);
    }
    const bool left = get(fm, a6, WALK_DIRECTION) != 0;
    const uint32_t misc = get(fm, a6, SPR_MISC);
    const uint32_t x = get(fm, a6, SPR_X);
    if (!left && (misc & WALK_MISC_WALL_RIGHT)) {
        set(fm, a6, SPR_X, x - r->d[5]);
        walk_turn(fm, a6);
        return;
    }
    if (left && (misc & WALK_MISC_WALL_LEFT)) {
        set(fm, a6, SPR_X, x + r->d[5]);
        walk_turn(fm, a6);
        return;
    }
    const uint32_t delay = get(fm, a6, WALK_GAP_DELAY);
    if (!(delay & 0x8000)) {
        set(fm, a6, WALK_GAP_DELAY, delay - 1);
        return;
    }
    if (static_cast<int16_t>(y) <= WALK_GAP_LOWEST_Y) return;
    const uint32_t x_int = x >> 16;
    const uint32_t column = left ? ((x_int - 16) & 0xFFFF) >> 3 : ((x_int >> 3) - 2) & 0xFFFF;
    zq_set_low16(&r->d[1], column);
    // From the highest of the five rows above the enemy down; the first empty one is the gap.
    for (uint32_t k = WALK_GAP_ROWS - 1;; k--) {
        zq_set_low16(&r->d[2], k);
        const uint32_t row = ((y >> 3) - k - 2) & 0xFFFF;
        if (cell(fm, r, left ? WALK_GAP_RETURN_LEFT : WALK_GAP_RETURN_RIGHT, column, row) == 0) {
            set(fm, a6, WALK_JUMP_STATE, WALK_JUMP_GAP_FOUND);
            return;
        }
        if (k == 0) break;
    }
    zq_set_low16(&r->d[2], 0xFFFF);
}

void cell_test(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const bool left = get(fm, a6, WALK_DIRECTION) != 0;
    const uint32_t misc = get(fm, a6, SPR_MISC);
    if (misc & (left ? WALK_MISC_WALL_LEFT : WALK_MISC_WALL_RIGHT)) {
        walk_turn(fm, a6); // without the step back of the other handlers
        return;
    }
    const uint32_t cooldown = get(fm, a6, WALK_CELL_COOLDOWN);
    if (cooldown != 0) {
        set(fm, a6, WALK_CELL_COOLDOWN, cooldown - 1);
        return;
    }
    const uint32_t column = ((get(fm, a6, SPR_X_INT) >> 3) - 2) & 0xFFFF;
    zq_set_low16(&r->d[0], column);
    const uint32_t row = ((get(fm, a6, SPR_Y_INT) >> 3) - 1) & 0xFFFF;
    zq_set_low16(&r->d[0], row);
    const uint32_t value = cell(fm, r, left ? WALK_CELL_RETURN_LEFT : WALK_CELL_RETURN_RIGHT, column, row);
    zq_set_low16(&r->d[0], value);
    if (value != 0) {
        set(fm, a6, WALK_LAUNCH_REQUEST, 1);
        set(fm, a6, WALK_CELL_COOLDOWN, WALK_CELL_COOLDOWN_FRAMES);
    }
}

} // namespace

int32_t Zq_0BD80A_at(native_mem_t* fm, native_regs_t* r, uint32_t entry) {
    if (entry == WALK_HANDLER_GAP && get(fm, r->a[6], WALK_GAP_TOGGLE) != 0)
        gap_search(fm, r);
    else if (entry == WALK_HANDLER_GAP || entry == WALK_HANDLER_CELL)
        cell_test(fm, r);
    else
        return -1;
    zq_rts(r);
    return 0;
}

int32_t Zq_0BD80A(native_mem_t* fm, native_regs_t* r) {
    return Zq_0BD80A_at(fm, r, WALK_HANDLER_GAP);
}
