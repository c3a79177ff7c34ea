// The steps the charging walker's frame routines share, compiled once for all of them.
#include "recompiled/enemies/gm_charging_walker.h"

namespace {

// A probe of the stage map: through the game's reader with its 68000 frame from an entry routine,
// read directly inside the frame routine; D0's low word takes the cell either way.
uint32_t cwalk_probe(native_mem_t* fm, native_regs_t* r, bool framed, uint32_t return_pc, uint32_t column,
                     uint32_t row) {
    if (framed) return esteps_map_cell(fm, r, return_pc, column, row);
    const uint32_t cell = rd8(fm, esteps_cell_address(column, row));
    zq_set_low16(&r->d[0], cell);
    return cell;
}

// A turn: the walking direction flips and the turn is counted.
void cwalk_turn(native_mem_t* fm, uint32_t a6) {
    set(fm, a6, CWALK_DIRECTION, get(fm, a6, CWALK_DIRECTION) ^ 1);
    set(fm, a6, CWALK_TURNS, get(fm, a6, CWALK_TURNS) + 1);
}

// The x long moved by `by`: to the left when `back`, else to the right.
void cwalk_move_x(native_mem_t* fm, uint32_t a6, uint32_t by, bool back) {
    const uint32_t x = get(fm, a6, SPR_X);
    set(fm, a6, SPR_X, back ? x - by : x + by);
}

// The next charge phase: its timer and animation.
void cwalk_next_phase(native_mem_t* fm, native_regs_t* r, uint32_t script) {
    // The phase is raised before the ROM timer is read, so the timer comes from the new phase's
    // entry: leaving phase 0 reads the word at offset 2. The number wraps as a byte, and D0 is
    // left holding it.
    const uint32_t a6 = r->a[6];
    const uint32_t phase = (get(fm, a6, CWALK_PHASE) + 1) & 0xFF;
    set(fm, a6, CWALK_PHASE, phase);
    r->d[0] = phase;
    set(fm, a6, CWALK_PHASE_TIMER, rd16(fm, GM_CWALK_ROM_PHASE_TIMERS + 2 * phase));
    esteps_start_anim(fm, a6, script);
}

} // namespace

// Leaves the class's speed in D5 as a long in the scale of SPR_X, twice as large for a charge. The
// wall, climb and charge steps move by D5, so this has to run before them.
void cwalk_speed(native_mem_t* fm, native_regs_t* r, bool doubled) {
    const uint32_t cls = get(fm, r->a[6], ACT_CLASS);
    zq_set_low16(&r->d[0], cls);
    const uint32_t s = rd32(fm, bhv_index4(GM_ROM_CLASS_SPEED_TABLE, cls));
    r->d[5] = doubled ? s + s : s;
}

