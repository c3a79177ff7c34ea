// The mover's box reader and map walks, compiled once for all the kinds that use them.
#include "recompiled/mover_walls/gm_mover.h"

// Gathers the record's current and target positions and its box from A6 and A4. The positions are
// 16.16 fixed point, and the signed cast makes the shift round down: 0xFFFF8000 becomes pixel -1,
// not 65535.
mover_view_t mover_view(native_mem_t* fm, const native_regs_t* r) {
    mover_view_t v{};
    v.rec = r->a[6];
    v.x = static_cast<int32_t>(get(fm, v.rec, SPR_X));
    v.px = static_cast<int32_t>(get(fm, v.rec, ACT_TARGET_POS_X));
    v.y = static_cast<int32_t>(get(fm, v.rec, SPR_Y));
    v.py = static_cast<int32_t>(get(fm, v.rec, ACT_TARGET_POS_Y));
    v.xi = v.x >> 16;
    v.pxi = v.px >> 16;
    v.yi = v.y >> 16;
    v.pyi = v.py >> 16;
    const uint32_t box = r->a[4];
    v.left = get(fm, box, GM_MOVER_BOX_LEFT);
    v.right = get(fm, box, GM_MOVER_BOX_RIGHT);
    v.top = get(fm, box, GM_MOVER_BOX_TOP);
    v.bottom = get(fm, box, GM_MOVER_BOX_BOTTOM);
    return v;
}

// Clamps the box's columns to the map. The result is false when the box lies wholly off either
// side, yet both outputs are written even then, so the result must be tested before they are used.
bool mover_landing_columns(const mover_view_t& v, int32_t* first, int32_t* last) {
    const int32_t cl = mover_cell8(v.xi + v.left), cr = mover_cell8(v.xi + v.right);
    *last = cr >= GM_MOVER_LAST_COLUMN + 1 ? GM_MOVER_LAST_COLUMN : cr;
    if (cl < GM_MOVER_FIRST_COLUMN) {
        *first = GM_MOVER_FIRST_COLUMN;
        return cr >= GM_MOVER_FIRST_COLUMN;
    }
    *first = cl;
    return *last >= *first;
}

// A zero map byte is solid; any other value is open.
bool mover_solid_down(native_mem_t* fm, int32_t column, int32_t top, int32_t bottom) {
    const uint32_t start = mover_cell(top, column), n = mover_span(top, bottom);
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t at = start + GM_STAGE_MAP_ROW_BYTES * i;
        if (rd8(fm, at) == 0) return true;
    }
    return false;
}

// Looks for a solid cell whose neighbour in the same row is open, so cells buried inside a wall do
// not count. A negative offset works because the unsigned addition wraps.
bool mover_face_down(native_mem_t* fm, int32_t column, int32_t top, int32_t bottom, int32_t beside) {
    const uint32_t start = mover_cell(top, column), n = mover_span(top, bottom);
    for (uint32_t i = 0; i < n; i++) {
        const uint32_t at = start + GM_STAGE_MAP_ROW_BYTES * i;
        if (rd8(fm, at) == 0 && rd8(fm, at + static_cast<uint32_t>(beside)) != 0) return true;
    }
    return false;
}

int32_t mover_landing_test(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t SAVED = ZQ_DN(4, 7) | ZQ_A0;
    zq_save(fm, r, SAVED);
    const mover_view_t v = mover_view(fm, r);
    // Landing is tested only on the frame the floor row changes; a mover staying within one row is
    // left alone.
    const int32_t row = mover_floor_row(v);
    int32_t first = 0, last = 0;
    if (row != mover_prev_floor_row(v) && row >= 4 && row <= GM_MOVER_LAST_ROW &&
        mover_landing_columns(v, &first, &last)) {
        const uint32_t start = mover_cell(row, first);
        for (uint32_t i = 0; i < mover_span(first, last); i++) {
            // The first solid cell settles it, since the height depends on the row alone: row 20
            // with a bottom of 10 gives 160 - 3 - 10 = 147.
            if (rd8(fm, start + i) != 0) continue;
            set(fm, v.rec, SPR_Y_INT, static_cast<uint32_t>(8 * row - 3 - v.bottom));
            mover_or_status(fm, v.rec, SPR_STATUS_LANDED);
            mover_or_misc(fm, v.rec, SPR_MISC_STOPPED_V);
            break;
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}

// False means the mover has already been stopped at the side limit and the column must not be
// looked up in the map.
bool mover_column_inside(native_mem_t* fm, const mover_view_t& v, int32_t column) {
    if (column >= GM_MOVER_LAST_COLUMN + 1) {
        mover_stop_right(fm, v.rec, GM_MOVER_RIGHT_LIMIT - v.right);
        return false;
    }
    if (column < GM_MOVER_FIRST_COLUMN) {
        mover_stop_left(fm, v.rec, GM_MOVER_LEFT_LIMIT - v.left);
        return false;
    }
    return true;
}

int32_t mover_rate_column(native_mem_t* fm, native_regs_t* r, const mover_view_t& v, bool left,
                          int32_t column, int32_t top, int32_t bottom, uint32_t return_pc) {
    zq_set_low16(&r->d[5], static_cast<uint32_t>(bottom - top));
    zq_set_low16(&r->d[6], left ? 0xFFFF : 0);
    // The high word keeps only the fraction of x: x 0x00128000 and column 5 give 0x80000005.
    r->d[7] = (static_cast<uint32_t>(v.x) << 16) | (static_cast<uint32_t>(column) & 0xFFFF);
    r->a[0] = mover_cell(top, column);
    zq_push32(fm, r, r->a[0]);
    zq_push16(fm, r, r->d[5]);
    if (zq_call(fm, r, return_pc, Zq_016510) < 0) return -1;
    // The rating comes back in the slot of the pushed height word. Read unsigned, it cannot be
    // mistaken for the -1 of a failed call. The 6 bytes dropped next are both arguments.
    const uint32_t rating = rd16(fm, r->a[7]);
    r->a[7] += 6;
    return static_cast<int32_t>(rating);
}
