// The large enemy that fights alone with a hit-point bar: its fields, its own game RAM, the bar's
// variables and the ROM tables its start, hit handling, player watch and states read.
#pragma once

#include "recompiled/zq.h"

// The enemy's actor_t fields beyond the shared ones.
constexpr Field<uint16_t> LARGE_HIT_POINTS{96};  // word
constexpr Field<uint8_t> LARGE_DIRECTION{98};    // byte: direction, or the diagonal code of state 2
constexpr Field<uint8_t> LARGE_BYTE_99{99};      // byte
constexpr Field<uint16_t> LARGE_COUNTDOWN{100};  // word: state 2's countdown to the next burst
constexpr Field<uint16_t> LARGE_WORD_102{102};   // word
constexpr Field<uint32_t> LARGE_X_VELOCITY{104}; // long, 16.16
constexpr Field<uint32_t> LARGE_Y_VELOCITY{108}; // long, 16.16
constexpr Field<uint8_t> LARGE_STATE{112};       // byte
constexpr Field<uint8_t> LARGE_TURN{113};        // byte: 0 turns by +2 a frame, otherwise by -2
constexpr Field<uint8_t> LARGE_BLINK{114};       // byte: frames of blinking after a hit
constexpr Field<uint8_t> LARGE_SUB_0{115};       // byte: sub-state of state 0
constexpr Field<uint8_t> LARGE_SUB_2{116};       // byte: sub-state of state 2
constexpr Field<uint8_t> LARGE_CONTACTS{119};    // byte: state 2's wall contacts while the bonus lasts

// flags2 bits.
constexpr uint8_t LARGE_F2_BONUS_USED = 0x01;
constexpr uint8_t LARGE_F2_INVULNERABLE = 0x02;
constexpr uint8_t LARGE_F2_ONE_PLAYER = 0x04;
constexpr uint8_t LARGE_F2_TWO_PLAYERS = 0x08;
constexpr uint8_t LARGE_F2_WATCH = 0x10;
constexpr uint8_t LARGE_F2_FASTER = 0x20;

constexpr uint8_t LARGE_FACING_HIT = 0x10; // set by the collision code for a hit this frame
constexpr uint8_t LARGE_FLAGS_SHOWN = 0x04;
constexpr uint8_t LARGE_STATUS_DEAD = 0x20;

constexpr uint32_t LARGE_COLOUR_NORMAL = 170;
constexpr uint32_t LARGE_COLOUR_WEAK = 174; // below a quarter of the hit points
constexpr uint32_t LARGE_COLOUR_HIT = 120;
constexpr uint32_t LARGE_BLINK_FRAMES = 4;

// Game RAM of the large enemy.
constexpr uint32_t GM_LARGE_RANK_VALUE = 0x40EEDE;      // word
constexpr uint32_t GM_LARGE_BURST_TIMER = 0x40EEE1;     // byte
constexpr uint32_t GM_LARGE_BURST_THRESHOLD = 0x40EEE2; // word
constexpr uint32_t GM_LARGE_STATE_TIMER = 0x40EEE4;     // word
constexpr uint32_t GM_LARGE_SHOT_TIMER = 0x40EEE6;      // word
constexpr uint32_t GM_LARGE_CALM_COUNTER = 0x40EEE8;    // word
constexpr uint32_t GM_LARGE_LIVES_COPY = 0x40EEEA;      // 4 bytes
constexpr uint32_t GM_LARGE_HP_MAX = 0x40EEEE;          // word
constexpr uint32_t GM_LARGE_HP_QUARTER = 0x40EEF0;      // word
constexpr uint32_t GM_LARGE_HP_HALF = 0x40EEF2;         // word
constexpr uint32_t GM_LARGE_BYTE_EEF4 = 0x40EEF4;       // byte: read by the game's own code
constexpr uint32_t GM_LARGE_CALM_LIMIT = 0x7000;
constexpr uint32_t GM_LARGE_CALM_PER_LIFE = 128;
constexpr uint32_t GM_LARGE_SPREAD_MAX = 31;

// The hit-point bar.
constexpr uint32_t GM_LARGE_BAR_FIRST_CELL = 0x610108;