// Picks the motion from the target's height against the walker's own. A charge in progress is not
// reconsidered here; only the period count at the end still runs for it.
void cwalk_tracking(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    r->a[0] = get(fm, a6, ACT_TARGET);
    const uint32_t t = r->a[0];
    if (get(fm, a6, CWALK_MOTION) != CWALK_MOTION_CHARGE) {
        // The difference is kept to 16 bits and bit 15 serves as its sign: target y 100 and own y
        // 120 give 0xFFEC, which selects HIGHER.
        const uint32_t d = (get(fm, t, SPR_Y_INT) - get(fm, a6, SPR_Y_INT)) & 0xFFFF;
        zq_set_low16(&r->d[0], d);
        bool charge_test = false;
        if (d == 0) {
            set(fm, a6, CWALK_TURNS, 0);
            set(fm, a6, CWALK_HOP_REQUEST, 0);
            set(fm, a6, CWALK_MOTION, CWALK_MOTION_LEVEL);
            charge_test = true;
        } else if (d & 0x8000) {
            set(fm, a6, CWALK_MOTION, CWALK_MOTION_HIGHER);
        } else {
            set(fm, a6, CWALK_HOP_REQUEST, 0);
            set(fm, a6, CWALK_MOTION, CWALK_MOTION_LOWER);
            // Bit 15 is clear in this branch, so the plain comparison is enough. A target with a
            // smaller y than the walker never reaches the charge test.
            charge_test = d <= CWALK_CHARGE_REACH_Y;
        }
        if (charge_test) {
            const uint32_t dx = esteps_abs16(get(fm, a6, SPR_X_INT), get(fm, t, SPR_X_INT));
            zq_set_low16(&r->d[0], dx);
            // A charge needs the target at least CWALK_CHARGE_MIN_X away in x; a closer one leaves
            // the motion as set above.
            if (!esteps_le16(dx, CWALK_CHARGE_MIN_X - 1)) {
                set(fm, a6, CWALK_MOTION, CWALK_MOTION_CHARGE);
                set(fm, a6, CWALK_PHASE, 0);
                cwalk_bits(fm, a6, CWALK_PHASE_FLAGS, 0, CWALK_PHASE_START_ANIM);
                esteps_start_anim(fm, a6, GM_CWALK_SCRIPT_CHARGE);
                set(fm, a6, CWALK_PHASE_TIMER, rd16(fm, GM_CWALK_ROM_PHASE_SCRIPTS));
                // The frame that starts a charge leaves here, so the period count does not run on
                // it.
                return;
            }
        }
    }
    // Each time the period runs out, the climb switch flips, so cwalk_climb_check alternates
    // between looking for a hop and looking for a drop. A pending hop request is dropped with the
    // change.
    if (esteps_count_down16(fm, a6, CWALK_PERIOD_COUNT)) {
        const uint32_t reload = get(fm, a6, ACT_PERIOD_A);
        zq_set_low16(&r->d[1], reload);
        set(fm, a6, CWALK_PERIOD_COUNT, reload);
        set(fm, a6, CWALK_HOP_REQUEST, 0);
        set(fm, a6, CWALK_CLIMB_SWITCH, get(fm, a6, CWALK_CLIMB_SWITCH) ^ 1);
    }
}

// Moves the walker one step of D5 away from the wall it touches, then turns it. The right wall is
// tested first, so it decides when both bits are set; with neither set nothing changes.
void cwalk_wall_turn(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t misc = get(fm, a6, SPR_MISC);
    if (misc & ESTEPS_MISC_WALL_RIGHT) {
        cwalk_move_x(fm, a6, r->d[5], true);
    } else if (misc & ESTEPS_MISC_WALL_LEFT) {
        cwalk_move_x(fm, a6, r->d[5], false);
    } else {
        return;
    }
    cwalk_turn(fm, a6);
}

// Only the wall on the walking side counts here, and the turn does not move the walker. A frame
// that turns also leaves the drop count untouched.
void cwalk_drop_check(native_mem_t* fm, native_regs_t* r, bool framed) {
    const uint32_t a6 = r->a[6];
    const bool left = cwalk_left(fm, a6);
    const uint8_t wall = left ? ESTEPS_MISC_WALL_LEFT : ESTEPS_MISC_WALL_RIGHT;
    if (get(fm, a6, SPR_MISC) & wall) {
        cwalk_turn(fm, a6);
        return;
    }
    // After a request the count holds off further probes: a count of 3 is used up by three calls,
    // and the fourth probes again.
    const uint32_t count = get(fm, a6, CWALK_DROP_COUNT);
    if (count != 0) {
        set(fm, a6, CWALK_DROP_COUNT, count - 1);
        return;
    }
    // Map cells are 8 pixels wide and high: x 100 and y 100 probe column 10, row 11. The mask
    // keeps the result a 16-bit word, so x 8 gives column 0xFFFF.
    const uint32_t column = ((get(fm, a6, SPR_X_INT) >> 3) - 2) & 0xFFFF;
    const uint32_t row = ((get(fm, a6, SPR_Y_INT) >> 3) - 1) & 0xFFFF;
    // The same cell is probed in both directions; just the return address for the framed read
    // differs.
    const uint32_t cell = cwalk_probe(
        fm, r, framed, left ? GM_CWALK_DROP_PROBE_RETURN_LEFT : GM_CWALK_DROP_PROBE_RETURN, column, row);
    // Either condition is enough for a jump request; the walker goes without one only when the
    // cell is 0 and the status bit is set. cwalk_request_jump acts on the request.
    if (cell != 0 || !(get(fm, a6, SPR_STATUS) & CWALK_STATUS_DROP_OK)) {
        set(fm, a6, CWALK_JUMP_REQUEST, 1);
        set(fm, a6, CWALK_DROP_COUNT, CWALK_DROP_FRAMES);
    }
}

