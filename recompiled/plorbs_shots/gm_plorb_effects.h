// Objects that special plorbs release into the shot pool, the stage effects set up from the stage's
// lists, and the stage animation object: the fields of this family of objects, their ROM tables, and
// the record allocation and sound gate that every one of them uses.
#pragma once

#include "recompiled/mover_walls/gm_record_pools.h"
#include "recompiled/sound_serial/gm_sound_gate.h"
#include "recompiled/zq.h"

// ---- Method arguments ------------------------------------------------------------------------------
// A special plorb's method is entered through the class method call; from the method's entry A7:
constexpr int32_t PFX_ARG_METHOD = 4; // word: the plorb kind; its low byte is the kind byte
constexpr int32_t PFX_ARG_Y = 6;      // long
constexpr int32_t PFX_ARG_X = 10;     // long
constexpr int32_t PFX_ARG_DATA = 14;  // long: the data long of the kind's method-table row
constexpr int32_t PFX_ARG_PLORB = 18; // long: the plorb record
constexpr int32_t PFX_ARG_OWNER = 22; // word: the plorb's owner, a player index

// ---- Object fields (64-byte records of the shot pool) ----------------------------------------------
constexpr Field<uint8_t> PFX_STATE{38};          // byte: per-kind state bits
constexpr Field<uint16_t> PFX_STATE_WORD{38};    // word: the state cleared as a word at creation
constexpr Field<uint16_t> PFX_TARGET_INDEX{38};  // word: the homing shot's enemy index
constexpr Field<uint16_t> PFX_MOTION_A{40};      // word: per-kind motion word (pause countdown, step)
constexpr Field<uint32_t> PFX_MOTION_A_LONG{40}; // long: the motion word with the word after it
constexpr Field<uint32_t> PFX_VY{40};            // long, 16.16: the homing shot's y velocity
constexpr Field<uint8_t> PFX_MOTION_B{42};       // byte
constexpr Field<uint16_t> PFX_MOTION_B_WORD{42}; // word: the byte with the byte after it, cleared together
constexpr Field<uint32_t> PFX_MOTION_C{44};      // long, 16.16: per-kind speed
constexpr Field<uint16_t> PFX_GRID_X{44};        // word: the x integer rounded to 8 pixels
constexpr Field<uint8_t> PFX_CHAIN_ID{44};       // byte: the chain's id
constexpr Field<uint8_t> PFX_PAUSE_FRAMES{44};   // byte: frames left to pause
constexpr Field<uint16_t> PFX_MOTION_D{46};      // word
constexpr Field<uint8_t> PFX_USES{48};           // byte: uses left
constexpr Field<uint32_t> PFX_FOLLOWS{48};       // long: the record this one follows
constexpr Field<uint32_t> PFX_HOMING_TARGET{48}; // long: the enemy the homing shot aims at
constexpr uint8_t PFX_NEW_FLAGS = 0x8C;          // live, new, visible
constexpr uint16_t PFX_NEW_DEPTH = 0xFE00;
constexpr uint8_t PFX_BIT6 = 0x40; // the status and facing bit set at creation
// A plorb facing left has bit 7 of its facing byte clear.
constexpr uint8_t PFX_PLORB_FACING_RIGHT = 0x80;

// ---- Game RAM --------------------------------------------------------------------------------------
constexpr uint32_t PFX_HOMING_SPRITE_COUNTER = 0x40EA5E; // word, 0-15
constexpr uint32_t PFX_COUNTER_PAUSE_OBJECT = 0x40EA72;
constexpr uint32_t PFX_COUNTER_GRID_OBJECT = 0x40EA73;
constexpr uint32_t PFX_COUNTER_CHAIN = 0x40EA74;
constexpr uint32_t PFX_COUNTER_FALL_OBJECT = 0x40EA75;
constexpr uint32_t PFX_COUNTER_ROLLER = 0x40EA76;
constexpr uint32_t PFX_COUNTER_PAUSE_HIT = 0x40EA8E;
constexpr uint32_t PFX_COUNTER_FALL_HIT = 0x40EA8F;
constexpr uint32_t PFX_CHAIN_ID_COUNTER = 0x40ED3B; // byte, 0-15

// ROM: the animation script of the moving burst effect, set by its spawner and by its frame routine.
constexpr uint32_t PFX_ROM_SCRIPT_MOVING = 0x0B299A;

// ---- Shared steps ----------------------------------------------------------------------------------

// Raises a bonus counter byte while a game is being played; 255 stays 255.
inline void pfx_count(native_mem_t* fm, uint32_t counter) {
    if (rd8(fm, GM_GAME_MODE) != GM_GAME_MODE_PLAYING) return;
    const uint32_t v = rd8(fm, counter);
    if (v != 0xFF) wr8(fm, counter, v + 1);
}