// ROM tables.
constexpr uint32_t GM_LARGE_RANK_WORDS = 0x0CC21A;   // words by rank_level
constexpr uint32_t GM_LARGE_PERIOD_WORDS = 0x0CD4C2; // words by rank_level: the period
constexpr uint32_t GM_LARGE_STAGE_HP = 0x0CD626;     // words by stage_area
constexpr uint32_t GM_LARGE_DEATH_SCRIPT = 0x0CC31C;
constexpr uint32_t GM_LARGE_AFTER_DEATH = 0x0CC776; // the frame routine once dead
constexpr uint32_t GM_LARGE_FRAME_ROUTINE = 0x0CC732;

// An animation script started in place: script and cursor at its start, no delay.
inline void large_start_script(native_mem_t* fm, uint32_t actor, uint32_t script) {
    set(fm, actor, ACT_ANIM_SCRIPT, script);
    set(fm, actor, ACT_ANIM_CURSOR, script);
    set(fm, actor, ACT_ANIM_DELAY, 0);
}

// The hit handling and the player watch, shared by their entries and the frame routine.
void large_hit_handling(native_mem_t* fm, native_regs_t* r);
void large_player_watch(native_mem_t* fm, native_regs_t* r);

// ---- The states ----------------------------------------------------------------------------------

constexpr uint32_t GM_LARGE_STATE_TABLE = 0x0CC7FC; // 3 longs: the state routines
constexpr uint32_t GM_LARGE_STATE_0 = 0x0CC808;
constexpr uint32_t GM_LARGE_STATE_1 = 0x0CCCBC;
constexpr uint32_t GM_LARGE_STATE_2 = 0x0CCD30;
constexpr uint32_t GM_LARGE_STATE_RETURN = 0x0CC7F8;
constexpr uint32_t GM_LARGE_SHOT_INTERVALS = 0x0CC9BA; // words by shot_spread_level
constexpr uint32_t GM_LARGE_QUADRANT_CODES = 0x0CCD2C; // 4 bytes
constexpr uint32_t GM_LARGE_BONUS_SPEEDS = 0x0CCEFE;   // longs by hit points >> 1
constexpr uint32_t GM_LARGE_FACE_LEFT = 0x0CCE7C;      // words by diagonal code
constexpr uint32_t GM_LARGE_SCRIPT_CHOICE = 0x0CD44C;  // bytes by diagonal code
constexpr uint32_t GM_LARGE_SCRIPT_SETTLE = 0x0CC2D8;
constexpr uint32_t GM_LARGE_SCRIPT_ALT = 0x0CC2E4;
constexpr uint32_t GM_LARGE_SCRIPT_DIAGONAL = 0x0CC34C;
constexpr uint32_t GM_LARGE_SCRIPT_BURST = 0x0CC358;

// The class methods the large enemy calls.
constexpr uint32_t GM_LARGE_METHOD_FAN = 23;
constexpr uint32_t GM_LARGE_METHOD_PAUSE = 49;
constexpr uint32_t GM_LARGE_METHOD_BURST = 50;

// Which method routines a copy of the class method call runs natively.
enum large_methods_t : uint32_t {
    LARGE_METHODS_BURST = 1,   // the burst alone
    LARGE_METHODS_SHOTS = 3,   // the burst and the aimed fan
    LARGE_METHODS_STATE_0 = 7, // and the pause's shot
    LARGE_METHODS_FRAME = 15,  // and the bar's sweep object
};

// The class method call m from the enemy's own position; bails for a method routine outside
// `known`, before anything is pushed.
bool large_method_known(native_mem_t* fm, uint32_t method, large_methods_t known);
int32_t large_method(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t method,
                     large_methods_t known);

// The states and sub-states, with the method call of the copy that runs them.
int32_t large_state_0(native_mem_t* fm, native_regs_t* r, large_methods_t known);
int32_t large_sub_state(native_mem_t* fm, native_regs_t* r, uint32_t sub, large_methods_t known);
int32_t large_state_1(native_mem_t* fm, native_regs_t* r, bool frame_copy);
int32_t large_state_2(native_mem_t* fm, native_regs_t* r, large_methods_t known);
// A state or sub-state byte the machine has no code for.
bool large_state_2_bails(native_mem_t* fm, uint32_t e);
