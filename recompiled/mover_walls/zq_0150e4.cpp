// Object mover: the record's move box and directions, then the tests of its movement kind, found
// through the ROM kind table. Kinds made of deferred tests end with the apply step, which writes
// the stopping positions the tests left in mover_stop_x and mover_stop_y.
#include "recompiled/mover_walls/gm_mover.h"

namespace {

// Return addresses of the calls each kind's code makes.
constexpr uint32_t COLUMN_UNDO_RETURN = 0x015AE0;
constexpr uint32_t FACES_RETURN = 0x015AF0;
constexpr uint32_t CEILING_FLOOR_RETURN = 0x015AF4;
constexpr uint32_t SCREEN_X_RETURN = 0x015B16;
constexpr uint32_t SCREEN_Y_RETURN = 0x015B1A;
constexpr uint32_t WALL_AT_ONCE_RETURN = 0x015B3C;
constexpr uint32_t LANDING_RETURN = 0x015B42;
constexpr uint32_t LAND_SCREEN_X_RETURN = 0x015B46;

constexpr uint16_t EDGE_SAVED = ZQ_DN(4, 7) | ZQ_A0;

// Deferred horizontal screen-edge stop: only in the frame in which the leading edge crosses into
// a border column, so an object already beyond the edge is left alone.
int32_t h_0162A6(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, EDGE_SAVED);
    const mover_view_t v = mover_view(fm, r);
    if (v.x < v.px) {
        const int32_t column = mover_cell8(v.xi + v.left);
        if (column != mover_cell8(v.pxi + v.left) && column < GM_MOVER_FIRST_COLUMN) {
            wr16(fm, GM_MOVER_STOP_X, static_cast<uint32_t>(GM_MOVER_LEFT_LIMIT - v.left));
            mover_or_misc(fm, v.rec, SPR_MISC_STOPPED_LEFT | SPR_MISC_STOPPED_H);
        }
    } else if (v.x > v.px) {
        const int32_t column = mover_cell8(v.xi + v.right);
        if (column != mover_cell8(v.pxi + v.right) && column >= GM_MOVER_LAST_COLUMN + 1) {
            wr16(fm, GM_MOVER_STOP_X, static_cast<uint32_t>(GM_MOVER_RIGHT_LIMIT - v.right));
            mover_or_misc(fm, v.rec, SPR_MISC_STOPPED_RIGHT | SPR_MISC_STOPPED_H);
        }
    }
    zq_restore(fm, r, EDGE_SAVED);
    zq_rts(r);
    return 0;
}

// Deferred vertical screen clamp, the same for the top and bottom rows. Moving up, the previous
// row is taken without the top offset: the game's own comparison.
int32_t screen_clamp_y(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, EDGE_SAVED);
    const mover_view_t v = mover_view(fm, r);
    if (v.y < v.py) {
        const int32_t row = mover_cell8(v.yi + v.top);
        if (row != (v.pyi >> 3) && row < GM_MOVER_FIRST_ROW) {
            wr16(fm, GM_MOVER_STOP_Y, static_cast<uint32_t>(GM_MOVER_TOP_LIMIT - v.top));
            mover_or_status(fm, v.rec, SPR_STATUS_CEILING);
            mover_or_misc(fm, v.rec, SPR_MISC_STOPPED_V);
        }
    } else if (v.y > v.py) {
        const int32_t row = mover_floor_row(v);
        if (row != mover_prev_floor_row(v) && row >= GM_MOVER_LAST_ROW) {
            wr16(fm, GM_MOVER_STOP_Y, static_cast<uint32_t>(GM_MOVER_BOTTOM_LIMIT - v.bottom));
            mover_or_status(fm, v.rec, SPR_STATUS_LANDED);
            mover_or_misc(fm, v.rec, SPR_MISC_STOPPED_V);
        }
    }
    zq_restore(fm, r, EDGE_SAVED);
    zq_rts(r);
    return 0;
}

