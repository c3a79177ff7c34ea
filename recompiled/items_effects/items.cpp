// The steps the item routines share: spawning, the animation step, statistics counters, the
// demo-sound gate, the collection of an item with its type routines, and the statistics step.
#include "recompiled/items_effects/gm_items.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {

constexpr uint32_t STAT_LIMIT = 255;

// The collection's own steps and their return addresses.
constexpr uint32_t COLLECT_SCORE_RETURN = 0x0AE4BC;
constexpr uint32_t COLLECT_SOUND_RETURN = 0x0AE4FA;
constexpr uint32_t COLLECT_TYPE_RETURN = 0x0AE504;
constexpr uint32_t ROM_COLLECT_SOUNDS = 0x0AE69A; // two bytes per type: player 1, player 2
constexpr uint32_t ROM_TYPE_ROUTINES = 0x0AE51A;  // long per type
constexpr uint32_t TYPE_FREE = 0x0AE516;
constexpr uint32_t TYPE_COUNT_DOWN = 0x0AE508;
constexpr uint32_t TYPE_TALLY = 0x0AE75C;

// Type 4: the tallies drawn with the HUD number case of the two counters.
constexpr uint32_t TALLY_DRAW_RETURN = 0x0AE76C;
constexpr uint32_t TALLY_HUD_RETURN = 0x0AE7B0;
constexpr uint32_t TALLY_HUD_CASE = 7;
// Five words: two tallies, two colours and the case number, as tally pushes them.
constexpr uint32_t TALLY_HUD_BYTES = 10;
constexpr uint32_t ROM_TALLY_COLOURS = 0x0AE7B6; // byte per character

// Type 8 (codes 200-202): only the first reward is carried.
constexpr uint32_t TYPE_8_FIRST_CODE = 200;
constexpr uint32_t TYPE_8_REWARD_RETURN = 0x0AE7D4;
constexpr uint32_t REWARD_RETURN = 0x0AE7DE;
constexpr uint32_t REWARD_ROW_2_STAT_RETURN = 0x0AE7FA;
constexpr uint8_t REWARD_ROW_2_LEVEL = 3;
// Type 9 (codes 203-): the row-3 level.
constexpr uint32_t TYPE_9_FIRST_CODE = 203;
constexpr uint32_t TYPE_9_RETURN = 0x0AE848;
// Type 11: the shot stop.
constexpr uint32_t TYPE_11_ANIM = 4;
constexpr uint32_t TYPE_11_ANIM_RETURN = 0x0AE916;
constexpr uint32_t TYPE_11_TIMER = 32;
constexpr uint8_t TYPE_11_KIND = 28;
constexpr uint32_t TYPE_11_STOP_RETURN = 0x0AE928;
constexpr uint32_t TYPE_11_SOUND = 117;
constexpr uint32_t TYPE_11_SOUND_RETURN = 0x0AE95A;
constexpr uint32_t SHOT_KIND_STOPPED = 0xFFFF;
constexpr uint32_t PLAYER_SHIFT = 7; // 128-byte actor records

// Statistics.
constexpr uint32_t STATS_STEP_RETURN = 0x0AC83A;
constexpr uint32_t ROM_STAT_ROUTINES = 0x0AC892; // long per type
// The same address as return_pc of the routine at 0x0AC86C: entered there, the increment is
// already behind, so nothing is counted.
constexpr uint32_t STAT_RETURN_ONLY_A = 0x0AC876;
constexpr uint32_t STAT_RETURN_ONLY_B = 0x0AC890;

// One statistics routine of the game: its entry address, the counter it raises, and the return
// address of its call of the shared increment.
struct stat_routine_t {
    uint32_t addr, counter, return_pc;
};
constexpr stat_routine_t STAT_ROUTINES[] = {
    {0x0AC83C, 0x40EA88, 0x0AC846}, {0x0AC848, 0x40EA8B, 0x0AC852}, {0x0AC854, 0x40EA87, 0x0AC85E},
    {0x0AC860, 0x40EA86, 0x0AC86A}, {0x0AC86C, 0x40EA85, 0x0AC876}, {0x0AC878, 0x40EA89, 0x0AC882},
    {0x0AC884, 0x40EA84, 0x0AC88E},
};
// The game's table for types 0-15 (0 where the type counts nothing).
constexpr uint32_t STAT_BY_TYPE[16] = {0x0AC86C, 0x0AC878, 0x0AC83C, 0x0AC860, 0,        0x0AC854,
                                       0x0AC860, 0x0AC854, 0x0AC884, 0x0AC884, 0x0AC884, 0x0AC884,
                                       0x0AC884, 0x0AC884, 0x0AC884, 0x0AC884};

