// Countdown screen initialisation: its variables, the fixed records, one record per player waiting
// to join, the record lists and the screen's descriptor (its line-RAM program and tile maps).
#include "recompiled/rounds_screens/gm_playfield_fill.h"
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t FIXED_ROWS = 0x00C982;
constexpr uint32_t FIXED_ROW_SIZE = 12;
constexpr uint32_t PLAYER_ROWS = 0x00C9B2;
constexpr uint32_t PLAYER_ROW_SIZE = 32;
constexpr uint32_t LIST_FIRST = 0x00CA32;
constexpr uint32_t LIST_BY_REGION = 0x00C926;
constexpr uint32_t LIST_LAST = 0x00CC12;
constexpr uint32_t DESCRIPTOR = 0x00CC3C;
constexpr uint32_t LOADER_RETURN = 0x00C910;
constexpr uint32_t PROGRAM_RETURN = 0x01B4D2; // the loader's call of the line-RAM program
constexpr uint32_t COPY_RETURN = 0x01B4E2;    // its call of the tile-map copy
// After the program list: entries of a word w (0 on the last entry), the source map, the
// attribute word and the destination.
constexpr Field<uint16_t> DESCRIPTOR_ENTRIES{4};
constexpr uint32_t ENTRY_BYTES = 12;
constexpr Field<uint32_t> ENTRY_SOURCE{2};
constexpr Field<uint16_t> ENTRY_ATTRIBUTE{6};
constexpr Field<uint32_t> ENTRY_DESTINATION{8};
// The entries lie between the descriptor and the code that follows it at 0x00CD64; a walk that
// finds no last entry in that room has left the descriptor.
constexpr uint32_t ENTRIES_MAX = (0x00CD64 - field_addr(DESCRIPTOR, DESCRIPTOR_ENTRIES)) / ENTRY_BYTES;
constexpr uint32_t FIXED_FIRST = 48;
constexpr uint32_t PLAYER_FIRST = 52;
constexpr uint32_t LISTS_FIRST = 56;
constexpr uint32_t FIXED_DEPTH = 512;
constexpr uint32_t LIST_END = 0xFFFF;
constexpr uint32_t LIST_ENTRY = 10;
constexpr uint32_t WAITING = 1; // player_state of a player who may join

void record(native_mem_t* fm, uint32_t at, uint32_t x, uint32_t y, uint32_t sprite, uint32_t colour,
            uint32_t depth) {
    set(fm, at, SPR_FLAGS, SPR_FLAGS_DRAWN);
    set(fm, at, SPR_SPRITE, sprite);
    set(fm, at, SPR_X_INT, x);
    set(fm, at, SPR_Y_INT, y);
    set(fm, at, SPR_COLOUR, colour);
    set(fm, at, SPR_ATTR, 0);
    set(fm, at, SPR_DEPTH, depth);
}

// A record list from display record *at on; false when it runs past the display table.
bool list(native_mem_t* fm, native_regs_t* r, uint32_t entry) {
    for (;; entry += LIST_ENTRY) {
        const uint32_t x = rd16(fm, entry);
        if (x == LIST_END) break;
        if (r->a[0] >= gm_display_record(GM_DISPLAY_COUNT)) return false;
        record(fm, r->a[0], x, rd16(fm, entry + 2), rd16(fm, entry + 4), rd8(fm, entry + 7),
               rd16(fm, entry + 8));
        r->a[0] += DISPLAY_RECORD_SIZE;
    }
    r->a[1] = entry + 2;
    return true;
}

// The number of tile-map entries up to and with the last one, or 0 when none ends the walk.
uint32_t entry_count(native_mem_t* fm, uint32_t descriptor) {
    for (uint32_t i = 0; i < ENTRIES_MAX; i++)
        if (get(fm, descriptor + ENTRY_BYTES * i, DESCRIPTOR_ENTRIES) == 0) return i + 1;
    return 0;
}

