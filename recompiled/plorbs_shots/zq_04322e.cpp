// Drift step of a floating plorb: the current fields follow the map cells it entered, every fourth
// frame it looks for a floating neighbour to keep away from, then it moves by the separation, by
// the push of a walking player and by the current, each within the playfield's limits.
#include "recompiled/plorbs_shots/gm_plorb.h"

#include <utility>

namespace {

constexpr uint32_t MAP_EDGE = 8;
constexpr int32_t ROW_LAST = 26;
// The window is 32 pixels wide on both axes, so dy * 32 + dx is a different index for each pair,
// from -528 to 495.
constexpr int32_t NEAR_MIN = -16, NEAR_MAX = 15; // the separation window, in pixels
constexpr uint32_t SEPARATION_ROW = 32;
constexpr uint32_t CROWDED = 4; // contacts in a row from which the separation speeds up
constexpr uint32_t PUSH_LIMIT_SHIFT = 9;
constexpr uint8_t PUSH_NONE = 3;
constexpr uint32_t CURRENT_RETURN = 0x043236;
constexpr uint32_t SEPARATION_RETURN = 0x04323A;
constexpr uint32_t MOVE_RETURN = 0x04323E;

bool in(int32_t v, int32_t lo, int32_t hi) {
    return v >= lo && v <= hi;
}

// The current fields, when the plorb entered another map column or row.
void current(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6];
    const uint32_t drift = get(fm, p, OBJ_DRIFT_BITS);
    // A low nibble of 15 is replaced before the scans, so they start from the reset current.
    if ((drift & 0xF) == 0xF) {
        set(fm, p, OBJ_DRIFT_BITS, (drift & 0xF0) | PLORB_CURRENT_RESET);
        r->d[0] = PLORB_CURRENT_RESET;
    } else {
        r->d[0] = drift & 0xF;
    }
    // Cells are 8 pixels wide: going from X 79 to 80 changes the column from 9 to 10. The driver
    // stores the position from before the last run as the previous one, so this sees the last
    // frame's movement.
    const int32_t col = get_signed(fm, p, SPR_X_INT) >> 3, col2 = get(fm, p, OBJ_POS2_X_INT) >> 3;
    zq_set_low16(&r->d[0], static_cast<uint32_t>(col));
    zq_set_low16(&r->d[1], static_cast<uint32_t>(col2));
    if (col != col2) {
        // N tells the scan the direction, set when the plorb moved to a higher column. The row
        // test below is not reached on such a frame.
        zq_cc_put(r, CC_N, col2 < col ? CC_N : 0);
        (void)zq_tail(fm, r, Zq_0433CC_scan); // it pops the step's return address
        return;
    }
    int32_t row = get_signed(fm, p, SPR_Y_INT) >> 3, row2 = get(fm, p, OBJ_POS2_Y_INT) >> 3;
    if (row == row2) {
        zq_rts(r);
        return;
    }
    // The smaller row always comes first, so moving up or down across the same edge scans the same
    // cells.
    if (row2 < row) std::swap(row, row2);
    zq_set_low16(&r->d[0], static_cast<uint32_t>(row));
    zq_set_low16(&r->d[1], static_cast<uint32_t>(row2));
    // The scan starts one cell to the left: X 100 lies in column 12, but (100 - 8) >> 3 gives 11.
    const uint32_t c = static_cast<uint32_t>(static_cast<int16_t>(get(fm, p, SPR_X_INT) - MAP_EDGE) >> 3);
    zq_set_low16(&r->d[2], c);
    // Rows 0 and 1 or less read the strip above the map, rows 2 to 26 the stage map itself, and
    // later rows the strip below.
    if (row < 2) {
        r->a[1] = PLORB_MAP_ABOVE + static_cast<uint32_t>(static_cast<int16_t>(c)), r->d[7] = 2;
    } else if (row <= ROW_LAST) {
        r->d[3] = GM_STAGE_MAP_ROW_BYTES * static_cast<uint32_t>(row);
        zq_set_low16(&r->d[2], c + r->d[3]);
        r->a[1] = GM_STAGE_MAP_ORIGIN + static_cast<uint32_t>(static_cast<int16_t>(r->d[2]));
        r->d[7] = 5;
    } else {
        r->a[1] = PLORB_MAP_BELOW + static_cast<uint32_t>(static_cast<int16_t>(c)), r->d[7] = 2;
    }
    // Read ahead of the first scan, so that the choice of the second list rests on the old
    // current.
    const uint32_t before = get(fm, p, OBJ_DRIFT_BITS);
    const int32_t first = plorb_scan(fm, r, PLORB_ROM_SCAN_ROW, 0, 2, 1);
    const uint32_t list = ((before & 2) && first != 0) ? PLORB_ROM_SCAN_BLOCK : PLORB_ROM_SCAN_ROW;
    plorb_scan(fm, r, list, 2, 3, 4);
    zq_rts(r);
}

