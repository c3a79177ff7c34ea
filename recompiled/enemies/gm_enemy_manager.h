// The enemy manager's state: the list of players in play that live enemies are dealt out to, the
// alternation and lost-life re-deals, and the countdown that ends a special phase.
#pragma once

#include "recompiled/zq.h"

#include <cstdint>

constexpr uint32_t GM_EMGR_PLAYER_LIST = 0x40EEA6;      // 4 bytes: indices in play, then 0xFF
constexpr uint32_t GM_EMGR_PLAYER_COUNT = 0x40EEAA;     // byte: list length at the last deal
constexpr uint32_t GM_EMGR_SPECIAL_PHASE = 0x40EEAB;    // byte: special-object manager's phase
constexpr uint32_t GM_EMGR_SPECIAL_SLOTS = 0x40EEAC;    // 5 longs
constexpr uint32_t GM_EMGR_MUSIC_TIMER = 0x40EEC6;      // word: frames left of a special phase
constexpr uint32_t GM_EMGR_SWITCH_TIMER = 0x40EECA;     // word: frames until the deal alternates
constexpr uint32_t GM_EMGR_LIVES_COPY = 0x40EECC;       // 4 bytes: lives as last seen
constexpr uint32_t GM_EMGR_ALTERNATE = 0x40EED4;        // byte: deal from the second list entry
constexpr uint32_t GM_EMGR_MUSIC_SAVED = 0x40EED6;      // word
constexpr uint32_t GM_EMGR_MUSIC_FLAG = 0x40EED8;       // byte, read as a word by the manager
constexpr uint32_t GM_EMGR_MUSIC_SAVED_CODE = 0x40A1D8; // word: music to resume after a phase
constexpr uint32_t GM_EMGR_ROM_END_SOUNDS = 0x0C9B2C;   // words by stage_area
constexpr uint16_t GM_EMGR_SWITCH_RELOAD = 300;
constexpr uint16_t GM_EMGR_MUSIC_FRAMES = 240;
constexpr uint16_t GM_EMGR_MUSIC_ALT_END = 156;
constexpr uint8_t GM_EMGR_STATE_PHASE = 0x01; // target_state bit 0
constexpr int GM_EMGR_ENEMIES = 16;
constexpr uint32_t GM_EMGR_RECORD_SIZE = 128;
// The four special-object records whose life stops the manager's native run.
constexpr uint32_t GM_EMGR_SPECIAL_RECORDS = 4;

// The deal: every live record of the 16 from A0 gets the player of the next list byte, the list
// starting over at its end marker. A0 ends past the 16 records, A1 one past the last byte used, D1
// the last index dealt, and the low word of D0 the spent loop count.
inline void emgr_deal(native_mem_t* fm, native_regs_t* r) {
    r->d[1] = 0;
    for (int i = 0; i < GM_EMGR_ENEMIES; i++) {
        if (get(fm, r->a[0], SPR_FLAGS) & SPR_FLAG_LIVE) {
            uint32_t b = rd8(fm, r->a[1]);
            if (b & 0x80) {
                r->a[1] = GM_EMGR_PLAYER_LIST;
                b = rd8(fm, r->a[1]);
            }
            r->a[1] += 1;
            r->d[1] = b;
            set(fm, r->a[0], ACT_TARGET, rd32(fm, GM_ROM_TARGET_PLAYERS + 4 * b));
        }
        r->a[0] += GM_EMGR_RECORD_SIZE;
    }
    zq_set_low16(&r->d[0], 0xFFFF);
}