// What a collection does for the item's type. TR_BAIL makes items_collect_body return -1 before it
// has changed anything.
enum type_routine_t { TR_BAIL, TR_FREE, TR_COUNT_DOWN, TR_TALLY, TR_TYPE_8, TR_TYPE_9, TR_TYPE_11 };

// Types 7, 10 and everything from 12 up bail. Type 8 is accepted for code 200 alone, so codes 201
// and 202 bail as well.
type_routine_t by_number(uint32_t type, uint32_t code) {
    switch (type) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 5:
        case 6: return TR_FREE;
        case 4: return TR_TALLY;
        case 8: return code == TYPE_8_FIRST_CODE ? TR_TYPE_8 : TR_BAIL;
        case 9: return TR_TYPE_9;
        case 11: return TR_TYPE_11;
        default: return TR_BAIL;
    }
}

// The order of the tests matters: the two by-number modes return before the ROM table is read, and
// ITEMS_TYPES_FREE_ONLY leaves after the two freeing routines, before the tally and the numbered
// types can match.
type_routine_t pick_type_routine(native_mem_t* fm, uint32_t type, uint32_t code, items_types_t types) {
    if (types == ITEMS_TYPES_BY_NUMBER) return by_number(type, code);
    if (types == ITEMS_TYPES_8_ONLY) return type == 8 ? by_number(type, code) : TR_BAIL;
    const uint32_t routine = rd32(fm, ROM_TYPE_ROUTINES + 4 * type);
    if (routine == TYPE_FREE) return TR_FREE;
    if (routine == TYPE_COUNT_DOWN) return TR_COUNT_DOWN;
    if (types == ITEMS_TYPES_FREE_ONLY) return TR_BAIL;
    if (routine == TYPE_TALLY) return TR_TALLY;
    // The routines of types 8, 9 and 11 are known by their type number only.
    if (type == 8 || type == 9 || type == 11) return by_number(type, code);
    return TR_BAIL;
}

// The low byte of the tally colour from ROM, the high byte of the player's character.
uint32_t tally_word(native_mem_t* fm, native_regs_t* r, uint32_t actor) {
    r->a[1] = actor;
    const uint32_t character =
        (get(fm, actor, ACT_CHARACTER_BASE) + get(fm, actor, ACT_CHARACTER_OFFSET)) & 0xFFFF;
    // The whole character word indexes the colour table: character 3 reads the byte at 0x0AE7B9,
    // and its high byte of 0 leaves that byte as the word.
    const uint32_t word = (character & 0xFF00) | rd8(fm, ROM_TALLY_COLOURS + character);
    zq_set_low16(&r->d[0], word);
    return word;
}

// Expects the player index in D1.w. One item moves from the count left to that player's tally,
// then both players' tallies are redrawn, not just the changed one.
int32_t tally(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->d[1] & 0xFFFF;
    wr16(fm, ITEMS_TALLY + 2 * p, rd16(fm, ITEMS_TALLY + 2 * p) + 1);
    wr16(fm, ITEMS_TALLY_LEFT, rd16(fm, ITEMS_TALLY_LEFT) - 1);
    zq_push32(fm, r, TALLY_DRAW_RETURN);
    // Argument order for the HUD routine: first player's tally and colour, second player's tally
    // and colour, then the case. tally_word also leaves its result in D0 and the actor in A1.
    zq_push16(fm, r, rd16(fm, ITEMS_TALLY));
    zq_push16(fm, r, tally_word(fm, r, GM_PLAYER_TABLE));
    zq_push16(fm, r, rd16(fm, ITEMS_TALLY + 2));
    zq_push16(fm, r, tally_word(fm, r, GM_PLAYER_TABLE + ACTOR_SIZE));
    zq_push16(fm, r, TALLY_HUD_CASE);
    if (zq_call(fm, r, TALLY_HUD_RETURN, Zq_00606A) < 0) return -1;
    r->a[7] += TALLY_HUD_BYTES;
    zq_rts(r);
    return 0;
}

