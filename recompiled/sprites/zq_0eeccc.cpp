// Sprite group writer: sorts one priority group of the sprite list by depth (tables of a nonzero
// kind) and writes the hardware sprite entries of its records downward into the bank.
#include "recompiled/sprites/gm_sprite_list.h"
#include "recompiled/zq.h"

#include <cstddef>
#include <utility>

namespace {

// Fewer entries than this are insertion-sorted; a larger range is partitioned first.
constexpr size_t INSERTION_LIMIT = 15;
// The list holds 284 entries; a range stack deeper than this or a list longer than the whole
// area means the list pointer is corrupt.
constexpr size_t MAX_ENTRIES = 1024;
constexpr size_t MAX_PENDING = 64;

int16_t key(uint32_t entry) {
    return static_cast<int16_t>(entry & 0xFFFF);
}

// The game's insertion sort: from the second-to-last element down, each one moves right past the
// following elements whose keys are smaller than its own, so equal keys keep their order.
void insertion_sort(uint32_t* v, size_t t, size_t e) {
    if (e - t < 2) return;
    for (size_t i = e - 1; i-- > t;) {
        const uint32_t x = v[i];
        size_t j = i + 1;
        while (j < e && key(v[j]) < key(x)) {
            v[j - 1] = v[j];
            j++;
        }
        v[j - 1] = x;
    }
}

// One partition of [t, e) around the key of its middle entry. The down-running index keeps its
// place from one exchange to the next and starts on the entry below e, so e itself is never read.
// Returns the split point, or 0 for a split that would not shrink the range (never with the
// game's data; it guards the loop).
size_t partition(uint32_t* v, size_t t, size_t e) {
    const int16_t pivot = key(v[t + ((e - t) >> 1)]);
    size_t i = t, j = e;
    for (;; i++) {
        if (i >= e) return 0;
        if (key(v[i]) < pivot) continue;
        do {
            if (j == t) return 0;
            j--;
        } while (key(v[j]) > pivot);
        if (j < i + 1) break;
        std::swap(v[i], v[j]);
    }
    return (i == t || i >= e) ? 0 : i;
}

bool sort_list(uint32_t* v, size_t n) {
    // Pending ranges, kept on the host: the game's own stack of them lies below A7, where nothing
    // reads it back.
    std::pair<size_t, size_t> pending[MAX_PENDING];
    size_t depth = 0;
    size_t t = 0, e = n;
    for (;;) {
        if (e - t < INSERTION_LIMIT) {
            insertion_sort(v, t, e);
            if (depth == 0) return true;
            depth--;
            t = pending[depth].first;
            e = pending[depth].second;
            continue;
        }
        const size_t split = partition(v, t, e);
        if (split == 0 || depth == MAX_PENDING) return false;
        const size_t pivot_at = t + ((e - t) >> 1);
        if (split < pivot_at) {
            pending[depth++] = {split, e};
            e = split;
        } else {
            pending[depth++] = {t, split};
            t = split;
        }
    }
}

struct writer_t {
    native_mem_t* fm;
    uint32_t pos; // sprite_write_pos
    int32_t free; // sprite_free_count
};

uint16_t w16(int32_t v) {
    return static_cast<uint16_t>(v & 0xFFFF);
}

// The tile index of block entry k (0..t) in the order the flip bits give; c + 1 tiles per column.
uint32_t tile_index(uint32_t k, uint32_t t, uint32_t per_column, uint32_t columns, uint32_t flips) {
    const uint32_t column = k / per_column, row = k % per_column;
    switch (flips) {
        case PART_FLIP_VERTICAL: return column * per_column + (per_column - 1 - row);
        case PART_FLIP_HORIZONTAL: return (columns - 1 - column) * per_column + row;
        case PART_FLIP_VERTICAL | PART_FLIP_HORIZONTAL: return t - k;
        default: return k;
    }
}

// Writes the parts of record R. Returns 1 when the bank is full (the rest of the list is dropped),
// -1 on corrupt data, 0 otherwise.
int write_record(writer_t& w, uint32_t rec) {
    native_mem_t* fm = w.fm;
    const uint32_t code = get(fm, rec, SPR_SPRITE);
    wr16(fm, GM_SPRITE_CODE_NOW, code);
    const uint32_t table = rd32(fm, GM_ROM_SPRITE_DEF_TABLES + gm_sprite_definition_slot(code));
    const uint32_t definition = rd32(fm, table + 4 * (code & 0x1FFF));
    const uint32_t parts = rd16(fm, definition) + 1;
    const uint32_t flags = get(fm, rec, SPR_FLAGS);
    const uint32_t k_colour = get(fm, rec, SPR_COLOUR);
    const uint32_t zoom = get(fm, rec, SPR_ATTR);
    for (uint32_t n = 0; n < parts; n++) {
        const uint32_t part = definition + 2 + SPRITE_PART_SIZE * n;
        uint32_t attribute = get(fm, part, PART_ATTRIBUTE);
        uint32_t colour;
        if (n == 0)
            colour = k_colour ? k_colour : (attribute & 0xFF);
        else
            colour = ((attribute & 0xFF) + k_colour) & 0xFF;
        const uint32_t piece = get(fm, part, PART_PIECE);
        int32_t x = get(fm, part, PART_X);
        int32_t y = get(fm, part, PART_Y);
        const int32_t adjust_x = get(fm, piece, PIECE_X), adjust_y = get(fm, piece, PIECE_Y);
        if (flags & SPR_FLAG_DRAWN_MIRRORED) {
            x = -x;
            attribute ^= PART_FLIP_HORIZONTAL;
        }
        if (flags & SPR_FLAG_FRAME_FLAG) {
            attribute ^= PART_FLIP_VERTICAL;
            y = -y - adjust_y;
        }
        x = static_cast<int16_t>(w16(x + adjust_x));
        y = static_cast<int16_t>(w16(y + adjust_y));
        if (flags & SPR_FLAG_ZOOMED) {
            const uint32_t zx = zoom & 0xFF, zy = zoom >> 8;
            if (zx) x = static_cast<int16_t>(w16((x * static_cast<int32_t>((256 - zx) & 0xFF)) >> 8));
            if (zy) y = static_cast<int16_t>(w16((y * static_cast<int32_t>((256 - zy) & 0xFF)) >> 8));
        }
        x = static_cast<int16_t>(w16(x + get_signed(fm, rec, SPR_X_INT)));
        y = static_cast<int16_t>(w16(y + get_signed(fm, rec, SPR_Y_INT)));
        const uint32_t x_word = (static_cast<uint32_t>(x) & 0x0FFF) + SPRITE_ENTRY_X_BITS;
        const uint32_t y_word = static_cast<uint32_t>(y) & 0x0FFF;
        const uint32_t t = get(fm, piece, PIECE_TILES);
        if (t == 0) {
            w.free -= 1;
            if (static_cast<int16_t>(w.free) < 0) return 1;
            w.pos -= SPRITE_ENTRY_SIZE;
            const uint32_t e = w.pos - 6;
            set(fm, e, ENTRY_TILE, get(fm, piece, PIECE_TILE_CODES));
            set(fm, e, ENTRY_ZOOM, zoom);
            set(fm, e, ENTRY_X, x_word);
            set(fm, e, ENTRY_Y, y_word);
            const uint32_t flip_high =
                rd16(fm, GM_ROM_SPRITE_TILE_FLIPS + 2 * ((attribute >> 8) & 3)) & 0xFF00;
            set(fm, e, ENTRY_ATTRIBUTE, flip_high | colour);
            continue;
        }
        w.free -= static_cast<int32_t>(t + 1);
        if (static_cast<int16_t>(w.free) < 0) return 1;
        w.pos -= SPRITE_ENTRY_SIZE * (t + 1);
        const uint32_t e0 = w.pos - 6;
        const int32_t c = get(fm, piece, PIECE_ROWS), rr = get(fm, piece, PIECE_COLUMNS);
        if (c < 0 || rr < 0) return -1; // a piece of no rows or columns: corrupt ROM data
        const uint32_t layout =
            rd32(fm, GM_ROM_SPRITE_BLOCK_LAYOUTS + static_cast<uint32_t>(64 * c + 4 * rr));
        const uint32_t internal = attribute & (PART_FLIP_VERTICAL | PART_FLIP_HORIZONTAL);
        // The hardware's flip bits are the other way round from the writer's.
        const uint32_t flip_bits = ((internal & PART_FLIP_VERTICAL) ? 0x200u : 0u) |
                                   ((internal & PART_FLIP_HORIZONTAL) ? 0x100u : 0u);
        const uint32_t per_column = static_cast<uint32_t>(c) + 1, columns = static_cast<uint32_t>(rr) + 1;
        for (uint32_t k = 0; k <= t; k++) {
            const uint32_t e = e0 + SPRITE_ENTRY_SIZE * k;
            const uint32_t tile = tile_index(k, t, per_column, columns, internal);
            set(fm, e, ENTRY_TILE, get(fm, piece + 2 * tile, PIECE_TILE_CODES));
            if (k == 0) {
                set(fm, e, ENTRY_ZOOM, zoom);
                set(fm, e, ENTRY_X, x_word);
                set(fm, e, ENTRY_Y, y_word);
                set(fm, e, ENTRY_ATTRIBUTE, (rd8(fm, layout) << 8) | colour | flip_bits);
            } else {
                const uint32_t word = rd8(fm, layout + k) << 8 | rd8(fm, layout + k + 1);
                set(fm, e, ENTRY_Y_AND_ATTRIBUTE, word | flip_bits);
            }
        }
    }
    return 0;
}

} // namespace

