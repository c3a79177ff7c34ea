// The player markers: six display records per player, each showing the kind its bit field of the
// player's marker long selects (beside the player, wobbling above him, or nothing). Records of a
// player not in play, or outside a game, are hidden.
#include "recompiled/panels_displays/gm_palette_markers.h"

namespace {

// Clears the visible bit alone; position, sprite and the other flags keep their values.
void hide(native_mem_t* fm, uint32_t rec) {
    set(fm, rec, SPR_FLAGS, get(fm, rec, SPR_FLAGS) & ~GM_MARKER_VISIBLE_BIT);
}

// Overwrites the whole flags field and copies the player's position, so a caller must apply its
// mirror bit and its offsets after this call, or they are lost.
void place(native_mem_t* fm, uint32_t rec, uint32_t player, uint16_t sprite, uint8_t colour) {
    set(fm, rec, SPR_FLAGS, GM_MARKER_SHOWN);
    set(fm, rec, SPR_X, get(fm, player, SPR_X));
    set(fm, rec, SPR_Y, get(fm, player, SPR_Y));
    set(fm, rec, SPR_SPRITE, sprite);
    set(fm, rec, SPR_COLOUR, colour);
}

// The kind routine called for one field: A6 is one past the player's state byte.
int32_t kind(native_mem_t* fm, native_regs_t* r, uint32_t addr, uint32_t p, uint32_t rec, uint32_t player) {
    const uint32_t shadow = r->a[6] + 16;
    switch (addr) {
        case GM_MARKER_KIND_NONE: return 0;
        case GM_MARKER_KIND_BESIDE: {
            // Returning 0 here leaves the record hidden, because Zq_045E74 hides each record
            // before it calls the kind.
            if (get(fm, player, ACT_BEHAVIOUR_NUMBER) == 0) return 0;
            if (get(fm, player, ACT_ANIM_NUMBER) == GM_MARKER_PLAYER_ANIM_HIDING) return 0;
            place(fm, rec, player, GM_MARKER_BESIDE_SPRITE, 0);
            wr16(fm, shadow, 0);
            set(fm, rec, SPR_DEPTH, get(fm, player, SPR_DEPTH) - 1);
            const bool mirrored = (get(fm, player, SPR_FLAGS) & GM_MARKER_MIRROR_BIT) != 0;
            set(fm, rec, SPR_FLAGS,
                (get(fm, rec, SPR_FLAGS) & ~GM_MARKER_MIRROR_BIT) | (mirrored ? GM_MARKER_MIRROR_BIT : 0));
            const uint32_t dx = rd16(fm, mirrored ? GM_ROM_MARKER_X_MIRRORED : GM_ROM_MARKER_X_NORMAL);
            set(fm, rec, SPR_X_INT, get(fm, rec, SPR_X_INT) + dx);
            return 0;
        }
        case GM_MARKER_KIND_ABOVE: {
            // Stricter than the test in Zq_045E74, which lets through states above
            // GM_PLAYER_IN_PLAY as well: in those a marker beside the player can show, but not
            // this one.
            if (rd8(fm, GM_PLAYER_STATE + p) != GM_PLAYER_IN_PLAY) return 0;
            place(fm, rec, player, GM_MARKER_ABOVE_SPRITE, GM_MARKER_ABOVE_COLOUR);
            set(fm, rec, SPR_Y_INT, get(fm, rec, SPR_Y_INT) - GM_MARKER_ABOVE_RISE);
            wr16(fm, shadow, GM_MARKER_ABOVE_SHADOW);
            set(fm, rec, SPR_DEPTH, get(fm, player, SPR_DEPTH) - 1);
            const uint32_t w = rd16(fm, GM_GAME_TICK) % GM_MARKER_WOBBLE_PERIOD;
            // Integer scaling of the frame within the period to a sine table index, 32 entries per
            // 5 frames: w = 7 gives 224 / 5 = 44.
            const uint32_t k = 32 * w / 5;
            // The arithmetic shift keeps the top three bits of the signed sine word, so the sway
            // runs from -4 to 3: 0x4000 gives 2.
            const int32_t wobble = rd16s(fm, GM_ROM_SINE + 2 * k) >> 13;
            set(fm, rec, SPR_X_INT, get(fm, rec, SPR_X_INT) + static_cast<uint32_t>(wobble));
            return 0;
        }
        default: return -1;
    }
}

} // namespace

int32_t Zq_045E74(native_mem_t* fm, native_regs_t* r) {
    const bool playing = rd8(fm, GM_GAME_MODE) >= GM_GAME_MODE_PLAYING;
    for (uint32_t p = 0; p < 2; p++) {
        const uint32_t player = gm_actor(GM_PLAYER_FIRST + p);
        r->d[6] = p;
        r->d[7] = 1 - p;
        r->a[3] = player;
        const bool in_play = rd8(fm, GM_PLAYER_STATE + p) >= GM_PLAYER_IN_PLAY;
        // The kinds derive the address of their shadow word from A6, so it must be set before they
        // are called.
        r->a[6] = GM_PLAYER_STATE + p + 1;
        if (!in_play || !playing) {
            for (uint32_t f = 0; f < GM_MARKER_PER_PLAYER; f++) hide(fm, gm_marker_record(p, f));
            continue;
        }
        r->d[5] = rd32(fm, GM_MARKER_BITS + 4 * p);
        // Fields are unpacked from the top of the long downwards. A first field 3 bits wide would
        // bring bit to 29 and be masked with 7. The order of GM_MARKER_FIELDS therefore fixes the
        // layout, and the widths may not add up to more than 32.
        uint32_t bit = 32;
        for (uint32_t f = 0; f < GM_MARKER_PER_PLAYER; f++) {
            const gm_marker_field_t& field = GM_MARKER_FIELDS[f];
            bit -= field.width;
            const uint32_t value = (r->d[5] >> bit) & ((1u << field.width) - 1);
            r->d[0] = value;
            const uint32_t rec = gm_marker_record(p, f);
            r->a[4] = rec;
            // Hidden first, so a kind that shows nothing can simply return; otherwise last frame's
            // marker would stay up.
            hide(fm, rec);
            const uint32_t addr = rd32(fm, field.table + 4 * value);
            // Checked before the stack write, so an unknown address returns -1 with this record
            // hidden and the earlier ones already updated.
            if (addr != GM_MARKER_KIND_NONE && addr != GM_MARKER_KIND_BESIDE && addr != GM_MARKER_KIND_ABOVE)
                return -1;
            // The kind is called with the field's return address; it stays below the stack.
            wr32(fm, r->a[7] - 4, field.return_pc);
            if (kind(fm, r, addr, p, rec, player) < 0) return -1;
        }
    }
    // A4 ends on the record for player index 2 whichever path the players took, not on the last
    // record handled.
    r->a[4] = gm_marker_record(2, 0);
    zq_rts(r);
    return 0;
}