constexpr uint32_t GM_EMGR_SPECIAL_RECORD_SIZE = 64;
constexpr uint32_t GM_EMGR_ROM_PHASE_ROUTINES = 0x0C964A; // longs by special_phase
constexpr uint32_t GM_EMGR_ROM_EVENT_ROUTINES = 0x0C96D8; // longs by the event byte +48
constexpr uint32_t GM_EMGR_PHASE_IDLE = 0x0C9652;
constexpr uint32_t GM_EMGR_PHASE_EVENTS = 0x0C9654;
constexpr uint32_t GM_EMGR_EVENT_NONE = 0x0C96E0;
constexpr uint32_t GM_EMGR_EVENT_ASSIGN = 0x0C96E2;
constexpr uint32_t GM_EMGR_EVENT_RETURN = 0x0C9692;
constexpr uint16_t GM_EMGR_EVENT_SAVED = ZQ_D0 | ZQ_AN(0, 3);
constexpr Field<uint8_t> EMGR_SOBJ_EVENT{48};        // byte: pending event
constexpr Field<uint8_t> EMGR_SOBJ_REACHED{49};      // byte: the object reached its player
constexpr Field<uint32_t> EMGR_SOBJ_FOLLOW{60};      // long: actor_t of the player followed
constexpr Field<int16_t> EMGR_SOBJ_PAUSE{44};        // word: pause countdown after a turn
constexpr Field<int16_t> EMGR_SOBJ_PAUSE_RELOAD{46}; // word: the pause reload

inline uint32_t emgr_special(uint32_t k) {
    return GM_SPECIAL_POOL + GM_EMGR_SPECIAL_RECORD_SIZE * k;
}
inline bool emgr_special_live(native_mem_t* fm, uint32_t k) {
    return (get(fm, emgr_special(k), SPR_FLAGS) & SPR_FLAG_LIVE) != 0;
}

// The per-player event step: for every player of the list whose event flag is up, the flag is
// cleared and each live object's pending event runs; the assignment event hands the object's
// player over to the first object that follows the flagged player. When no event ran, the objects
// following that player are marked as having reached it. Bails on an event routine it does not
// know and on a list byte that names no player (the list is only ever indices 0-3 and 0xFF ends).
inline int32_t emgr_event_step(native_mem_t* fm, native_regs_t* r) {
    r->a[0] = GM_EMGR_PLAYER_LIST;
    r->d[1] = 0;
    // A list of player indices that never reaches its end byte would walk on through RAM; the
    // step makes no port write, so a bail after its writes is rolled back cleanly.
    for (int walked = 0;; walked++) {
        const uint32_t p = rd8(fm, r->a[0]);
        r->d[0] = p;
        if (p & 0x80) break;
        if (p > 3 || walked >= ZQ_WALK_LIMIT) return -1;
        r->a[0] += 1;
        const uint32_t player = rd32(fm, GM_ROM_TARGET_PLAYERS + 4 * p);
        r->a[1] = player;
        if (rd8(fm, GM_TARGET_PLAYER_FLAGS + p) == 0) continue;
        wr8(fm, GM_TARGET_PLAYER_FLAGS + p, 0);
        uint32_t n = 0;
        for (uint32_t k = 0; k < GM_EMGR_SPECIAL_RECORDS; k++) {
            if (!emgr_special_live(fm, k)) continue;
            const uint32_t rec = emgr_special(k);
            const uint32_t ev = get(fm, rec, EMGR_SOBJ_EVENT);
            r->d[1] = ev;
            const uint32_t routine = rd32(fm, GM_EMGR_ROM_EVENT_ROUTINES + 4 * ev);
            if (routine != GM_EMGR_EVENT_NONE && routine != GM_EMGR_EVENT_ASSIGN) return -1;
            // Both are called: the empty one returns at once, the assignment saves what it uses.
            zq_push32(fm, r, GM_EMGR_EVENT_RETURN);
            if (routine == GM_EMGR_EVENT_NONE) {
                zq_rts(r);
                continue;
            }
            zq_save(fm, r, GM_EMGR_EVENT_SAVED);
            set(fm, rec, EMGR_SOBJ_EVENT, 0);
            const uint32_t old = get(fm, rec, EMGR_SOBJ_FOLLOW);
            if (old != player) {
                set(fm, rec, EMGR_SOBJ_FOLLOW, 0);
                for (uint32_t j = 0; j < GM_EMGR_SPECIAL_RECORDS; j++)
                    if (emgr_special_live(fm, j) && get(fm, emgr_special(j), EMGR_SOBJ_FOLLOW) == player) {
                        set(fm, emgr_special(j), EMGR_SOBJ_FOLLOW, old);
                        break;
                    }
            }
            zq_restore(fm, r, GM_EMGR_EVENT_SAVED);
            zq_rts(r);
            n++;
        }
        zq_set_low16(&r->d[2], n);
        if (n == 0) {
            r->d[1] = 0xFFFF;
            for (uint32_t k = 0; k < GM_EMGR_SPECIAL_RECORDS; k++) {
                const uint32_t rec = emgr_special(k);
                if (!emgr_special_live(fm, k) || get(fm, rec, EMGR_SOBJ_FOLLOW) != player) continue;
                set(fm, rec, EMGR_SOBJ_REACHED, 1);
                set(fm, rec, SPR_MISC, get(fm, rec, SPR_MISC) | 0x80);
            }
        }
    }
    return 0;
}

