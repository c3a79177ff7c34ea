// The boss fight: the boss's fields and game RAM, and the steps its state routines share: the
// per-frame work (target bookkeeping, hit-point bar, colour flash, hits), the target choice of the
// compiled-in copies, patterns, the movement set-up, the player search and the burst of effects.
#pragma once

#include "recompiled/bosses/gm_hp_bar.h"
#include "recompiled/sound_serial/gm_sound_gate.h"
#include "recompiled/enemies/gm_target.h"
#include "recompiled/zq.h"

#include <cstdint>

// ---- Boss fields (an actor_t) ----------------------------------------------------------------------
constexpr Field<uint16_t> BOSS_HIT_COUNT{96};  // word: its own hit points
constexpr Field<uint16_t> BOSS_COUNTER{100};   // word, or two bytes
constexpr Field<uint8_t> BOSS_AIM_COUNT{100};  // byte: the aim step's frame count, the counter's high byte
constexpr Field<uint8_t> BOSS_COUNTER_LO{101}; // byte: direction, shake parity
constexpr Field<uint16_t> BOSS_FLASH{102};     // signed word: frames of the flash colour, -1 none
constexpr Field<uint32_t> BOSS_VX{104};        // long 16.16; in the jump the word is the floor y
constexpr Field<uint16_t> BOSS_FLOOR_Y{104}; // word: the floor y during a jump, over the velocity's high word
constexpr Field<uint32_t> BOSS_VY{108};      // long 16.16
constexpr Field<uint8_t> BOSS_BYTE_114{114};
constexpr uint8_t BOSS_MISC_START = 0x80;
constexpr uint8_t BOSS_MISC_TURN = 0x02;
constexpr uint8_t BOSS_STATUS_JUMPING = 0x40;
constexpr uint8_t BOSS_STATUS_BIT4 = 0x10;
constexpr uint8_t BOSS_STATUS_CLIMB_STOP = 0x01;
constexpr uint8_t BOSS_FACING_START = 0xC0;
constexpr uint32_t BOSS_SPRITE = 0x0C33;
constexpr uint32_t BOSS_HITBOX = 0x6B6B;
constexpr uint32_t BOSS_FLASH_COLOUR = 178;
constexpr uint32_t BOSS_FLASH_FRAMES = 4;
constexpr uint32_t BOSS_START_HIT_POINTS = 40;

// ---- Game RAM --------------------------------------------------------------------------------------
constexpr uint32_t GM_BOSS_LIST_PTR = 0x40EE14;
constexpr uint32_t GM_BOSS_LIST_INDEX = 0x40EE18;
constexpr uint32_t GM_BOSS_NEXT_STATE = 0x40EE24;
constexpr uint32_t GM_BOSS_SHOT_VX = 0x40EE28;
constexpr uint32_t GM_BOSS_SHOT_VY = 0x40EE2C;
constexpr uint32_t GM_BOSS_RANK_PARAM = 0x40EE30;
constexpr uint32_t GM_BOSS_PIECE_COUNT = 0x40EE32;
constexpr uint32_t GM_BOSS_WORD_EE34 = 0x40EE34;
constexpr uint32_t GM_BOSS_DEPTH = 0x40EE36;
constexpr uint32_t GM_BOSS_MOVE_MODE = 0x40EE38;
constexpr uint32_t GM_BOSS_PATTERN_SET = 0x40EE39;
constexpr uint32_t GM_BOSS_DIRECTION = 0x40EE3A;
constexpr uint32_t GM_BOSS_COLOUR = 0x40EE3B;
constexpr uint32_t GM_BOSS_SAVED_COLOUR = 0x40EE3C;
constexpr uint32_t GM_BOSS_FLAGS = 0x40EE3D;
constexpr uint32_t GM_BOSS_SCROLL_SAVE = 0x40ECB0;
constexpr uint8_t BOSS_FLAG_PHASE_HIT = 0x08;
// The integer word of the fifth scroll_y entry, which the landing shakes.
constexpr uint32_t GM_BOSS_SHAKE_SCROLL = GM_SCROLL_Y + 16;
constexpr uint32_t BOSS_DEPTH_VALUE = 900;
constexpr uint32_t BOSS_COLOUR_START = 170;
constexpr uint32_t BOSS_COLOUR_LATE = 152;
constexpr uint32_t BOSS_COLOUR_DROP = 104;

