// Plorbs, shots and their contacts: the plorb fields of object_t, the per-plorb arrays and counters
// in game RAM, the ROM tables the plorb, shot-contact, drift and spawn routines read, and the helpers
// those routines share (the animation-step call, the points award, the neighbour burst and the
// forward search for a free plorb record).
#pragma once

#include "recompiled/mover_walls/gm_record_pools.h"
#include "recompiled/zq.h"

#include <cstdint>

// ---- object_t as a plorb or a shot (its fields are the shared map's) ----------------------------------

constexpr uint16_t PLORB_HITBOX = 0x1212;
constexpr uint16_t PLORB_HITBOX_WIDE = 0x1313; // while a burst tests its neighbours
constexpr uint16_t PLORB_MOVE_KIND = 4;
constexpr uint8_t PLORB_NEW_FLAGS = 0x8C;
constexpr uint8_t PLORB_DRIFT_NEW = 3;
constexpr uint8_t PLORB_DRIFT_FLYING = 0xF3;
constexpr uint8_t PLORB_KIND_PLAIN = 3;
constexpr uint16_t PLORB_KIND_FLOATING = 34;
constexpr uint16_t PLORB_KIND_SPECIAL_FLOATING = 76;

constexpr uint8_t PLORB_MISC_STOPPED_H = 0x02;
constexpr uint8_t PLORB_MISC_ENEMY_LAST_SECOND = 0x10; // set in a held enemy
constexpr uint8_t PLORB_MISC_FLOATING = 0x20;
constexpr uint8_t PLORB_MISC_FLYING = 0x40; // of a plorb; of an enemy: held in a plorb
constexpr uint8_t PLORB_MISC_NO_CONTACT = 0x80;
constexpr uint8_t PLORB_STATUS_FIRER_FULL = 0x20; // set in the firer when no plorb record was free
constexpr uint8_t PLORB_FACING_POP = 0x20;

// plorb_state values the game writes.
constexpr uint8_t PLORB_FLYING = 0;
constexpr uint8_t PLORB_FLOATING = 1;
constexpr uint8_t PLORB_BURST_REQUESTED = 2;
constexpr uint8_t PLORB_POPPING = 3;
constexpr uint8_t PLORB_BURST_BY_NEIGHBOUR = 4;
constexpr uint8_t PLORB_BURSTING = 6;

// ---- Game RAM ------------------------------------------------------------------------------------------

constexpr uint32_t PLORB_PAIR_COUNT = 0x408358; // word
constexpr uint32_t PLORB_RING_SLOTS = 4;
constexpr uint32_t PLORB_PHASE = 0x40836E;        // byte
constexpr uint32_t PLORB_FRAME = 0x40836F;        // byte
constexpr uint32_t PLORB_RISE = 0x408372;         // long per plorb
constexpr uint32_t PLORB_TIMER = 0x408402;        // word per plorb: flight steps and length, or float frames
constexpr uint32_t PLORB_SPECIAL_KIND = 0x4083D2; // word per plorb
constexpr uint32_t PLORB_DEPTH_NEXT = 0x40818E;   // word
constexpr uint32_t PLORB_FLOAT_TIME = 0x4081CC;   // word
constexpr uint32_t PLORB_RUN_STOP = 0x4081FC;     // byte
constexpr uint32_t PLORB_SPECIAL_LIVE = 0x4081FE; // byte: special_plorb_count
constexpr uint32_t PLORB_SPEED_LEVEL = 0x408256;  // byte per player
constexpr uint32_t PLORB_RANGE_LEVEL = 0x40825E;  // byte per player
constexpr uint32_t PLORB_DRIFT_SPEED = 0x40815A;  // signed word

constexpr uint32_t plorb_rise(uint32_t i) {
    return PLORB_RISE + 4 * i;
}
constexpr uint32_t plorb_timer(uint32_t i) {
    return PLORB_TIMER + 2 * i;
}
// The plorb_pool index of a record, as the routines get it in D7.w.
inline uint32_t plorb_index(const native_regs_t* r) {
    return r->d[7] & 0xFFFF;
}

constexpr int32_t PLORB_SCORE_LIMIT = 99999999;
constexpr uint16_t PLORB_DEPTH_FIRST = 1152;
constexpr int32_t PLORB_DEPTH_LAST = 904; // below this the counter starts again
constexpr uint16_t PLORB_DEPTH_STEP = 4;
constexpr int32_t PLORB_BURST_CROWD = 20; // plorb_count from which the ring's plorbs burst

// ---- ROM tables and scripts ------------------------------------------------------------------------------

