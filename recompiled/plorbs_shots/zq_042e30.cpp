// The plorb's own branches: flight (with the capture test and the start of floating), floating
// (blinking before the pop, the wobble after a push or bounce, the drift and the held enemy carried
// along), and the pop from its start to the record's release at the end of the burst script.
#include "recompiled/plorbs_shots/gm_plorb.h"

namespace {

constexpr uint32_t FLIGHT = 0x042E30;
constexpr uint32_t FLOATING = 0x042EF8;
constexpr uint32_t POP_START = 0x042F4C;
constexpr uint32_t POP_END = 0x042F86;

constexpr uint32_t CAPTURE_RETURN = 0x042E38;
constexpr uint32_t FLOAT_STEP_RETURN = 0x042EC8;
constexpr uint32_t SCAN_RETURN = 0x042EE6;
constexpr uint32_t COLOUR_RETURN = 0x042F0C;
constexpr uint32_t WOBBLE_RETURN = 0x042F10;
constexpr uint32_t DRIFT_RETURN = 0x042F24;
constexpr uint32_t FLOAT_ANIM_RETURN = 0x042F2A;
constexpr uint32_t POP_STEP_RETURN = 0x042F8C;
constexpr uint32_t LAST_SECOND_STEP_RETURN = 0x043128;

constexpr uint16_t SCAN_SAVED = ZQ_D7 | ZQ_A4 | ZQ_A6;
constexpr uint32_t FLIGHT_SPRITE_STEPS = 6; // sprite codes over the flight
constexpr int32_t STILL_TIME = 300;         // float frames above which the colour is left alone
constexpr int32_t BLINK_TIME = 180;
constexpr int32_t LAST_SECOND_TIME = 60;
constexpr uint8_t FLOAT_COLOUR = 154;
constexpr uint32_t WOBBLE_SCALE = 16; // wobble timer (10 at a push) scaled to the table's 17 bytes
constexpr uint32_t WOBBLE_DIVISOR = 10;

uint32_t held(native_mem_t* fm, uint32_t p) {
    return get(fm, p, OBJ_HELD_ENEMY);
}

int32_t pop_end(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6];
    plorb_anim_step(fm, r, p, POP_STEP_RETURN);
    if (get(fm, p, SPR_STATUS) & SPR_STATUS_SCRIPT_END) {
        set(fm, p, SPR_FLAGS, get(fm, p, SPR_FLAGS) & ~SPR_FLAG_LIVE);
        wr16(fm, GM_PLORB_LIVE_COUNT, rd16(fm, GM_PLORB_LIVE_COUNT) - 1);
    }
    zq_rts(r);
    return 0;
}

int32_t pop_start(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6];
    set(fm, p, SPR_MISC, get(fm, p, SPR_MISC) & ~PLORB_MISC_FLOATING);
    set(fm, p, SPR_COLOUR, 0);
    set(fm, p, OBJ_SCRIPT, PLORB_SCRIPT_BURST);
    set(fm, p, OBJ_FRAME_INDEX, 0xFFFF);
    set(fm, p, OBJ_FRAME_DELAY, 0);
    set(fm, p, OBJ_PLORB_STATE, PLORB_POPPING);
    const uint32_t enemy = held(fm, p);
    r->a[0] = enemy;
    if (enemy != 0) set(fm, enemy, SPR_MISC, get(fm, enemy, SPR_MISC) & ~PLORB_MISC_FLYING);
    return pop_end(fm, r);
}

// The colour by the float frames left: plain, then a fixed colour, then blinking, and in the last
// second colour 0 with its own script (and the held enemy told so).
void float_colour(native_mem_t* fm, native_regs_t* r, uint32_t i) {
    const uint32_t p = r->a[6];
    zq_push32(fm, r, COLOUR_RETURN);
    const uint32_t t = rd16(fm, plorb_timer(i));
    if (static_cast<int16_t>(t - STILL_TIME) >= 0) {
    } else if (static_cast<int16_t>(t - BLINK_TIME) >= 0) {
        set(fm, p, SPR_COLOUR, FLOAT_COLOUR);
    } else if (static_cast<int16_t>(t - LAST_SECOND_TIME) >= 0) {
        zq_set_low16(&r->d[0], t & 3);
        set(fm, p, SPR_COLOUR, rd8(fm, PLORB_ROM_BLINK_COLOURS + (t & 3)));
    } else {
        set(fm, p, SPR_COLOUR, 0);
        set(fm, p, OBJ_SCRIPT, PLORB_SCRIPT_LAST_SECOND);
        plorb_anim_step(fm, r, p, LAST_SECOND_STEP_RETURN);
        const uint32_t enemy = held(fm, p);
        if (enemy != 0) set(fm, enemy, SPR_MISC, get(fm, enemy, SPR_MISC) | PLORB_MISC_ENEMY_LAST_SECOND);
    }
    zq_rts(r);
}

// One wobble timer: counted down, and its old value picks the zoom byte.
uint32_t wobble_index(native_mem_t* fm, native_regs_t* r, uint32_t timer) {
    const uint32_t a = rd8(fm, timer);
    if (a == 0) {
        r->d[0] = 0;
        return 0;
    }
    wr8(fm, timer, a - 1);
    r->d[0] = WOBBLE_SCALE * a;
    (void)zq_divu(r, &r->d[0], WOBBLE_DIVISOR);
    return r->d[0] & 0xFFFF;
}