// ---- State routines the slot is set to -------------------------------------------------------------
constexpr uint32_t BOSS_STATE_WALK_ENTER = 0x0B8DEE;
constexpr uint32_t BOSS_STATE_WALK = 0x0B8F62;
constexpr uint32_t BOSS_STATE_CLIMB = 0x0B9028;
constexpr uint32_t BOSS_STATE_DROP_START = 0x0B9068;
constexpr uint32_t BOSS_STATE_AIM = 0x0B90FA;
constexpr uint32_t BOSS_STATE_ATTACK = 0x0B922C;
constexpr uint32_t BOSS_STATE_VOLLEY = 0x0B927C;
constexpr uint32_t BOSS_STATE_HOVER = 0x0B92FA;
constexpr uint32_t BOSS_STATE_FALL = 0x0B9310;
constexpr uint32_t BOSS_STATE_SHAKE = 0x0B9382;
constexpr uint32_t BOSS_STATE_WAIT = 0x0B93DA;
constexpr uint32_t BOSS_STATE_JUMP_FALL = 0x0B9432;
constexpr uint32_t BOSS_STATE_JUMP_NEXT = 0x0B9478;

// ---- Pattern scripts -------------------------------------------------------------------------------
constexpr uint32_t BOSS_SCRIPT_WALK = 0x0B8954;
constexpr uint32_t BOSS_SCRIPT_AIM = 0x0B8960;
constexpr uint32_t BOSS_SCRIPT_VOLLEY = 0x0B8A04;
constexpr uint32_t BOSS_SCRIPT_ATTACK = 0x0B8A18;
constexpr uint32_t BOSS_SCRIPT_JUMP = 0x0B8A24;
constexpr uint32_t BOSS_SCRIPT_DROP = 0x0B8A48;
constexpr uint32_t BOSS_SCRIPT_WAIT = 0x0B8A50;

// ---- ROM tables ------------------------------------------------------------------------------------
constexpr uint32_t GM_ROM_BOSS_LIST = 0x0B87F6;
constexpr uint32_t GM_ROM_BOSS_PALETTE = 0x0B8B50;
constexpr uint32_t GM_ROM_BOSS_PATTERNS = 0x0B8E48;
constexpr uint32_t GM_ROM_BOSS_SPEEDS = 0x0B8F42;
constexpr uint32_t GM_ROM_BOSS_STEP_LIMITS = 0x0B9006;
constexpr uint32_t GM_ROM_BOSS_RANK_WORDS = 0x0B91CC;
constexpr uint32_t GM_ROM_BOSS_BURST_X = 0x0B9E52;
constexpr uint32_t GM_ROM_BOSS_BURST_Y = 0x0B9E62;

// Effects of the fight.
constexpr uint32_t BOSS_EFFECT_SPARK = 308;
constexpr Field<uint16_t> BOSS_EFFECT_WORD{44};
constexpr uint32_t BOSS_BURST_EFFECTS = 8;
constexpr uint32_t BOSS_BURST_WORD = 8;

// Gravity of the fall and of the shots: 1/16 pixel a frame, the integer speed capped at 4.
constexpr uint32_t BOSS_GRAVITY = 0x1000;
constexpr int16_t BOSS_FALL_CAP = 4;

// The per-frame work's own return addresses.
constexpr uint32_t BOSS_FRAME_TARGET_RETURN = 0x0B948C;
constexpr uint32_t BOSS_FRAME_BAR_RETURN = 0x0B9492;
constexpr uint32_t BOSS_BAR_DISPATCH_RETURN = 0x0D179C;
constexpr uint16_t BOSS_BAR_SAVED = ZQ_DN(0, 5) | ZQ_AN(0, 4);
// The target bookkeeping's inner return addresses.
constexpr uint32_t BOSS_TARGET_PREV_RETURN = 0x0B08D8;
constexpr uint32_t BOSS_TARGET_SWITCH_RETURN = 0x0B08E4;
constexpr uint32_t BOSS_TARGET_BITS_RETURN = 0x0B08E8;
constexpr uint32_t BOSS_TARGET_TIMED_RETURN = 0x0B08FA;
constexpr uint32_t BOSS_TARGET_ROTATE_RETURN = 0x0B090C;

// The versions of the per-frame work.
enum class BossFrame {
    handles_hits,       // the routine at 0x0B9486: hits lower the hit points
    own_bookkeeping,    // the bookkeeping routine itself, a hit bails
    copy,               // the compiled-in copy: its own target choice, a hit bails
    copy_with_bar_load, // the same, with the bar parameter load before the bar dispatch
};

// A pattern script started from its first step.
void boss_pattern(native_mem_t* fm, uint32_t boss, uint32_t script);

// The target choice of the compiled-in copies: the other player first, the saved index second.
void boss_target_choice(native_mem_t* fm, native_regs_t* r);

