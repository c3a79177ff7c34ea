// Palette cycles, the player markers and overlays, and the small displays of the HUD: their RAM
// slots, display records and the ROM tables of sprite codes and colours.
#pragma once

#include "recompiled/game_map.h"
#include "recompiled/zq.h"

#include <cstdint>

// ---- Game RAM ---------------------------------------------------------------------------------------
constexpr uint32_t GM_CYCLE_COUNT = 0x40A0D4; // word: cycle slots in use
constexpr uint32_t GM_CYCLE_SLOTS = 0x40A0D6; // 16 x 16 bytes
constexpr uint32_t GM_CYCLE_SLOT_SIZE = 16;
constexpr uint32_t GM_CYCLE_SLOT_COUNT = 16;
// Slot fields; the first 12 bytes are a cycle list entry as it stands.
constexpr Field<uint16_t> CYCLE_PERIOD{0};          // word: frames between steps
constexpr Field<uint16_t> CYCLE_LENGTH{2};          // word: colours in the cycle
constexpr Field<uint32_t> CYCLE_SOURCE{4};          // long: colour longs
constexpr Field<uint32_t> CYCLE_DEST{8};            // long: palette address
constexpr Field<uint16_t> CYCLE_TICK{12};           // word
constexpr Field<uint32_t> CYCLE_TICK_AND_INDEX{12}; // long: tick and index, cleared together
constexpr Field<uint16_t> CYCLE_INDEX{14};          // word
constexpr uint32_t CYCLE_ENTRY_SIZE = 12;
constexpr uint32_t GM_CYCLE_COLOUR_FACTOR = 4; // the fade service's three factors: colours as they are

inline uint32_t gm_cycle_slot(uint32_t n) {
    return GM_CYCLE_SLOTS + GM_CYCLE_SLOT_SIZE * n;
}

constexpr uint32_t GM_MARKER_BITS = 0x40828A;    // long per player
constexpr uint32_t GM_MARKER_RECORDS = 0x4011C8; // display records 28-39: six per player
constexpr uint32_t GM_MARKER_PER_PLAYER = 6;
constexpr uint32_t GM_MARKER_SHADOW = 0x404D91;      // word at +p: cleared or 0x4000 by a drawn marker
constexpr uint32_t GM_MARKER_SIGN_OFF = 0x404D9B;    // byte: nonzero hides the blinking sign
constexpr uint32_t GM_MARKER_SIGN_RECORD = 0x401348; // display record 40
constexpr uint32_t GM_MARKER_TICK_BYTE = 0x407425;

inline uint32_t gm_marker_record(uint32_t player, uint32_t field) {
    return GM_MARKER_RECORDS + DISPLAY_RECORD_SIZE * (GM_MARKER_PER_PLAYER * player + field);
}

// Player record fields read here beyond the shared header.

// ---- Marker kinds: the routines a field's table names ---------------------------------------------
constexpr uint32_t GM_MARKER_KIND_BESIDE = 0x0461D6;
constexpr uint32_t GM_MARKER_KIND_NONE = 0x046228;
constexpr uint32_t GM_MARKER_KIND_ABOVE = 0x04602C;
constexpr uint16_t GM_MARKER_BESIDE_SPRITE = 0x062A;
constexpr uint16_t GM_MARKER_ABOVE_SPRITE = 0x0D6A;
constexpr uint8_t GM_MARKER_ABOVE_COLOUR = 16;
constexpr uint16_t GM_MARKER_ABOVE_RISE = 22;
constexpr uint16_t GM_MARKER_ABOVE_SHADOW = 0x4000;
constexpr uint32_t GM_MARKER_WOBBLE_PERIOD = 40;
constexpr uint8_t GM_MARKER_SHOWN = 0x84;
constexpr uint8_t GM_MARKER_HIDDEN = 0x80;
constexpr uint8_t GM_MARKER_VISIBLE_BIT = 0x04;
constexpr uint8_t GM_MARKER_MIRROR_BIT = 0x02;
constexpr uint32_t GM_MARKER_PLAYER_ANIM_HIDING = 9; // anim_number that hides the beside marker