constexpr uint32_t PLORB_ROM_SPEED = 0x01A0CC;        // long by speed level
constexpr uint32_t PLORB_ROM_RANGE = 0x01A0EC;        // word by range level
constexpr uint32_t PLORB_ROM_COLOUR = 0x042DFE;       // byte by the firer's word +110
constexpr uint32_t PLORB_ROM_KIND_SPEED_X = 0x04231E; // rows of 8 bytes
constexpr uint32_t PLORB_ROM_KIND_SPEED_Y = 0x042322;
constexpr uint32_t PLORB_ROM_KIND_LENGTH = 0x042C66; // byte per row
constexpr uint32_t PLORB_ROM_STATE_TABLE = 0x042E14; // long per state
constexpr uint32_t PLORB_ROM_FLIGHT_SPRITES = 0x042EEC;
constexpr uint32_t PLORB_ROM_BLINK_COLOURS = 0x043148;
constexpr uint32_t PLORB_ROM_WOBBLE_LO = 0x04318C; // attr byte +17 while floating
constexpr uint32_t PLORB_ROM_WOBBLE_HI = 0x04319D; // attr byte +16
constexpr uint32_t PLORB_ROM_KO_BONUS = 0x0AB614;  // word by knock-out count
constexpr uint32_t PLORB_SCRIPT_FLIGHT = 0x044DC4;
constexpr uint32_t PLORB_SCRIPT_FLOATING = 0x044DF6;
constexpr uint32_t PLORB_SCRIPT_LAST_SECOND = 0x044DFC;
constexpr uint32_t PLORB_SCRIPT_BURST = 0x045064;

constexpr Field<uint8_t> PLORB_ENEMY_BURSTER{81}; // enemy byte: the player who burst its plorb
constexpr Field<uint32_t> PLORB_ROUND_RECORD{12}; // long of the round data: the round record

// The plorb routine run by the object driver.
constexpr uint32_t PLORB_ROUTINE_ADDR = 0x042E02;

// ---- Shared helpers --------------------------------------------------------------------------------------

// One animation step of the object at `object`: the long is pushed, the step runs (it never bails),
// and the argument is removed again.
inline void plorb_anim_step(native_mem_t* fm, native_regs_t* r, uint32_t object, uint32_t return_pc) {
    zq_push32(fm, r, object);
    (void)zq_call(fm, r, return_pc, Zq_0431AE);
    r->a[7] += 4;
}

// Points for player `owner`: the owner word and the points long go on the stack under the return
// address as the game's award takes them; in a game the score grows up to its limit and a score
// that passes the top score (or ties it from a stage not below the top score's) becomes the top
// score. D0 = owner, D2 = the player's stage word when it was compared.
void plorb_award(native_mem_t* fm, native_regs_t* r, uint32_t owner, uint32_t points, uint32_t return_pc);

// The burst of the plorb at A6 sets off the floating plorbs touching it: each takes state 4 and the
// plorb's owner. A bail of the collision test is passed on.
int32_t plorb_neighbour_burst(native_mem_t* fm, native_regs_t* r, uint32_t return_pc);

// The forward search for a free plorb_pool record with its argument frame on the stack: returns
// with A6 = the record (bytes 0-3 and 15 cleared) or 0 and D7.w = its index (23 when none).
void plorb_find_free(native_mem_t* fm, native_regs_t* r, uint32_t return_pc);

// ---- Drift on the stage map
// --------------------------------------------------------------------------------

constexpr uint32_t PLORB_ROM_SCAN_BLOCK = 0x04344C; // signed word offsets of a 5-column block
constexpr uint32_t PLORB_ROM_SCAN_ROW = 0x0435D6;   // offsets of the row scan
constexpr uint32_t PLORB_ROM_DRIFT_Y = 0x043338;    // vector table: y factor, x factor
constexpr uint32_t PLORB_ROM_DRIFT_X = 0x04333A;
constexpr uint32_t PLORB_ROM_SEPARATION = 0x043992; // signed bytes by dy * 32 + dx, centred
constexpr uint32_t PLORB_ROM_PUSHERS = 0x0432C0;    // longs: the player records
constexpr uint32_t PLORB_MAP_ABOVE = 0x407526;      // block base of the top rows
constexpr uint32_t PLORB_MAP_ROW26 = 0x407886;
constexpr uint32_t PLORB_MAP_BELOW = 0x4078AA;
constexpr uint8_t PLORB_NO_NEIGHBOUR = 15;
constexpr uint8_t PLORB_CURRENT_RESET = 3;
constexpr int32_t PLORB_X_MIN = 0x180000, PLORB_X_MAX = 0x127FFFF;
constexpr int32_t PLORB_Y_MIN = 0x200000, PLORB_Y_MAX = 0xCFFFFF;

// One scan of a current field over `list` from the block base A1 (D7.w + 1 cells), as the current
// scan and the drift step run it; the result (cells passed before a deciding code, or -1) is also
// left in D0.w.
int32_t plorb_scan(native_mem_t* fm, native_regs_t* r, uint32_t list, uint32_t shift, uint32_t code_a,
                   uint32_t code_b);

// ---- Shot contacts
// -------------------------------------------------------------------------------------------