void cwalk_climb_check(native_mem_t* fm, native_regs_t* r, bool framed) {
    const uint32_t a6 = r->a[6];
    if (get(fm, a6, CWALK_CLIMB_SWITCH) == 0) {
        cwalk_drop_check(fm, r, framed);
        return;
    }
    const uint32_t yw = get(fm, a6, SPR_Y_INT);
    const int32_t y = static_cast<int16_t>(yw);
    // A hop request of 1 becomes 2 once y has reached the noted height. Below that height it is
    // cleared and the checks go on, so the same call can raise it again.
    if (get(fm, a6, CWALK_HOP_REQUEST) == 1) {
        const uint32_t noted = get(fm, a6, CWALK_HOP_HEIGHT);
        zq_set_low16(&r->d[0], noted);
        if (y >= static_cast<int16_t>(noted)) {
            set(fm, a6, CWALK_HOP_REQUEST, 2);
            return;
        }
        set(fm, a6, CWALK_HOP_REQUEST, 0);
    }
    const bool left = cwalk_left(fm, a6);
    const uint32_t misc = get(fm, a6, SPR_MISC);
    if (left && (misc & ESTEPS_MISC_WALL_LEFT)) {
        cwalk_move_x(fm, a6, r->d[5], false);
        cwalk_turn(fm, a6);
        return;
    }
    if (!left && (misc & ESTEPS_MISC_WALL_RIGHT)) {
        cwalk_move_x(fm, a6, r->d[5], true);
        cwalk_turn(fm, a6);
        return;
    }
    // The comparison is signed, so a negative y also stops the search here.
    if (y <= static_cast<int32_t>(CWALK_CLIMB_MIN_Y)) return;
    const uint32_t column = ((get(fm, a6, SPR_X_INT) >> 3) - 2) & 0xFFFF;
    zq_set_low16(&r->d[1], column);
    const uint32_t top = (yw >> 3) - 6;
    // D2 starts at 4 for five probes: with y 100 they cover rows 6 to 10. The first cell that is 0
    // requests the hop; if none is, D2 runs out and no request is made.
    zq_set_low16(&r->d[2], 4);
    for (uint32_t k = 0;; k++) {
        const uint32_t cell =
            cwalk_probe(fm, r, framed, left ? GM_CWALK_CLIMB_PROBE_RETURN_LEFT : GM_CWALK_CLIMB_PROBE_RETURN,
                        column, top + k);
        if (cell == 0) {
            set(fm, a6, CWALK_HOP_REQUEST, 1);
            return;
        }
        if (!zq_dbf(&r->d[2])) return;
    }
}

void cwalk_walk_step(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    // A charge owns the phase fields, so they are reset only outside one.
    if (get(fm, a6, CWALK_MOTION) == CWALK_MOTION_CHARGE) return;
    set(fm, a6, CWALK_PHASE_TIMER, 0);
    set(fm, a6, CWALK_PHASE, 0);
    cwalk_bits(fm, a6, CWALK_PHASE_FLAGS, 0, CWALK_PHASE_START_ANIM);
    esteps_walk(fm, r, a6, cwalk_left(fm, a6));
}

int32_t cwalk_request_jump(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    if (get(fm, r->a[6], CWALK_JUMP_REQUEST) == 0) return 0;
    return esteps_requested_jump(fm, r, return_pc, CWALK_JUMP_REQUEST, CWALK_DIRECTION);
}