// Every fourth plorb phase: the first floating neighbour within the window sets the separation
// direction; none resets it and the contact count.
void separation(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6];
    // The driver starts the phase at the frame count and adds one per pool slot, so a slot is due
    // every fourth frame. On frame 5, slot 3 has phase 8 and is checked, slot 4 is not.
    if (rd8(fm, PLORB_PHASE) & 3) {
        zq_rts(r);
        return;
    }
    r->a[1] = PLORB_ROM_SEPARATION;
    const int32_t x = get_signed(fm, p, SPR_X_INT), y = get_signed(fm, p, SPR_Y_INT);
    zq_set_low16(&r->d[2], GM_PLORB_COUNT - 1);
    for (uint32_t k = 0; k < GM_PLORB_COUNT; k++) {
        const uint32_t o = gm_object(GM_PLORB_FIRST + k);
        r->a[0] = o;
        // Without the test for itself the plorb would match at distance 0, 0.
        if (o != p && (get(fm, o, SPR_FLAGS) & SPR_FLAG_LIVE) &&
            (get(fm, o, SPR_MISC) & PLORB_MISC_FLOATING)) {
            wr16(fm, PLORB_PAIR_COUNT, rd16(fm, PLORB_PAIR_COUNT) + 1);
            const int32_t dx = static_cast<int16_t>(x - get_signed(fm, o, SPR_X_INT));
            const int32_t dy = static_cast<int16_t>(y - get_signed(fm, o, SPR_Y_INT));
            zq_set_low16(&r->d[0], static_cast<uint32_t>(dx));
            zq_set_low16(&r->d[1], static_cast<uint32_t>(dy));
            if (in(dx, NEAR_MIN, NEAR_MAX) && in(dy, NEAR_MIN, NEAR_MAX)) {
                // The table address is that of the centre entry, so negative indexes are valid: dx
                // -3 and dy 2 give 61, dx 3 and dy -2 give -61.
                const int32_t index = dy * static_cast<int32_t>(SEPARATION_ROW) + dx;
                zq_set_low16(&r->d[0], static_cast<uint32_t>(index));
                const uint32_t e = rd8(fm, PLORB_ROM_SEPARATION + static_cast<uint32_t>(index));
                set(fm, p, OBJ_CONTACT_COUNT, get(fm, p, OBJ_CONTACT_COUNT) + 1);
                zq_set_low8(&r->d[7], e);
                set(fm, p, OBJ_DRIFT_BITS, (get(fm, p, OBJ_DRIFT_BITS) & 0x0F) | ((e & 0xF) << 4));
                zq_rts(r);
                return;
            }
        }
        (void)zq_dbf(&r->d[2]);
    }
    r->a[0] = gm_object(GM_PLORB_FIRST + GM_PLORB_COUNT);
    set(fm, p, OBJ_CONTACT_COUNT, 0);
    zq_set_low8(&r->d[7], PLORB_NO_NEIGHBOUR);
    set(fm, p, OBJ_DRIFT_BITS, (get(fm, p, OBJ_DRIFT_BITS) & 0x0F) | (PLORB_NO_NEIGHBOUR << 4));
    zq_rts(r);
}

// One less shift doubles the step: entry 256 at speed 512 gives 512 with shift 8 and 1024 with
// shift 7.
int32_t vector_step(native_mem_t* fm, uint32_t table, uint32_t k, uint32_t shift) {
    const int32_t speed = rd16s(fm, PLORB_DRIFT_SPEED);
    return (rd16s(fm, table + k) * speed) >> shift;
}

