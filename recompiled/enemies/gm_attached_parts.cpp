// The steps of the attached parts and the table of their routines, compiled once for all of them.
#include "recompiled/enemies/gm_attached_parts.h"

namespace {

uint32_t parts_place_x(native_mem_t* fm, const native_regs_t* r) {
    return (get(fm, r->a[0], SPR_X_INT) + get(fm, r->a[6], PARTS_OFFSET_X)) & 0xFFFF;
}
uint32_t parts_place_y(native_mem_t* fm, const native_regs_t* r) {
    return (get(fm, r->a[0], SPR_Y_INT) + get(fm, r->a[6], PARTS_OFFSET_Y)) & 0xFFFF;
}

// The animation script started as the game starts it, with its copy in +102.
void parts_start_script(native_mem_t* fm, uint32_t part, uint32_t script, bool clear_number) {
    set(fm, part, ACT_ANIM_SCRIPT, script);
    set(fm, part, ACT_ANIM_CURSOR, script);
    if (clear_number) {
        set(fm, part, ACT_ANIM_DELAY_AND_NUMBER, 0);
    } else {
        set(fm, part, ACT_ANIM_DELAY, 0);
    }
    set(fm, part, PARTS_SCRIPT_COPY, script);
}

// The part on its place: D0's low word ends as the place's y.
void parts_snap(native_mem_t* fm, native_regs_t* r) {
    const uint32_t x = parts_place_x(fm, r), y = parts_place_y(fm, r);
    set(fm, r->a[6], SPR_X_INT, x);
    set(fm, r->a[6], SPR_Y_INT, y);
    zq_set_low16(&r->d[0], y);
}

int32_t parts_empty(native_mem_t*, native_regs_t* r, const parts_row_t&) {
    zq_rts(r);
    return 0;
}

int32_t parts_follow(native_mem_t* fm, native_regs_t* r, const parts_row_t& row) {
    parts_snap(fm, r);
    if (row.script != 0 && get(fm, r->a[6], ACT_ANIM_SCRIPT) != row.script)
        parts_start_script(fm, r->a[6], row.script, row.clear_number);
    zq_rts(r);
    return 0;
}

// The follow behind one of seven empty hooks chosen by the parent; another hook number bails.
int32_t parts_hooked_follow(native_mem_t* fm, native_regs_t* r, const parts_row_t&) {
    const uint32_t hook = get(fm, r->a[0], PARTS_PARENT_HOOK);
    if (hook >= PARTS_HOOK_COUNT) return -1;
    zq_push32(fm, r, PARTS_HOOK_RETURN);
    zq_rts(r);
    parts_snap(fm, r);
    r->d[0] &= 0xFFFF;
    zq_rts(r);
    return 0;
}

int32_t parts_park(native_mem_t* fm, native_regs_t* r, const parts_row_t& row) {
    set(fm, r->a[6], SPR_X_INT, row.park_x);
    set(fm, r->a[6], SPR_Y_INT, row.park_y);
    parts_start_script(fm, r->a[6], row.script, false);
    zq_rts(r);
    return 0;
}

// The fly step: the direction from the part toward its place, and one step along it at speed 96
// added to the whole 16.16 position. D0 and D1 end as the x and y velocity, D2 as the place's y in
// its upper word.
int32_t parts_fly_step(native_mem_t* fm, native_regs_t* r) {
    const uint32_t part = r->a[6];
    r->d[1] = parts_place_x(fm, r) << 16;
    r->d[2] = parts_place_y(fm, r) << 16;
    zq_push32(fm, r, r->d[1]);
    zq_push32(fm, r, r->d[2]);
    zq_push32(fm, r, get(fm, part, SPR_X));
    zq_push32(fm, r, get(fm, part, SPR_Y));
    zq_push16(fm, r, 0);
    zq_push32(fm, r, 0);
    if (zq_call(fm, r, PARTS_DIRECTION_RETURN, Zq_0BDC16) < 0) return -1;
    r->d[1] = zq_pop32(fm, r);
    const uint32_t direction = rd8(fm, r->a[7]);
    zq_set_low16(&r->d[0], direction);
    // Everything but the last word goes; that word takes the direction for the velocity call.
    r->a[7] += 16;
    wr16(fm, r->a[7], direction);
    zq_push16(fm, r, PARTS_FLY_SPEED);
    zq_push32(fm, r, 0);
    zq_push32(fm, r, 0);
    if (zq_call(fm, r, PARTS_VELOCITY_RETURN, Zq_0BDD3E) < 0) return -1;
    r->d[1] = zq_pop32(fm, r);
    r->d[0] = zq_pop32(fm, r);
    r->a[7] += 4;
    set(fm, part, SPR_X, get(fm, part, SPR_X) + r->d[0]);
    set(fm, part, SPR_Y, get(fm, part, SPR_Y) + r->d[1]);
    return 0;
}

// One axis of the arrival test: D0's low word takes the distance in pixels.
bool parts_within(native_regs_t* r, uint32_t own, uint32_t place) {
    uint32_t d = (own - place) & 0xFFFF;
    if (d & 0x8000) d = (0u - d) & 0xFFFF;
    zq_set_low16(&r->d[0], d);
    return d <= PARTS_SNAP_DISTANCE;
}

bool parts_arrived(native_mem_t* fm, native_regs_t* r) {
    const uint32_t part = r->a[6];
    return parts_within(r, get(fm, part, SPR_X_INT), parts_place_x(fm, r)) &&
           parts_within(r, get(fm, part, SPR_Y_INT), parts_place_y(fm, r));
}

int32_t parts_fly_alone(native_mem_t* fm, native_regs_t* r, const parts_row_t&) {
    if (parts_fly_step(fm, r) < 0) return -1;
    zq_rts(r);
    return 0;
}

int32_t parts_fly_step_called(native_mem_t* fm, native_regs_t* r, const parts_row_t& row) {
    zq_push32(fm, r, row.step_return);
    if (parts_fly_step(fm, r) < 0) return -1;
    zq_rts(r);
    return 0;
}

// Flies home and snaps onto the place on arrival.
int32_t parts_fly_snap(native_mem_t* fm, native_regs_t* r, const parts_row_t& row) {
    if (parts_fly_step_called(fm, r, row) < 0) return -1;
    if (parts_arrived(fm, r)) parts_snap(fm, r);
    zq_rts(r);
    return 0;
}

// Flies home and, on arrival, snaps and reports through the part's own bit number.
int32_t parts_fly_report(native_mem_t* fm, native_regs_t* r, const parts_row_t& row) {
    if (parts_fly_step_called(fm, r, row) < 0) return -1;
    if (parts_arrived(fm, r)) {
        parts_snap(fm, r);
        r->d[0] = get(fm, r->a[6], PARTS_HOME_BIT);
        wr8(fm, GM_PARTS_HOME_FLAGS, rd8(fm, GM_PARTS_HOME_FLAGS) | (1u << (r->d[0] & 7)));
    }
    zq_rts(r);
    return 0;
}

// A returning part: visible from its first step, and on arrival reported in its fixed bit, snapped
// and given its script for being in place.
int32_t parts_fly_return(native_mem_t* fm, native_regs_t* r, const parts_row_t& row) {
    const uint32_t part = r->a[6];
    set(fm, part, SPR_FLAGS, get(fm, part, SPR_FLAGS) | PARTS_FLAG_VISIBLE);
    if (parts_fly_step_called(fm, r, row) < 0) return -1;
    zq_set_low16(&r->d[1], parts_place_x(fm, r));
    zq_set_low16(&r->d[2], parts_place_y(fm, r));
    if (parts_arrived(fm, r)) {
        wr8(fm, GM_PARTS_HOME_FLAGS, rd8(fm, GM_PARTS_HOME_FLAGS) | row.home_bits);
        set(fm, part, SPR_X_INT, parts_place_x(fm, r));
        set(fm, part, SPR_Y_INT, parts_place_y(fm, r));
        parts_start_script(fm, part, row.script, false);
    }
    zq_rts(r);
    return 0;
}

constexpr parts_row_t PARTS_ROWS[] = {
    {0x0D0D4A, parts_follow, 0, 0, 0, false, 0, 0},
    {0x0D0D64, parts_follow, 0, 0, 0, false, 0, 0},
    {0x0D0D7E, parts_follow, 0, 0, 0, false, 0, 0},
    {0x0D0E36, parts_follow, 0, 0, 0, false, 0, 0},
    {0x0D10EE, parts_follow, 0, 0, 0, false, 0, 0},
    {0x0D115A, parts_follow, 0, 0, 0, false, 0, 0},
    {0x0D0D0E, parts_follow, PARTS_SCRIPT_HOME_A, 0, 0, true, 0, 0},
    {0x0D10B2, parts_follow, PARTS_SCRIPT_HOME_B, 0, 0, false, 0, 0},
    {0x0D1108, parts_hooked_follow, 0, 0, 0, false, 0, 0},
    {0x0D114C, parts_empty, 0, 0, 0, false, 0, 0},
    {0x0D114E, parts_empty, 0, 0, 0, false, 0, 0},
    {0x0D1150, parts_empty, 0, 0, 0, false, 0, 0},
    {0x0D1152, parts_empty, 0, 0, 0, false, 0, 0},
    {0x0D1154, parts_empty, 0, 0, 0, false, 0, 0},
    {0x0D1156, parts_empty, 0, 0, 0, false, 0, 0},
    {0x0D1158, parts_empty, 0, 0, 0, false, 0, 0},
    {0x0CD5FC, parts_empty, 0, 0, 0, false, 0, 0},
    {0x0D0C86, parts_park, PARTS_SCRIPT_PARK_A, 0, 0, false, PARTS_PARK_X, 72},
    {0x0D102A, parts_park, PARTS_SCRIPT_PARK_B, 0, 0, false, PARTS_PARK_X, 142},
    {0x0D15D2, parts_fly_alone, 0, 0, 0, false, 0, 0},
    {0x0D0D98, parts_fly_snap, 0, 0x0D0D9C, 0, false, 0, 0},
    {0x0D1174, parts_fly_snap, 0, 0x0D1178, 0, false, 0, 0},
    {0x0D0DE2, parts_fly_report, 0, 0x0D0DE6, 0, false, 0, 0},
    {0x0D11BE, parts_fly_report, 0, 0x0D11C2, 0, false, 0, 0},
    {0x0D0CAC, parts_fly_return, PARTS_SCRIPT_HOME_A, 0x0D0CB4, 0x40, false, 0, 0},
    {0x0D1050, parts_fly_return, PARTS_SCRIPT_HOME_B, 0x0D1058, 0x80, false, 0, 0},
};

} // namespace

int32_t parts_run(native_mem_t* fm, native_regs_t* r, uint32_t entry) {
    for (const parts_row_t& row : PARTS_ROWS)
        if (row.entry == entry) return row.run(fm, r, row);
    return -1;
}