// The reward of type 8's first code: row 2 raised to level 3 at most.
void type_8(native_mem_t* fm, native_regs_t* r) {
    // Only code 200 gets here, so D3.w becomes 0. This overwrites the item type, which
    // items_collect_body has saved on the stack.
    zq_set_low16(&r->d[3], get(fm, r->a[4], OBJ_EFFECT_CODE) - TYPE_8_FIRST_CODE);
    // Two nested return addresses, taken off by the two zq_rts below. The inner one goes before
    // items_reward_level runs, the outer one after it.
    zq_push32(fm, r, TYPE_8_REWARD_RETURN);
    zq_push32(fm, r, REWARD_RETURN);
    items_stat_routine(fm, r, ITEMS_STAT_ROW_2, REWARD_ROW_2_STAT_RETURN);
    r->a[3] = ITEMS_ROW_2;
    // The cap for items_reward_level: a row-2 byte of 0 becomes 0 + 7 = 7, which is cut to 3.
    zq_set_low16(&r->d[5], REWARD_ROW_2_LEVEL);
    zq_rts(r);
    items_reward_level(fm, r);
    zq_rts(r);
}

// Turns the item's record into another effect instead of freeing it: new animation, a timer of 32
// and kind 28. Then the shots are stopped and the sound goes out.
int32_t type_11(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    set(fm, a4, SPR_COLOUR, 0);
    zq_set_low16(&r->d[2], TYPE_11_ANIM);
    if (zq_call(fm, r, TYPE_11_ANIM_RETURN, Zq_0ABE70) < 0) return -1;
    set(fm, a4, OBJ_EFFECT_TIMER, TYPE_11_TIMER);
    set(fm, a4, OBJ_EFFECT_KIND, TYPE_11_KIND);
    // Every player in play stops shooting, player 2 first.
    zq_push32(fm, r, TYPE_11_STOP_RETURN);
    for (uint32_t p = 2; p-- > 0;) {
        if (rd8(fm, GM_PLAYER_STATE + p) != GM_PLAYER_IN_PLAY) continue;
        // The low word becomes the actor record's offset, 128 for p = 1 and 0 for p = 0. The shift
        // covers the whole long, so the high word moves up too, once for each player in play.
        r->d[1] = ((r->d[1] & 0xFFFF0000u) | p) << PLAYER_SHIFT;
        r->a[1] = GM_PLAYER_TABLE + ACTOR_SIZE * p;
        set(fm, r->a[1], ACT_SHOT_KIND, SHOT_KIND_STOPPED);
    }
    // The low word a count-down loop over the players ends with, set here because the loop runs on
    // p and not on D0.
    zq_set_low16(&r->d[0], 0xFFFF);
    zq_rts(r);
    return gm_gated_sound(fm, r, TYPE_11_SOUND_RETURN, TYPE_11_SOUND, GateClause::lets_139_through);
}

// Cases that break out share the freeing of the item at the end; a case that must keep the record
// has to return by itself, as type 11 does.
int32_t run_type_routine(native_mem_t* fm, native_regs_t* r, type_routine_t which) {
    const uint32_t a4 = r->a[4];
    switch (which) {
        case TR_FREE: break;
        case TR_COUNT_DOWN: {
            const uint32_t left = rd8(fm, GM_ITEM_COUNTER);
            wr8(fm, GM_ITEM_COUNTER, left - 1);
            // Only the step from 1 to 0 sets both flag bytes: a counter of 3 goes to 2 and leaves
            // them alone.
            if (left == 1) {
                wr8(fm, GM_ITEM_TAKEN_FLAGS, 0xFF);
                wr8(fm, GM_ITEM_TAKEN_FLAGS + 1, 0xFF);
            }
            break;
        }
        case TR_TALLY:
            if (tally(fm, r) < 0) return -1;
            break;
        case TR_TYPE_8: type_8(fm, r); break;
        case TR_TYPE_9:
            // D5 gets the code's distance from 203, so code 205 gives 2. It must be set before the
            // call.
            zq_set_low16(&r->d[5], get(fm, a4, OBJ_EFFECT_CODE) - TYPE_9_FIRST_CODE);
            if (zq_call(fm, r, TYPE_9_RETURN, Zq_0AE84C) < 0) return -1;
            break;
        case TR_TYPE_11: return type_11(fm, r); // the item stays
        case TR_BAIL: return -1;
    }
    items_free(fm, a4);
    return 0;
}

