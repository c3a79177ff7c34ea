// The charging walker: an enemy that walks the platforms, turns at walls, hops up toward gaps above
// it and charges its target at double speed. Its fields, ROM tables and the steps its frame
// routines are built from; each step is also an entry routine of its own.
#pragma once

#include "recompiled/enemies/gm_enemy_steps.h"

#include <cstdint>

// actor_t fields of the kind.
constexpr Field<uint16_t> CWALK_PERIOD_COUNT{96};  // word: counts down, reloaded from +122
constexpr Field<uint16_t> CWALK_HOP_HEIGHT{98};    // word: y noted when a hop is requested
constexpr Field<uint8_t> CWALK_HOP_REQUEST{100};   // byte: 0 none, 1 gap above, 2 back down, 3 after 30 turns
constexpr Field<uint8_t> CWALK_DIRECTION{102};     // byte: 0 right, else left
constexpr Field<uint8_t> CWALK_CLIMB_SWITCH{103};  // byte: toggled at every period reload
constexpr Field<uint8_t> CWALK_TOGGLE_COUNT{104};  // byte: hop countdown to the next mirroring toggle
constexpr Field<uint8_t> CWALK_TOGGLES{105};       // byte: toggles made while waiting to hop
constexpr Field<uint8_t> CWALK_TURNS{106};         // byte
constexpr Field<uint8_t> CWALK_DROP_COUNT{107};    // byte
constexpr Field<uint8_t> CWALK_JUMP_REQUEST{108};  // byte
constexpr Field<uint8_t> CWALK_MOTION{109};        // byte: 0 target higher, 1 lower, 2 level, 3 charging
constexpr Field<uint16_t> CWALK_PHASE_TIMER{110};  // word
constexpr Field<uint8_t> CWALK_PHASE{112};         // byte: 0, 1, 2
constexpr Field<uint8_t> CWALK_PHASE_FLAGS{113};   // byte
constexpr Field<uint16_t> CWALK_PERIOD_COPY{114};  // word
constexpr Field<uint16_t> CWALK_CLEARED_WORD{118}; // word
constexpr uint8_t CWALK_PHASE_START_ANIM = 0x01;
constexpr uint8_t CWALK_PHASE_HIT = 0x02;
constexpr uint8_t CWALK_STATUS_HOPPING = 0x18;
constexpr uint8_t CWALK_STATUS_DROP_OK = 0x02;

constexpr uint32_t CWALK_MOTION_HIGHER = 0;
constexpr uint32_t CWALK_MOTION_LOWER = 1;
constexpr uint32_t CWALK_MOTION_LEVEL = 2;
constexpr uint32_t CWALK_MOTION_CHARGE = 3;
constexpr uint32_t CWALK_PHASE_LAST = 2;
constexpr uint32_t CWALK_CHARGE_REACH_Y = 40; // pixels below it the target may be for a charge
constexpr uint32_t CWALK_CHARGE_MIN_X = 80;   // pixels away the target must be for a charge
constexpr uint32_t CWALK_HOP_TOGGLE_FRAMES = 16;
constexpr uint32_t CWALK_HOP_TOGGLES = 2;
constexpr uint32_t CWALK_DROP_FRAMES = 10;
constexpr uint32_t CWALK_CLIMB_MIN_Y = 56;
constexpr uint32_t CWALK_HIT_TIMER_CUT = 20;

// Routine addresses the frame routine slot takes.
constexpr uint32_t GM_CWALK_FRAME = 0x0D99C4;
constexpr uint32_t GM_CWALK_HOP = 0x0D9D34;
constexpr uint32_t GM_CWALK_CHARGE = 0x0D9DBC;
// The motion-state routines by +109, and the charge phases by +112.
constexpr uint32_t GM_CWALK_ROM_MOTION_TABLE = 0x0D9A04;
constexpr uint32_t GM_CWALK_WALL_TURN = 0x0D9AF8;
constexpr uint32_t GM_CWALK_CLIMB_CHECK = 0x0D9B28;
constexpr uint32_t GM_CWALK_DROP_CHECK = 0x0D9B30;
constexpr uint32_t GM_CWALK_ROM_PHASE_TABLE = 0x0D9E5A;
constexpr uint32_t GM_CWALK_PHASE_0 = 0x0D9E6C;
constexpr uint32_t GM_CWALK_PHASE_1 = 0x0D9E9A;
constexpr uint32_t GM_CWALK_PHASE_2 = 0x0D9ECA;
constexpr uint32_t GM_CWALK_ROM_PHASE_TIMERS = 0x0D9E66; // words by phase
constexpr uint32_t GM_CWALK_ROM_PHASE_SCRIPTS =
    0x0D9F42; // longs by phase; the first word is a new charge's timer