// A special object's motion toward its player, one axis at a time.
constexpr Field<uint8_t> EMGR_SOBJ_AXIS{34};       // byte: 0 = x, 1 = y
constexpr Field<uint32_t> EMGR_SOBJ_TRAVELLED{36}; // signed long: sum of the speeds on this axis
constexpr Field<uint32_t> EMGR_SOBJ_SPEED{40};     // long, 16.16
constexpr Field<uint8_t> EMGR_SOBJ_PAUSING{53};    // byte
constexpr int32_t EMGR_SOBJ_TURN_DISTANCE = 0x43FFFF;
constexpr uint8_t EMGR_SOBJ_FLAG_LEFT = 0x02;

// One step along an axis toward the player in A0: D0 = the speed, D1 = the player's coordinate.
inline void emgr_axis_step(native_mem_t* fm, native_regs_t* r, Field<uint32_t> axis, bool mark_facing) {
    const uint32_t a6 = r->a[6];
    const uint32_t speed = get(fm, a6, EMGR_SOBJ_SPEED);
    set(fm, a6, EMGR_SOBJ_TRAVELLED, get(fm, a6, EMGR_SOBJ_TRAVELLED) + speed);
    const uint32_t own = get(fm, a6, axis), player = get(fm, r->a[0], axis);
    const bool toward_larger = static_cast<int32_t>(own) < static_cast<int32_t>(player);
    if (mark_facing) {
        const uint32_t f = get(fm, a6, SPR_FLAGS);
        set(fm, a6, SPR_FLAGS,
            toward_larger ? (f & ~uint32_t(EMGR_SOBJ_FLAG_LEFT)) : (f | EMGR_SOBJ_FLAG_LEFT));
    }
    set(fm, a6, axis, toward_larger ? own + speed : own - speed);
    r->d[0] = speed;
    r->d[1] = player;
}

// A special object's states: the intro scripts, the chase, the end script.
constexpr uint32_t GM_EMGR_SPECIAL_STYLE = 0x404D92; // byte: 0 picks the first colours and scripts
constexpr Field<uint8_t> EMGR_SOBJ_FRAME_LEFT{50};   // byte
constexpr Field<uint8_t> EMGR_SOBJ_ENDED{51};        // byte: the animation script ended
constexpr Field<int8_t> EMGR_SOBJ_STATE{52};         // byte: 0-3
constexpr Field<uint8_t> EMGR_SOBJ_OWNER{54};        // byte: index of the covered players' word
constexpr int32_t EMGR_SOBJ_LAST_STATE = 3;
constexpr uint32_t GM_EMGR_SPECIAL_ROUTINE = 0x0BFD14; // the frame routine every spawn gets

// The spawn of a special object: its palette, and the music of a special phase.
constexpr uint32_t GM_EMGR_ROM_PHASE_SOUNDS = 0x0C9A0E;   // words by stage_area
constexpr uint32_t GM_EMGR_ROM_ROUND_PALETTES = 0x0BF978; // source longs by round_number
constexpr uint32_t GM_EMGR_ROM_DEFAULT_PALETTE = 0x0BF994;
constexpr uint32_t GM_EMGR_PALETTE_FIRST = 0x446D80;
constexpr uint32_t GM_EMGR_PALETTE_SECOND = 0x447580;
constexpr uint16_t GM_EMGR_PALETTE_COLOURS = 32;
constexpr uint16_t GM_EMGR_PHASE_MUSIC = 150;