int32_t Zq_0EECCC(native_mem_t* fm, native_regs_t* r) {
    const uint32_t end = r->a[0];
    const uint32_t bytes = end - GM_SPRITE_LIST;
    if (end < GM_SPRITE_LIST || bytes % 4 != 0 || bytes / 4 > MAX_ENTRIES) return -1;
    uint32_t list[MAX_ENTRIES];
    const size_t n = bytes / 4;
    for (size_t i = 0; i < n; i++) list[i] = rd32(fm, GM_SPRITE_LIST + 4 * static_cast<uint32_t>(i));

    if (rd8(fm, GM_SPRITE_TABLE_KIND) != 0 && rd16(fm, GM_SPRITE_LIST_COUNT) != 0) {
        wr32(fm, GM_SPRITE_SORT_MARK, 0);
        if (!sort_list(list, n)) return -1;
        for (size_t i = 0; i < n; i++) wr32(fm, GM_SPRITE_LIST + 4 * static_cast<uint32_t>(i), list[i]);
    }

    writer_t w{fm, rd32(fm, GM_SPRITE_WRITE_POS), static_cast<int16_t>(rd16(fm, GM_SPRITE_FREE_COUNT))};
    uint32_t count = rd16(fm, GM_SPRITE_LIST_COUNT);
    int rc = 0;
    for (size_t i = 0;; i++) {
        count = (count - 1) & 0xFFFF;
        if (count & 0x8000) break;
        // The count says how many entries the list holds; it can never say more than were read.
        if (i >= n) return -1;
        const uint32_t rec = GM_A5 + static_cast<uint32_t>(static_cast<int16_t>(list[i] >> 16));
        wr32(fm, GM_SPRITE_RECORD, rec);
        rc = write_record(w, rec);
        if (rc != 0) break;
    }
    if (rc < 0) return -1;
    wr16(fm, GM_SPRITE_LIST_COUNT, count);
    wr16(fm, GM_SPRITE_FREE_COUNT, w16(w.free));
    wr32(fm, GM_SPRITE_WRITE_POS, w.pos);
    zq_rts(r);
    return 0;
}