constexpr uint32_t GM_CWALK_SCRIPT_CHARGE = 0x0D9828;
constexpr uint32_t GM_CWALK_SCRIPT_PHASE_1 = 0x0D981C;
constexpr uint32_t GM_CWALK_SCRIPT_PHASE_2 = 0x0D983C;
constexpr uint32_t GM_CWALK_SCRIPT_WALK = 0x0D97BC;

// Returns of the inner calls (their slots lie below the caller's frame and carry nothing back).
constexpr uint32_t GM_CWALK_MOTION_RETURN = 0x0D99E8;
constexpr uint32_t GM_CWALK_PHASE_RETURN = 0x0D9DCA;
constexpr uint32_t GM_CWALK_REQUEST_JUMP_RETURN = 0x0D9D98;
constexpr uint32_t GM_CWALK_HOP_JUMP_RETURN = 0x0D9D68;
constexpr uint32_t GM_CWALK_CLIMB_PROBE_RETURN = 0x0D9C6C;
constexpr uint32_t GM_CWALK_CLIMB_PROBE_RETURN_LEFT = 0x0D9CC8;
constexpr uint32_t GM_CWALK_DROP_PROBE_RETURN = 0x0D9B76;
constexpr uint32_t GM_CWALK_DROP_PROBE_RETURN_LEFT = 0x0D9BD6;

inline void cwalk_bits(native_mem_t* fm, uint32_t record, Field<uint8_t> f, uint8_t bits_on,
                       uint8_t bits_off) {
    esteps_bits8(fm, record, f, bits_on, bits_off);
}
inline bool cwalk_left(native_mem_t* fm, uint32_t a6) {
    return get(fm, a6, CWALK_DIRECTION) != 0;
}

// Walking speed of the class in D5 (doubled for the charge), D0's low word the class.
void cwalk_speed(native_mem_t* fm, native_regs_t* r, bool doubled);

// Target tracking: the motion state from the target's height, a charge at a target level with it
// or at most 40 pixels below and at least 80 away, and the period count outside a charge start.
void cwalk_tracking(native_mem_t* fm, native_regs_t* r);

// Wall turn: a wall contact undoes the step into the wall and turns.
void cwalk_wall_turn(native_mem_t* fm, native_regs_t* r);

// Drop check: a wall ahead turns; otherwise, once its countdown has run out, the cell below and
// left of the walker decides a jump request.
void cwalk_drop_check(native_mem_t* fm, native_regs_t* r, bool framed);

// Climb check: while the climb switch is on, a pending gap hop is confirmed or dropped by the
// height, a wall turns, and above row 7 a gap among the five cells above and left asks for a hop.
void cwalk_climb_check(native_mem_t* fm, native_regs_t* r, bool framed);

// Walk step: outside a charge the charge state is cleared and the walker steps by D5. During a
// charge it does nothing: the charge phase has already moved the walker by its own step. The state
// is read as the motion routine left it, so on the frame a charge ends the step runs at the
// charge's doubled speed.
void cwalk_walk_step(native_mem_t* fm, native_regs_t* r);

// Request jump: a pending request launches the walker by its class's arc speed.
int32_t cwalk_request_jump(native_mem_t* fm, native_regs_t* r, uint32_t return_pc);

// Charge step: one step by D5; a wall ahead takes the step back and turns the walker round.
void cwalk_charge_step(native_mem_t* fm, native_regs_t* r);

// The three phases: run, slow down, and back to walking.
void cwalk_phase(native_mem_t* fm, native_regs_t* r, uint32_t phase);
// The animation of the current phase, when one is due.
void cwalk_phase_anim(native_mem_t* fm, native_regs_t* r);

// Runs the phase routine of +112 (D0 = the phase) with its return address pushed: through the ROM
// table, which must name one of the three phases, or by the value itself, which must be 0-2.
int32_t cwalk_run_phase(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, bool by_table);

// Charge: double speed, the phase, the phase animation, and the charge as the frame routine.
int32_t cwalk_charge(native_mem_t* fm, native_regs_t* r, bool by_table);