// The target choice as a subroutine: its return address left below A7 as the call leaves it.
void boss_target_choice_call(native_mem_t* fm, native_regs_t* r, uint32_t return_pc);

// The steps of the per-frame target bookkeeping compiled in, with the copies' target choice at both
// of its choice points. D0 and A0 are kept.
void boss_target_bookkeeping(native_mem_t* fm, native_regs_t* r);

// Whether the per-frame work of this version would bail on the current state: the bar in a state
// other than 0 and 2, or a hit that this version does not handle. Lets a routine decide before a
// sound request that precedes its per-frame work.
bool boss_frame_bails(native_mem_t* fm, uint32_t boss, BossFrame version);

// The per-frame work of a boss state, its return address on the stack: target bookkeeping, the bar
// update, the colour flash and the hit. Every register is as it was.
int32_t boss_frame_body(native_mem_t* fm, native_regs_t* r, BossFrame version);

// The per-frame work called as a subroutine with `return_pc`.
int32_t boss_frame(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, BossFrame version);

// The player search of the volley and landing states: index 1 then 0, a player in play whose
// targetable bit is clear. D0's low word = the index found, or 0xFFFF.
bool boss_search_player(native_mem_t* fm, native_regs_t* r);

// The effect allocator: code at (x, y), A3 the record and carry clear when one was made.
int32_t boss_effect(native_mem_t* fm, native_regs_t* r, uint32_t code, uint32_t x, uint32_t y,
                    uint32_t return_pc, bool* made);

// The burst of eight effects around the boss, n = 7 first, the one of n = 0 deepest in front.
// D7 ends 0xFFFF; D5 and D1 hold the last effect's position.
int32_t boss_burst(native_mem_t* fm, native_regs_t* r);

// The burst called as a subroutine from a state routine.
constexpr uint32_t BOSS_BURST_RETURN = 0x0B9244;
int32_t boss_burst_call(native_mem_t* fm, native_regs_t* r, uint32_t return_pc = BOSS_BURST_RETURN);

// The end of an attack: the colour kept during it back, the burst, and the state that follows.
int32_t boss_attack_end(native_mem_t* fm, native_regs_t* r);

// Gravity on a 16.16 speed long: the integer word is capped at 4, its fraction left as it is.
void boss_gravity(native_mem_t* fm, uint32_t record, Field<uint32_t> speed);

// The landing shake: the fifth scroll_y entry 2 up on an odd count byte, 2 down on an even one.
void boss_shake(native_mem_t* fm, uint32_t boss);

// A counter word counted down: false when it was 0 already.
bool boss_count_down(native_mem_t* fm, uint32_t boss, Field<uint16_t> counter);

// The movement set-up: the pattern of the set and mode, the facing of the direction and the
// velocity of the set's speed along it. D0 = the pattern with the direction in its low word, D1's
// low word the speed.
constexpr uint32_t BOSS_SETUP_VELOCITY_RETURN = 0x0B8F32;
int32_t boss_movement_setup(native_mem_t* fm, native_regs_t* r);
int32_t boss_movement_setup_call(native_mem_t* fm, native_regs_t* r, uint32_t return_pc);

// The direction from the boss (Q, at A6) to the player at `target` (P): the direction byte.
int32_t boss_direction_to(native_mem_t* fm, native_regs_t* r, uint32_t target, uint32_t return_pc,
                          uint32_t* direction_word);

// ---- Walking, climbing and aiming ------------------------------------------------------------------

// How a walking step ends where the routine that carries it was not built for a path.
enum class BossWalk {
    full,            // the walking state itself: the decision at the step limit is taken
    limit_bails,     // the step run by the walking state's entry
    limit_turn_bail, // the same step inside the climbing routine: a turn request bails too
};

constexpr uint32_t BOSS_WALK_FRAME_RETURN = 0x0B8E3A;
constexpr uint32_t BOSS_DROP_FRAME_RETURN = 0x0B9230;
constexpr uint32_t BOSS_TURN_SETUP_RETURN = 0x0B8FA6;
constexpr uint32_t BOSS_CLIMB_SETUP_RETURN = 0x0B9022;
constexpr uint32_t BOSS_AIM_DIRECTION_RETURN = 0x0B90A6;
constexpr uint32_t BOSS_AIM_FRAME_RETURN = 0x0B90FE;
constexpr uint32_t BOSS_ENTER_SETUP_RETURN = 0x0B8F5C;
constexpr int16_t BOSS_DROP_TARGET_FLOOR = 224;
constexpr uint32_t BOSS_DROP_ABOVE = 8;
constexpr uint32_t BOSS_DROP_REACH = 48;
constexpr uint32_t BOSS_CLIMB_EDGE = 81;    // x below 81 or above 239 ...
constexpr uint32_t BOSS_CLIMB_MIDDLE = 158; // ... is outside 81 + 0..158
constexpr uint32_t BOSS_CLIMB_LEVEL = 7;    // a target up to 7 pixels below counts as level
constexpr uint32_t BOSS_CLIMB_STEP = 0x8000;
constexpr uint32_t BOSS_AIM_FRAMES = 24;
constexpr uint32_t BOSS_WALK_MOVE_KIND = 6;