// ---- ROM --------------------------------------------------------------------------------------------
constexpr uint32_t GM_ROM_MARKER_X_MIRRORED = 0x046224; // word
constexpr uint32_t GM_ROM_MARKER_X_NORMAL = 0x046226;   // word
constexpr uint32_t GM_ROM_SIGN_SPRITES = 0x04672E;      // two words
constexpr uint32_t GM_ROM_SIGN_ATTRS = 0x046732;        // words by game_tick bits 1-5
constexpr uint32_t GM_ROM_PALETTE_NORMAL = 0x0465BE;    // 32 colour longs
constexpr uint32_t GM_ROM_PALETTE_VARIANT = 0x04663E;
constexpr uint32_t GM_ROM_TICK_BYTES = 0x0469F4;

// One field of the marker long: its ROM table of kind routines, its width and its return address.
struct gm_marker_field_t {
    uint32_t table;
    uint32_t width;
    uint32_t return_pc;
};
constexpr gm_marker_field_t GM_MARKER_FIELDS[GM_MARKER_PER_PLAYER] = {
    {0x045F44, 2, 0x045EA8}, {0x045F54, 1, 0x045EBA}, {0x045F5C, 1, 0x045ECC},
    {0x045F64, 2, 0x045EDE}, {0x045F74, 3, 0x045EF0}, {0x045F94, 2, 0x045F02},
};

// The three hit overlays: display records 41-42, 43-44 and 45-46.
constexpr uint32_t GM_OVERLAY_SPRITE_1192 = 0x1192; // the pose during which the kind-7 overlay shows
constexpr uint32_t GM_OVERLAY_F_LIMIT = 132;        // the kind-8 overlay's animation span in bytes
constexpr uint16_t GM_OVERLAY_DEPTH = 511;

// The hit overlays share one routine shape: per player the overlay record is hidden, and a player in
// play, in behaviour 0 and hit by the overlay's shot kind gets it placed on him; it shows the frame
// of the player's animation position (bytes into the script, four per frame) once that is not 0.
struct gm_overlay_t {
    uint32_t records; // the overlay record of player 1; player 2's follows
    uint32_t hit_kind;
    uint32_t sprites; // ROM words by animation position / 4
    bool needs_pose;  // shown only during the player's 0x1192 pose
    bool limited;     // shown only while the position is below 132 bytes
};

inline int32_t gm_overlay_run(native_mem_t* fm, native_regs_t* r, const gm_overlay_t& o) {
    for (uint32_t p = 0; p < GM_PLAYER_COUNT / 2; p++) {
        const uint32_t player = gm_actor(GM_PLAYER_FIRST + p);
        const uint32_t rec = o.records + DISPLAY_RECORD_SIZE * p;
        set(fm, rec, SPR_FLAGS, GM_MARKER_HIDDEN);
        if (rd8(fm, GM_PLAYER_STATE + p) < GM_PLAYER_IN_PLAY) continue;
        if (get(fm, player, ACT_BEHAVIOUR_NUMBER) != 0) continue;
        if (get(fm, player, ACT_HIT_KIND) != o.hit_kind) continue;
        if (o.needs_pose && get(fm, player, SPR_SPRITE) != GM_OVERLAY_SPRITE_1192) continue;
        set(fm, rec, SPR_ATTR, 0);
        set(fm, rec, SPR_DEPTH, GM_OVERLAY_DEPTH);
        set(fm, rec, SPR_COLOUR, 0);
        set(fm, rec, SPR_X, get(fm, player, SPR_X));
        set(fm, rec, SPR_Y, get(fm, player, SPR_Y));
        const uint32_t f = (get(fm, player, ACT_ANIM_CURSOR) - get(fm, player, ACT_ANIM_SCRIPT)) & 0xFFFF;
        if (f == 0) continue;
        if (o.limited && f >= GM_OVERLAY_F_LIMIT) continue;
        set(fm, rec, SPR_SPRITE, rd16(fm, o.sprites + 2 * (f >> 2)));
        set(fm, rec, SPR_FLAGS, GM_MARKER_SHOWN);
    }
    r->a[6] = gm_actor(GM_PLAYER_FIRST + 2);
    r->d[0] = 2;
    r->a[4] = o.records + 2 * DISPLAY_RECORD_SIZE;
    zq_rts(r);
    return 0;
}