// Null for an address outside the table, 0 included. items_stats_step relies on this to call
// nothing for types that count nothing.
const stat_routine_t* find_stat_routine(uint32_t addr) {
    for (const stat_routine_t& s : STAT_ROUTINES)
        if (s.addr == addr) return &s;
    return nullptr;
}

} // namespace

// The callee does not remove its argument, so the 4 bytes pushed for A4 are taken off here once it
// has returned.
int32_t items_anim_step(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    zq_push32(fm, r, r->a[4]);
    if (zq_call(fm, r, return_pc, Zq_0431AE) < 0) return -1;
    r->a[7] += 4;
    return 0;
}

void items_stat_raise(native_mem_t* fm, uint32_t counter) {
    if (rd8(fm, GM_GAME_MODE) != GM_GAME_MODE_PLAYING) return;
    const uint32_t v = rd8(fm, counter);
    // The test keeps a full counter at 255; without it the next raise would wrap the byte to 0.
    if (v < STAT_LIMIT) wr8(fm, counter, v + 1);
}

// The push and zq_rts pair up, so A7 ends where it began, while A0 keeps the counter's address for
// the code that follows.
void items_stat_routine(native_mem_t* fm, native_regs_t* r, uint32_t counter, uint32_t return_pc) {
    r->a[0] = counter;
    zq_push32(fm, r, return_pc);
    items_stat_raise(fm, counter);
    zq_rts(r);
}

int32_t items_collect(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, items_types_t types) {
    zq_push32(fm, r, return_pc);
    return items_collect_body(fm, r, types);
}

// Expects the item in A4, with the collecting player already in its effect flags. The order is
// score, sound, type routine; the last zq_rts takes the return address the caller pushed.
int32_t items_collect_body(native_mem_t* fm, native_regs_t* r, items_types_t types) {
    const uint32_t a4 = r->a[4];
    const uint32_t code = get(fm, a4, OBJ_EFFECT_CODE);
    const uint32_t type = items_type_of(fm, code);
    // The type routine is chosen before the sound goes out, so a type left to the interpreter does
    // not play its sound twice.
    const type_routine_t which = pick_type_routine(fm, type, code, types);
    if (which == TR_BAIL) return -1;

    items_set_bits8(fm, a4, SPR_MISC, ITEMS_MISC_SET);
    r->a[3] = GM_ROM_ITEM_TABLE;
    // The shift drops the collected bit and brings the player bits down to 0-1; the mask removes
    // the rest. Flags 0x0B give 5, then 5 & 3 = player 1.
    r->d[1] = ((r->d[1] & 0xFFFFFF00u) | get(fm, a4, OBJ_EFFECT_FLAGS)) >> 1;
    r->d[1] &= 0xFFFF0003u;
    const uint32_t p = r->d[1] & 0xFFFF;
    set(fm, a4, ITEMS_PLAYER_BYTE, p);
    zq_set_low16(&r->d[0], code);
    zq_set_low16(&r->d[2], get(fm, items_entry(code), ITEMS_ENTRY_SCORE));
    zq_set_low16(&r->d[3], type);
    if (zq_call(fm, r, COLLECT_SCORE_RETURN, Zq_0A9E82) < 0) return -1;

    // The player picks the byte within the type's pair: type 4 with p = 1 reads offset 9, at
    // 0x0AE6A3.
    const uint32_t sound = rd8(fm, ROM_COLLECT_SOUNDS + 2 * type + p);
    zq_set_low16(&r->d[5], sound);
    if (gm_gated_sound(fm, r, COLLECT_SOUND_RETURN, sound, GateClause::lets_139_through) < 0) return -1;

    // Type routines may overwrite D3, as type_8 does. The saved long lies under the return
    // address, so zq_rts has to come before the pop; D3 then holds the type that items_stats_step
    // reads.
    zq_push32(fm, r, r->d[3]);
    zq_push32(fm, r, COLLECT_TYPE_RETURN);
    if (run_type_routine(fm, r, which) < 0) return -1;
    zq_rts(r);
    r->d[3] = zq_pop32(fm, r);
    zq_rts(r);
    return 0;
}