// Runs every frame with the last direction found, not just on frames when the neighbour check is
// due.
void separation_move(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6];
    const uint32_t dir = get(fm, p, OBJ_DRIFT_BITS) >> 4, k = 4 * dir;
    const uint32_t n = get(fm, p, OBJ_CONTACT_COUNT) >= CROWDED ? 7 : 8;
    const int32_t ax = vector_step(fm, PLORB_ROM_DRIFT_X, k, n);
    const int32_t ay = vector_step(fm, PLORB_ROM_DRIFT_Y, k, n);
    // The step is one and a half times the vector: 512 becomes 512 + 256 = 768.
    const int32_t nx =
        static_cast<int32_t>(get(fm, p, SPR_X) + static_cast<uint32_t>(ax) + static_cast<uint32_t>(ax >> 1));
    const int32_t ny =
        static_cast<int32_t>(get(fm, p, SPR_Y) + static_cast<uint32_t>(ay) + static_cast<uint32_t>(ay >> 1));
    // Both axes must fit, otherwise neither moves.
    if (in(nx, PLORB_X_MIN, PLORB_X_MAX) && in(ny, PLORB_Y_MIN, PLORB_Y_MAX)) {
        set(fm, p, SPR_X, static_cast<uint32_t>(nx));
        set(fm, p, SPR_Y, static_cast<uint32_t>(ny));
    }
    zq_set_low16(&r->d[0], n);
    r->d[1] = dir;
    r->d[2] = static_cast<uint32_t>(ay >> 1);
    r->d[6] = static_cast<uint32_t>(nx);
    r->d[7] = static_cast<uint32_t>(ny);
    zq_rts(r);
}

void current_move(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->a[6];
    const uint32_t push = get(fm, p, OBJ_PUSH);
    uint32_t e = 0;
    // Bits 6-7 give the direction (0 towards lower X, 3 no push, others towards higher X) and bits
    // 4-5 the pusher. So 0x50 is pusher 1 pushing towards higher X.
    if ((push >> 6) != PUSH_NONE) {
        const uint32_t who = (push >> 4) & 3;
        r->d[3] = who;
        r->a[0] = rd32(fm, PLORB_ROM_PUSHERS + 4 * who);
        // Only the size of the pusher's last movement counts; the sign comes from the push byte. A
        // pusher standing still adds nothing.
        const int32_t d = static_cast<int32_t>(get(fm, r->a[0], SPR_X) - get(fm, r->a[0], OBJ_POS2_X));
        uint32_t m = d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d);
        const uint32_t limit = rd32(fm, GM_PLORB_PUSH_LIMIT) << PUSH_LIMIT_SHIFT;
        if (static_cast<int32_t>(m) > static_cast<int32_t>(limit)) m = limit;
        e = (push >> 6) != 0 ? m : 0u - m;
    }
    r->d[5] = e;
    const uint32_t nibble = get(fm, p, OBJ_DRIFT_BITS) & 0xF, k = 4 * nibble;
    r->d[0] = nibble;
    const int32_t nx = static_cast<int32_t>(get(fm, p, SPR_X) + e +
                                            static_cast<uint32_t>(vector_step(fm, PLORB_ROM_DRIFT_X, k, 8)));
    // Push and current are refused together when X would leave the limits; the vertical step below
    // is applied regardless.
    if (in(nx, PLORB_X_MIN, PLORB_X_MAX)) set(fm, p, SPR_X, static_cast<uint32_t>(nx));
    const int32_t dy = vector_step(fm, PLORB_ROM_DRIFT_Y, k, 8);
    r->d[2] = static_cast<uint32_t>(dy);
    set(fm, p, SPR_Y, get(fm, p, SPR_Y) + static_cast<uint32_t>(dy));
}

} // namespace

// D7 is kept on the stack because the steps overwrite it, and each step pops its own return
// address, so D7 is on top again at the end. The cell test comes before the moves, and the
// separation check before the move that uses its direction.
int32_t Zq_04322E(native_mem_t* fm, native_regs_t* r) {
    zq_push32(fm, r, r->d[7]);
    zq_push32(fm, r, CURRENT_RETURN);
    current(fm, r);
    zq_push32(fm, r, SEPARATION_RETURN);
    separation(fm, r);
    zq_push32(fm, r, MOVE_RETURN);
    separation_move(fm, r);
    current_move(fm, r);
    r->d[7] = zq_pop32(fm, r);
    zq_rts(r);
    return 0;
}