// The apply step: the integer words of the stopped axes take the stop words; fractions stay.
void spare(native_mem_t* fm, const native_regs_t* r, bool apply_y) {
    const uint32_t rec = r->a[6];
    const uint32_t misc = get(fm, rec, SPR_MISC);
    if (misc & SPR_MISC_STOPPED_H) set(fm, rec, SPR_X_INT, rd16(fm, GM_MOVER_STOP_X));
    if (apply_y && (misc & SPR_MISC_STOPPED_V)) set(fm, rec, SPR_Y_INT, rd16(fm, GM_MOVER_STOP_Y));
}

// Two tests called in turn, then the apply step and the return.
int32_t two_steps(native_mem_t* fm, native_regs_t* r, uint32_t ret1, native_routine_fn step1, uint32_t ret2,
                  native_routine_fn step2, bool apply_y) {
    if (zq_call(fm, r, ret1, step1) < 0) return -1;
    if (zq_call(fm, r, ret2, step2) < 0) return -1;
    spare(fm, r, apply_y);
    zq_rts(r);
    return 0;
}

// A kind's code reached by the mover's jump: the kinds that are routines of their own return for
// the mover; the others are the short call sequences of the kind table.
int32_t run_kind(native_mem_t* fm, native_regs_t* r, uint32_t code) {
    switch (code) {
        case GM_MOVER_KIND_BY_DIRECTION: return zq_tail(fm, r, Zq_015134);
        case GM_MOVER_KIND_LAND_AND_WALL: return zq_tail(fm, r, Zq_015AD2);
        case GM_MOVER_KIND_COLUMN_AND_LEDGE: return zq_tail(fm, r, Zq_015AE2);
        case GM_MOVER_KIND_COLUMN_UNDO:
            if (zq_call(fm, r, COLUMN_UNDO_RETURN, Zq_015C7A) < 0) return -1;
            zq_rts(r);
            return 0;
        case GM_MOVER_KIND_WALL_AT_ONCE:
            if (zq_call(fm, r, WALL_AT_ONCE_RETURN, Zq_0163C6) < 0) return -1;
            zq_rts(r);
            return 0;
        case GM_MOVER_KIND_WALL_FACES:
            return two_steps(fm, r, FACES_RETURN, Zq_015FD4, CEILING_FLOOR_RETURN, Zq_016152, true);
        case GM_MOVER_KIND_SCREEN:
            return two_steps(fm, r, SCREEN_X_RETURN, h_0162A6, SCREEN_Y_RETURN, screen_clamp_y, true);
        case GM_MOVER_KIND_LAND_AND_SCREEN:
            return two_steps(fm, r, LANDING_RETURN, mover_landing_test, LAND_SCREEN_X_RETURN, h_0162A6,
                             false);
        default: return -1;
    }
}

} // namespace

int32_t Zq_0150E4(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = r->a[6];
    const uint32_t kind = get(fm, rec, ACT_MOVE_KIND);
    const uint32_t code =
        rd32(fm, GM_MOVER_KIND_TABLE +
                     static_cast<uint32_t>(4 * static_cast<int32_t>(static_cast<int16_t>(kind))));
    const uint32_t box = get(fm, rec, GM_MOVER_BOX_INDEX);
    r->a[4] = GM_MOVER_BOX_TABLE + GM_MOVER_BOX_SIZE * box;
    const int32_t x = static_cast<int32_t>(get(fm, rec, SPR_X));
    const int32_t y = static_cast<int32_t>(get(fm, rec, SPR_Y));
    const bool left = x < static_cast<int32_t>(get(fm, rec, ACT_TARGET_POS_X));
    const bool up = y < static_cast<int32_t>(get(fm, rec, ACT_TARGET_POS_Y));
    r->d[5] = (static_cast<uint32_t>(x) & 0xFFFF0000u) | (left ? 0xFFFFu : 0);
    r->d[6] = (static_cast<uint32_t>(y) & 0xFFFF0000u) | (up ? 0xFFFFu : 0);
    r->d[3] = kind;
    return run_kind(fm, r, code);
}