constexpr uint32_t SHOT_ROM_PLAYER_CASES = 0x044746; // long per player case
constexpr uint32_t SHOT_ROM_ENEMY_CASES = 0x04491A;  // long per enemy case
constexpr uint32_t SHOT_ROM_KO_ALLOWED = 0x01BA88;   // byte per hit kind
constexpr uint32_t SHOT_ROM_AWARDS = 0x0AB634;       // rows of 4 bytes by shot kind: bonus word, points word
constexpr Field<uint32_t> SHOT_PLAYER_SHOT{104};     // player long: the shot of the trap case
constexpr Field<uint32_t> SHOT_ENEMY_SHOT{68};       // enemy long: the shot that knocked it out
constexpr uint8_t SHOT_FACING_PLAYER = 0x08;
constexpr uint8_t SHOT_FACING_ENEMY = 0x04;
constexpr uint8_t SHOT_FACING_SHIELDED = 0x10;
constexpr uint8_t SHOT_FACING_CLEARED = 0xE3; // bits 2-4 cleared each frame
constexpr uint8_t SHOT_ENEMY_SHIELD = 0x80;   // enemy facing: not hurt by shots
constexpr uint8_t SHOT_HIT_GUARD_FRAMES = 45;

// ---- Random special spawns
// -------------------------------------------------------------------------------------

constexpr uint32_t SPAWN_ACCUMULATOR = 0x408462;   // long per candidate
constexpr uint32_t SPAWN_FRAME_COUNTER = 0x408472; // long per slot (five)
constexpr uint32_t SPAWN_SLOT_START = 0x408486;    // word per candidate
constexpr uint32_t SPAWN_BONUS_MADE = 0x408490;    // byte
constexpr uint32_t SPAWN_ROM_MASK = 0x044D44;      // rows of 4 bytes: mask word, value word
constexpr uint32_t SPAWN_ROM_VALUE = 0x044D46;
constexpr uint32_t SPAWN_CANDIDATES = 4;
constexpr uint32_t SPAWN_SLOTS = 5;
constexpr int32_t SPAWN_READY = 0x2100;

// ---- Creation and special plorbs
// ----------------------------------------------------------------------------

constexpr uint32_t PLORB_ARG_KIND = 4; // stack arguments of the creation routines, from entry A7
constexpr uint32_t PLORB_ARG_Y = 6;
constexpr uint32_t PLORB_ARG_X = 10;
constexpr uint32_t PLORB_ARG_ROUTINE = 14;
constexpr uint32_t PLORB_ARG_FIRER = 18;
constexpr uint32_t PLORB_ARG_PARAM1 = 22;
constexpr uint32_t PLORB_ARG_PARAM3 = 26;

constexpr uint32_t PLORB_ROM_SPECIAL_STATES = 0x043E00; // long per state
constexpr uint32_t PLORB_ROM_SPECIAL_FLIGHT = 0x043D74; // script long by the firer's word +110
constexpr uint32_t PLORB_ROM_SPECIAL_FLOAT = 0x043D84;  // script long by row + 4 x special kind
constexpr uint32_t PLORB_ROM_SPECIAL_BURST = 0x043DE4;  // script long by the owner's word +110
constexpr uint32_t PLORB_ROM_SPECIAL_EFFECT = 0x043FD0; // effect kind word by special kind
constexpr uint16_t PLORB_SPECIAL_FLOAT_TIME = 600;

// The start of both creation routines: `saved` saved, A0 = the firer (stack argument) and the
// forward search for a free record with `search_return`. Returns the record, also in A6; 0 when the
// pool was full, after the firer (when there is one) was marked, the registers restored and the
// routine returned.
uint32_t plorb_claim(native_mem_t* fm, native_regs_t* r, const ZqArgs& a, uint16_t saved,
                     uint32_t search_return);

// What both creation routines give the new record `p` after its set-up: sprite and attr 0, a depth
// (`Zq_044D7C` with `depth_return`), the plorb hit box and move kind, the frame counters at their
// start and the routine of the stack argument.
void plorb_new_record(native_mem_t* fm, native_regs_t* r, const ZqArgs& a, uint32_t p, uint32_t depth_return);

// The firer's speed for the record `p`: D0 as the set-up left it, negated (also in D0) for a firer
// drawn mirrored, is the flight speed.
void plorb_firer_speed(native_mem_t* fm, native_regs_t* r, uint32_t firer, uint32_t p);

// The flight length in steps, range x 256 over the step (the speed's 8.8 pixels); false when the
// step is 0 or the quotient does not fit a word, which the 68000 division cannot give.
inline bool plorb_flight_steps(native_regs_t* r, uint32_t range, uint32_t speed, uint32_t* quotient) {
    uint32_t d = range << 8;
    const uint32_t step = (speed >> 8) & 0xFFFF;
    if (step == 0 || d / step > 0xFFFF) return false;
    (void)zq_divu(r, &d, step);
    *quotient = d;
    return true;
}

// The drifting state of a special plorb (it ends with the routine's return): removed without an
// effect when it is told to pop, else a drift step and an animation step.
int32_t plorb_special_drift(native_mem_t* fm, native_regs_t* r);