// The old x is kept because a wall ahead cancels the step: the walker stays where it was for that
// frame and faces the other way. Unlike cwalk_turn, this does not add to the turn count.
void cwalk_charge_step(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t x = get(fm, a6, SPR_X);
    const bool left = cwalk_left(fm, a6);
    set(fm, a6, SPR_X, left ? x - r->d[5] : x + r->d[5]);
    if (get(fm, a6, SPR_MISC) & (left ? ESTEPS_MISC_WALL_LEFT : ESTEPS_MISC_WALL_RIGHT)) {
        cwalk_bits(fm, a6, SPR_FACING, left ? 0 : SPR_FACING_DIRECTION, left ? SPR_FACING_DIRECTION : 0);
        set(fm, a6, CWALK_DIRECTION, left ? 0 : 1);
        set(fm, a6, SPR_X, x);
    }
}

// Phase 0 moves before counting, so its last frame still moves. Phase 1 counts first and its last
// frame stands still. Any later phase stands still until its timer ends, then leaves the charge,
// and cwalk_tracking chooses the motion afresh on its next call.
void cwalk_phase(native_mem_t* fm, native_regs_t* r, uint32_t phase) {
    const uint32_t a6 = r->a[6];
    if (phase == 0) {
        cwalk_charge_step(fm, r);
        if (esteps_count_down16(fm, a6, CWALK_PHASE_TIMER)) cwalk_next_phase(fm, r, GM_CWALK_SCRIPT_PHASE_1);
    } else if (phase == 1) {
        if (esteps_count_down16(fm, a6, CWALK_PHASE_TIMER))
            cwalk_next_phase(fm, r, GM_CWALK_SCRIPT_PHASE_2);
        else
            cwalk_charge_step(fm, r);
    } else if (esteps_count_down16(fm, a6, CWALK_PHASE_TIMER)) {
        set(fm, a6, CWALK_MOTION, CWALK_MOTION_HIGHER);
        set(fm, a6, CWALK_PHASE_TIMER, 0);
        set(fm, a6, CWALK_PHASE, 0);
        cwalk_bits(fm, a6, CWALK_PHASE_FLAGS, 0, CWALK_PHASE_START_ANIM);
        esteps_start_anim(fm, a6, GM_CWALK_SCRIPT_WALK);
    }
}

void cwalk_phase_anim(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    if (!(get(fm, a6, CWALK_PHASE_FLAGS) & CWALK_PHASE_START_ANIM)) return;
    r->d[0] = get(fm, a6, CWALK_PHASE);
    // The script table holds longs, so phase 2 reads at offset 8.
    esteps_start_anim(fm, a6, rd32(fm, GM_CWALK_ROM_PHASE_SCRIPTS + 4 * r->d[0]));
    cwalk_bits(fm, a6, CWALK_PHASE_FLAGS, 0, CWALK_PHASE_START_ANIM);
}

// Runs the current phase's routine, either through the address in the ROM table or straight from
// the array. The array must stay in phase order, since the direct way indexes it by phase number.
int32_t cwalk_run_phase(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, bool by_table) {
    static constexpr zq_target_t phases[] = {zq_target(GM_CWALK_PHASE_0, Zq_0D9E6C),
                                             zq_target(GM_CWALK_PHASE_1, Zq_0D9E9A),
                                             zq_target(GM_CWALK_PHASE_2, Zq_0D9ECA)};
    const uint32_t phase = get(fm, r->a[6], CWALK_PHASE);
    r->d[0] = phase;
    if (by_table)
        return zq_call_indirect(fm, r, return_pc, rd32(fm, GM_CWALK_ROM_PHASE_TABLE + 4 * phase), phases);
    // Bails before a phase past the last one could index beyond the array.
    if (phase > CWALK_PHASE_LAST) return -1;
    return zq_call(fm, r, return_pc, phases[phase].fn);
}

// The doubled speed comes first because the phase routines move by D5. The animation check follows
// the phase routine, so it sees a phase changed on this frame. On a bail the long at A4 is not
// written.
int32_t cwalk_charge(native_mem_t* fm, native_regs_t* r, bool by_table) {
    cwalk_speed(fm, r, true);
    if (cwalk_run_phase(fm, r, GM_CWALK_PHASE_RETURN, by_table) < 0) return -1;
    cwalk_phase_anim(fm, r);
    wr32(fm, r->a[4], GM_CWALK_CHARGE);
    return 0;
}