namespace {
// The statistics routine of a type as `how` finds it: its address, 0 for one that counts nothing,
// or ~0 for a target the routine does not carry.
constexpr uint32_t STAT_UNKNOWN = 0xFFFFFFFFu;
// The second return-only address is missing from STAT_ROUTINES, so under ITEMS_STATS_ROM_NO_RETURN
// it falls through to the search and comes out as STAT_UNKNOWN.
uint32_t stat_routine_of(native_mem_t* fm, uint32_t type, items_stats_t how) {
    switch (how) {
        case ITEMS_STATS_ROM_TABLE:
        case ITEMS_STATS_ROM_NO_RETURN: {
            const uint32_t routine = rd32(fm, ROM_STAT_ROUTINES + 4 * type);
            if (routine == STAT_RETURN_ONLY_A ||
                (routine == STAT_RETURN_ONLY_B && how == ITEMS_STATS_ROM_TABLE))
                return 0;
            return find_stat_routine(routine) ? routine : STAT_UNKNOWN;
        }
        case ITEMS_STATS_BY_NUMBER_0_15:
        case ITEMS_STATS_BY_NUMBER_0_11: {
            const uint32_t last = how == ITEMS_STATS_BY_NUMBER_0_15 ? 15 : 11;
            // Type 4 yields 0 from the table itself, and a type above the last one yields 0
            // without reading it. The by-number modes therefore never give STAT_UNKNOWN.
            return type > last ? 0 : STAT_BY_TYPE[type];
        }
    }
    return STAT_UNKNOWN;
}
} // namespace

bool items_stats_carried(native_mem_t* fm, uint32_t type, items_stats_t how) {
    return stat_routine_of(fm, type & 0xFFFF, how) != STAT_UNKNOWN;
}

// A result of 0 has two meanings here. A type past the table's end returns without touching the
// stack, while type 4 or a return-only target still goes through the push and zq_rts, raising no
// counter.
int32_t items_stats_step(native_mem_t* fm, native_regs_t* r, items_stats_t how) {
    const uint32_t type = r->d[3] & 0xFFFF;
    const uint32_t routine = stat_routine_of(fm, type, how);
    if (routine == STAT_UNKNOWN) return -1;
    // The game's table has no routine for types above its end: nothing is called.
    if (routine == 0 && (how == ITEMS_STATS_BY_NUMBER_0_15 || how == ITEMS_STATS_BY_NUMBER_0_11) &&
        type > (how == ITEMS_STATS_BY_NUMBER_0_15 ? 15u : 11u))
        return 0;
    zq_push32(fm, r, STATS_STEP_RETURN);
    if (const stat_routine_t* s = find_stat_routine(routine))
        items_stat_routine(fm, r, s->counter, s->return_pc);
    zq_rts(r);
    return 0;
}

// A3 is the row's base and D1.w the signed offset in it. With D5 = 3, a byte of 0xFB (-5) becomes
// 2 and is kept, while a byte of 0 becomes 7 and is cut to 3.
void items_reward_level(native_mem_t* fm, native_regs_t* r) {
    const uint32_t at = r->a[3] + static_cast<uint32_t>(static_cast<int16_t>(r->d[1]));
    const int8_t raised = static_cast<int8_t>(rd8(fm, at) + 7);
    const int8_t cap = static_cast<int8_t>(r->d[5]);
    const int8_t v = raised < cap ? raised : cap;
    zq_set_low8(&r->d[4], static_cast<uint8_t>(v));
    wr8(fm, at, static_cast<uint8_t>(v));
}

void items_row3_level(native_mem_t* fm, native_regs_t* r) {
    const uint32_t at = ITEMS_ROW_3 + static_cast<uint32_t>(static_cast<int16_t>(r->d[1]));
    // The sum is cut to a signed byte before the limit is applied: level 2 plus 2 gives 4, stored
    // as 3. There is no lower limit.
    int8_t v = static_cast<int8_t>(rd8(fm, at) + r->d[5]);
    if (v > 3) v = 3;
    zq_set_low8(&r->d[4], static_cast<uint8_t>(v));
    wr8(fm, at, static_cast<uint8_t>(v));
}

int32_t items_look(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    // A3 must hold the item table's base and D0.w the effect code. The entry's first word decides
    // how D2 is read: zero makes it a sprite, anything else an animation number.
    if (rd16(fm, r->a[3] + ITEMS_ENTRY_SIZE * static_cast<uint32_t>(static_cast<int16_t>(r->d[0]))) == 0) {
        set(fm, r->a[4], SPR_SPRITE, r->d[2]);
        return 0;
    }
    return zq_call(fm, r, return_pc, Zq_0ABE70);
}