// The record allocation subroutine, compiled in: the pool allocator over the shot pool's 43 records
// and the plorb just below them (return address `return_pc` for the subroutine itself). A3 = the
// record or 0; carry set when none was free. A new record starts live, new and visible at depth
// 0xFE00 with the other head fields 0.
constexpr uint32_t PFX_ALLOC_INNER_RETURN = 0x0B0374;
constexpr uint32_t PFX_ALLOC_COUNT = 43;
constexpr uint32_t PFX_ALLOC_STRIDE = 64;
inline bool pfx_allocate(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    zq_push32(fm, r, return_pc);
    zq_push32(fm, r, GM_SHOT_POOL);
    zq_push16(fm, r, PFX_ALLOC_STRIDE);
    zq_push16(fm, r, PFX_ALLOC_COUNT);
    zq_push32(fm, r, 0);
    // The pool allocator never bails.
    (void)zq_call(fm, r, PFX_ALLOC_INNER_RETURN, Zq_0174FE);
    const uint32_t rec = rd32(fm, r->a[7]);
    r->a[3] = rec;
    r->a[7] += 12;
    zq_rts(r);
    if (rec == 0) {
        zq_cc_put(r, CC_C, CC_C);
        return false;
    }
    set(fm, rec, SPR_HEAD, 0);
    set(fm, rec, SPR_FLAGS, PFX_NEW_FLAGS);
    set(fm, rec, SPR_SPRITE, 0);
    set(fm, rec, SPR_X, 0);
    set(fm, rec, SPR_Y, 0);
    set(fm, rec, SPR_COLOUR, 0);
    set(fm, rec, SPR_ATTR, 0);
    set(fm, rec, SPR_DEPTH, PFX_NEW_DEPTH);
    set(fm, rec, PFX_STATE, 0);
    zq_cc_put(r, CC_C, 0);
    return true;
}

// Starts an object's animation script and runs the animation step once with the record pushed.
inline int32_t pfx_start_script(native_mem_t* fm, native_regs_t* r, uint32_t rec, uint32_t script,
                                uint32_t return_pc) {
    set(fm, rec, OBJ_SCRIPT, script);
    set(fm, rec, OBJ_FRAME_INDEX, 0xFFFF);
    set(fm, rec, OBJ_FRAME_DELAY, 0);
    zq_push32(fm, r, rec);
    if (zq_call(fm, r, return_pc, Zq_0431AE) < 0) return -1;
    r->a[7] += 4;
    return 0;
}

// The sound of a method: the code from its table at twice the owner.
inline int32_t pfx_owner_sound(native_mem_t* fm, native_regs_t* r, uint32_t table, uint32_t owner,
                               uint32_t return_pc, GateClause clause) {
    const uint32_t code = rd16(fm, table + 2 * (owner & 0xFFFF));
    return gm_gated_sound(fm, r, return_pc, code, clause);
}

// Removing an object: its hit class 0 and its first long 0.
inline void pfx_remove(native_mem_t* fm, uint32_t rec) {
    set(fm, rec, OBJ_CONTACT_BITS, 0);
    set(fm, rec, SPR_HEAD, 0);
}

// The screen test of the step routines: true when the object has left the screen.
inline bool pfx_off_screen(native_mem_t* fm, uint32_t rec) {
    const uint32_t x = (get(fm, rec, SPR_X_INT) + 16) & 0xFFFF;
    const uint32_t y = (get(fm, rec, SPR_Y_INT) + 16) & 0xFFFF;
    return x > 352 || y > 256;
}

// A bonus counter raised by a compiled-in subroutine that leaves A0 at the counter.
inline void pfx_raise_counter(native_mem_t* fm, native_regs_t* r, uint32_t counter, uint32_t return_pc) {
    zq_push32(fm, r, return_pc);
    r->a[0] = counter;
    pfx_count(fm, counter);
    zq_rts(r);
}

// The common end of the step routines: the animation step with the object pushed, unless the state
// byte's `skip` bit is set, then the return.
constexpr uint32_t PFX_STEP_ANIM_RETURN = 0x0B107C;
inline int32_t pfx_animate_and_return(native_mem_t* fm, native_regs_t* r, uint32_t o, uint8_t skip) {
    if (!(get(fm, o, PFX_STATE) & skip)) {
        zq_push32(fm, r, o);
        if (zq_call(fm, r, PFX_STEP_ANIM_RETURN, Zq_0431AE) < 0) return -1;
        r->a[7] += 4;
    }
    zq_rts(r);
    return 0;
}