// The end of a walking or climbing step: a phase hit bails, else the per-frame work.
int32_t boss_step_end(native_mem_t* fm, native_regs_t* r);

// Half a pixel up, while the target is more than 7 pixels above or below.
int32_t boss_climb_up(native_mem_t* fm, native_regs_t* r);

// The decision at the step limit: climb beside a side of the screen below a target, else aim.
int32_t boss_walk_decision(native_mem_t* fm, native_regs_t* r);

// One walking step: the drop check, a turn request, the x step and the step count.
int32_t boss_walk_step(native_mem_t* fm, native_regs_t* r, BossWalk how);

// Entry into the walking state: the walking look, the movement set-up, the state slot and the
// first step.
int32_t boss_walk_enter(native_mem_t* fm, native_regs_t* r, BossWalk how);

// ---- Drop and landing ------------------------------------------------------------------------------
constexpr uint32_t BOSS_FALL_FRAME_RETURN = 0x0B933A;
constexpr uint32_t BOSS_LANDING_SOUND = 111;
constexpr uint32_t BOSS_LANDING_SOUND_RETURN = 0x0B936E;
constexpr uint32_t BOSS_SHAKE_FRAME_RETURN = 0x0B9386;
constexpr uint32_t BOSS_SHAKE_FRAMES = 19;

// One frame of the fall, or the landing with its sound and the first shake, with the per-frame
// work of `version`.
int32_t boss_fall_step(native_mem_t* fm, native_regs_t* r, BossFrame version);

// ---- Jump, shot volley and pieces ------------------------------------------------------------------
constexpr uint32_t BOSS_JUMP_FRAME_RETURN = 0x0B9436;
constexpr uint32_t BOSS_VOLLEY_FRAME_RETURN = 0x0B92C6;
constexpr uint32_t BOSS_VOLLEY_FRAMES = 659;
constexpr uint32_t BOSS_VOLLEY_PERIOD_MASK = 0x3F;
constexpr uint32_t BOSS_VOLLEY_VY = 0x10000;

// The shot-record subroutine: the pool allocator over the first 43 records of the shot pool (and
// the plorb just below them). A3 = the record, carry clear; none: A3 = 0, carry set.
constexpr uint32_t BOSS_RECORD_INNER_RETURN = 0x0B0374;
constexpr uint32_t BOSS_RECORD_COUNT = 43;
uint32_t boss_shot_record(native_mem_t* fm, native_regs_t* r, uint32_t return_pc);

// Fields of the volley's shots and the falling pieces (object_t records of the shot pool).
constexpr Field<uint8_t> BOSS_SHOT_BOUNCES{38}; // signed byte: bounces left
constexpr Field<uint8_t> BOSS_SHOT_DELAY{39};   // byte
constexpr Field<uint32_t> BOSS_SHOT_VY{40};     // long 16.16
constexpr Field<uint32_t> BOSS_SHOT_VX{44};     // long 16.16
constexpr uint32_t BOSS_SHOT_HEAD = 0x8C000000;
constexpr uint8_t BOSS_SHOT_BIT6 = 0x40;
constexpr uint32_t BOSS_SHOT_HITBOX = 0x6C6C;
constexpr uint32_t BOSS_SHOT_DEPTH = 0xFE00;
constexpr uint32_t BOSS_SHOT_FLOOR = 214;
constexpr uint32_t BOSS_SHOT_FLOOR_LONG = 0x00D60000;
constexpr int16_t BOSS_SHOT_LEFT = -16, BOSS_SHOT_RIGHT = 336, BOSS_SHOT_BOTTOM = 300;

// The head of a new shot or piece record, with the method frame's routine long and method byte.
void boss_record_head(native_mem_t* fm, uint32_t rec, const ZqArgs& frame);

// One move step of a shot: gravity, the velocity, one bounce on the floor line, and the record
// freed once it has left the screen.
void boss_shot_move(native_mem_t* fm, native_regs_t* r);