void wobble(native_mem_t* fm, native_regs_t* r, uint32_t i) {
    const uint32_t p = r->a[6];
    zq_push32(fm, r, WOBBLE_RETURN);
    set(fm, p, SPR_ATTR_LOW, rd8(fm, PLORB_ROM_WOBBLE_LO + wobble_index(fm, r, GM_PLORB_ATTR_LO_TIMER + i)));
    set(fm, p, SPR_ATTR_HIGH, rd8(fm, PLORB_ROM_WOBBLE_HI + wobble_index(fm, r, GM_PLORB_ATTR_HI_TIMER + i)));
    zq_rts(r);
}

int32_t floating(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6], i = plorb_index(r);
    if ((get(fm, p, SPR_FACING) & PLORB_FACING_POP) && held(fm, p) == 0) return pop_start(fm, r);
    float_colour(fm, r, i);
    if (held(fm, p) == 0) wobble(fm, r, i);
    const uint32_t t = rd16(fm, plorb_timer(i));
    if (t == 0) return pop_start(fm, r);
    wr16(fm, plorb_timer(i), t - 1);
    if (zq_call(fm, r, DRIFT_RETURN, Zq_04322E) < 0) return -1;
    plorb_anim_step(fm, r, p, FLOAT_ANIM_RETURN);
    const uint32_t enemy = held(fm, p);
    r->a[0] = enemy;
    if (enemy != 0) {
        set(fm, enemy, SPR_X, get(fm, p, SPR_X));
        set(fm, enemy, SPR_Y, get(fm, p, SPR_Y));
    }
    zq_rts(r);
    return 0;
}

// The flight has ended: the plorb floats from now on, joins the ring of newest floating plorbs
// and takes its currents from the cells it crossed in its last step.
int32_t start_floating(native_mem_t* fm, native_regs_t* r, uint32_t i) {
    const uint32_t p = r->a[6];
    set(fm, p, OBJ_PLORB_STATE, PLORB_FLOATING);
    set(fm, p, SPR_MISC, (get(fm, p, SPR_MISC) & ~PLORB_MISC_FLYING) | PLORB_MISC_FLOATING);
    set(fm, p, SPR_STATUS, get(fm, p, SPR_STATUS) | SPR_STATUS_NO_MOVE_TEST);
    set(fm, p, OBJ_MOVE_KIND, PLORB_MOVE_KIND);
    wr16(fm, plorb_timer(i), rd16(fm, PLORB_FLOAT_TIME));
    set(fm, p, OBJ_SCRIPT, PLORB_SCRIPT_FLOATING);
    set(fm, p, OBJ_FRAME_INDEX, 0xFFFF);
    set(fm, p, OBJ_FRAME_DELAY, 0);
    plorb_anim_step(fm, r, p, FLOAT_STEP_RETURN);
    const uint32_t index = rd16(fm, GM_PLORB_RING_INDEX);
    const uint32_t slot = index % PLORB_RING_SLOTS;
    wr32(fm, GM_PLORB_RING + 4 * slot, p);
    wr16(fm, GM_PLORB_RING_INDEX, index + 1);
    zq_set_low16(&r->d[0], slot);
    zq_save(fm, r, SCAN_SAVED);
    zq_set_low16(&r->d[0], static_cast<uint32_t>(get_signed(fm, p, SPR_X_INT) >> 3));
    zq_set_low16(&r->d[1], static_cast<uint32_t>(get(fm, p, OBJ_POS2_X_INT) >> 3));
    zq_cc_put(r, CC_N, (r->d[1] & 0x8000) ? CC_N : 0);
    if (zq_call(fm, r, SCAN_RETURN, Zq_0433CC_scan) < 0) return -1;
    zq_restore(fm, r, SCAN_SAVED);
    return floating(fm, r);
}

int32_t flight(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6], i = plorb_index(r);
    zq_push32(fm, r, p);
    if (zq_call(fm, r, CAPTURE_RETURN, Zq_01BB92) < 0) return -1;
    r->a[7] += 4;
    if ((get(fm, p, SPR_MISC) & PLORB_MISC_STOPPED_H) == 0 && held(fm, p) == 0) {
        const uint32_t steps = rd8(fm, plorb_timer(i));
        if (steps != 0) {
            const uint32_t n = rd8(fm, plorb_timer(i) + 1);
            if (n == 0) return -1; // no flight length to divide the steps by
            wr8(fm, plorb_timer(i), steps - 1);
            const uint32_t code = (steps - 1) * FLIGHT_SPRITE_STEPS / n;
            set(fm, p, SPR_SPRITE, rd16(fm, PLORB_ROM_FLIGHT_SPRITES + 2 * code));
            set(fm, p, SPR_X, get(fm, p, SPR_X) + get(fm, p, OBJ_FLIGHT_SPEED));
            const uint32_t rise = rd32(fm, plorb_rise(i));
            set(fm, p, SPR_Y, get(fm, p, SPR_Y) + rise);
            r->d[0] = rise;
            r->d[1] = n;
            zq_rts(r);
            return 0;
        }
    }
    return start_floating(fm, r, i);
}

} // namespace

int32_t Zq_042E30_at(native_mem_t* fm, native_regs_t* r, uint32_t entry) {
    switch (entry) {
        case FLIGHT: return flight(fm, r);
        case FLOATING: return floating(fm, r);
        case POP_START: return pop_start(fm, r);
        case POP_END: return pop_end(fm, r);
        default: return -1;
    }
}

int32_t Zq_042E30(native_mem_t* fm, native_regs_t* r) {
    return Zq_042E30_at(fm, r, FLIGHT);
}