// The descriptor loader, a subroutine with the descriptor as its argument: D0/A0 saved, the
// line-RAM program of the first long, then every tile-map entry through the copy.
int32_t load_descriptor(native_mem_t* fm, native_regs_t* r, uint32_t entries) {
    const ZqArgs a(fm, r);
    const uint32_t descriptor = a.l(4);
    zq_save(fm, r, ZQ_D0 | ZQ_A0);
    r->a[0] = field_addr(descriptor, DESCRIPTOR_ENTRIES);
    if (rounds_line_program(fm, r, PROGRAM_RETURN, rd32(fm, descriptor)) < 0) return -1;
    r->a[7] += 4;
    for (uint32_t i = 0; i < entries; i++) {
        const uint32_t entry = field_addr(descriptor, DESCRIPTOR_ENTRIES) + ENTRY_BYTES * i;
        if (pf_copy_map(fm, r, COPY_RETURN, get(fm, entry, ENTRY_SOURCE), get(fm, entry, ENTRY_ATTRIBUTE),
                        get(fm, entry, ENTRY_DESTINATION)) < 0)
            return -1;
    }
    zq_restore(fm, r, ZQ_D0 | ZQ_A0);
    zq_rts(r);
    return 0;
}
} // namespace

int32_t Zq_00C7A4(native_mem_t* fm, native_regs_t* r) {
    // The descriptor is ROM: whether its walk ends is known before anything is written.
    const uint32_t entries = entry_count(fm, DESCRIPTOR);
    if (entries == 0) return -1;
    wr32(fm, 0x408190, 0);
    wr32(fm, 0x408194, 0);
    wr32(fm, 0x40819C, 0);
    wr8(fm, 0x408201, 0);
    wr16(fm, GM_ROUNDS_COUNTDOWN_FRAMES, 1259);
    wr16(fm, GM_ROUNDS_COUNTDOWN_AUX, 119);
    const bool alt = rd8(fm, GM_ROUNDS_SCREEN_ALT) != 0;
    zq_set_low16(&r->d[6], alt ? 0 : 0xFFFF);
    for (uint32_t i = 0; i < 4; i++) {
        const uint32_t row = FIXED_ROWS + FIXED_ROW_SIZE * i;
        const uint32_t pair = row + (alt ? 8 : 4);
        record(fm, gm_display_record(FIXED_FIRST + i), rd16(fm, row), rd16(fm, row + 2), rd16(fm, pair),
               rd8(fm, pair + 3), FIXED_DEPTH);
    }
    for (uint32_t p = 0; p < 4; p++) {
        if (rd8(fm, GM_PLAYER_STATE + p) != WAITING) continue;
        const uint32_t row = PLAYER_ROWS + PLAYER_ROW_SIZE * p;
        record(fm, gm_display_record(PLAYER_FIRST + p), rd16(fm, row), rd16(fm, row + 2), rd16(fm, row + 16),
               rd8(fm, row + 19), 0);
    }
    r->a[2] = GM_PLAYER_STATE + 4;
    r->d[7] = 0x0000FFFF;
    r->a[0] = gm_display_record(LISTS_FIRST);
    const uint32_t region = rd16(fm, GM_ROM_REGION_WORD);
    const uint32_t v = alt ? region : region - 4;
    if (!list(fm, r, LIST_FIRST)) return -1;
    if (!list(fm, r, rd32(fm, LIST_BY_REGION + 4 * v))) return -1;
    if (!list(fm, r, LIST_LAST)) return -1;
    zq_set_low16(&r->d[0], 0xFFFF);

    // The descriptor loader: the line-RAM program, then the tile maps. Its argument goes with our
    // own return.
    zq_push32(fm, r, DESCRIPTOR);
    zq_push32(fm, r, LOADER_RETURN);
    if (load_descriptor(fm, r, entries) < 0) return -1;
    r->a[7] += 4;
    zq_rts(r);
    return 0;
}
