// Current scan: the stage-map cells around a plorb's column and row are read through an offset
// list, and each of the two current fields of the plorb's drift byte follows the current codes
// found there. The column comes in D0.w (exchanged with D1 first when N is set on entry).
#include "recompiled/plorbs_shots/gm_plorb.h"

namespace {

constexpr uint32_t MAP_EDGE = 8; // the map starts 8 pixels in
constexpr int32_t ROW_26 = 26;

// Only the two bits at shift change. v is not masked, so a value above 3 would spill into the
// neighbouring bits.
void set_field(native_mem_t* fm, uint32_t p, uint32_t shift, uint32_t v) {
    const uint32_t d = get(fm, p, OBJ_DRIFT_BITS);
    set(fm, p, OBJ_DRIFT_BITS, (d & ~(3u << shift)) | (v << shift));
}

} // namespace

// Needs A1 at the base cell and D7.w at the cell count less one. The result, also put in D0.w, is
// the list index of the cell that set a field of 2 or 3; it is -1 in every other case, even when a
// field of 0 or 1 changes.
int32_t plorb_scan(native_mem_t* fm, native_regs_t* r, uint32_t list, uint32_t shift, uint32_t code_a,
                   uint32_t code_b) {
    const uint32_t p = r->a[6];
    const uint32_t cells = (r->d[7] & 0xFFFF) + 1;
    r->a[0] = list;
    zq_set_low16(&r->d[3], r->d[7]);
    r->d[5] = 3;
    r->d[6] = 0;
    const uint32_t f = (get(fm, p, OBJ_DRIFT_BITS) >> shift) & 3;
    r->d[4] = f;
    int32_t result = -1;
    if (f >= 2) {
        for (uint32_t k = 0; k < cells; k++) {
            const uint32_t off = rd16(fm, r->a[0]);
            zq_set_low16(&r->d[4], off);
            r->a[0] += 2;
            const uint32_t c = rd8(fm, r->a[1] + static_cast<uint32_t>(static_cast<int16_t>(off)));
            if (c == code_a || c == code_b) {
                set_field(fm, p, shift, c == code_a ? 0 : 1);
                if (c == code_b) r->d[4] = 1;
                result = static_cast<int32_t>(k);
                break;
            }
        }
    } else {
        // Code_a stands for field value 0 and code_b for 1, so "against" is the code matching the
        // present value. Meeting it ends the walk with the field kept, even if "toward" was seen
        // before.
        const uint32_t toward = f == 1 ? code_a : code_b, against = f == 1 ? code_b : code_a;
        bool stopped = false;
        for (uint32_t k = 0; k < cells; k++) {
            const uint32_t off = rd16(fm, r->a[0]);
            zq_set_low16(&r->d[4], off);
            r->a[0] += 2;
            const uint32_t c = rd8(fm, r->a[1] + static_cast<uint32_t>(static_cast<int16_t>(off)));
            if (c == against) {
                stopped = true;
                break;
            }
            if (c == toward) r->d[5] = f == 1 ? 0 : 1;
            if (c == 0) zq_set_low8(&r->d[6], r->d[6] - 1);
        }
        if (!stopped) {
            // D6 dropped by one per empty cell, so adding the cell count leaves the number of
            // nonzero cells: six cells with four empty give 0xFC + 6 = 2 in the low byte. At zero
            // the field is kept; otherwise it takes the opposite value, or 3 if no "toward" code
            // was seen.
            zq_set_low8(&r->d[6], r->d[6] + r->d[7] + 1);
            if ((r->d[6] & 0xFF) != 0) set_field(fm, p, shift, r->d[5]);
        }
    }
    zq_set_low16(&r->d[0], static_cast<uint32_t>(result));
    return result;
}

int32_t Zq_0433CC_scan(native_mem_t* fm, native_regs_t* r) {
    if (zq_n(r)) {
        const uint32_t t = r->d[0];
        r->d[0] = r->d[1];
        r->d[1] = t;
    }
    const uint32_t p = r->a[6];
    const uint32_t column = static_cast<uint32_t>(static_cast<int16_t>(r->d[0]));
    // Y 50 gives (50 - 8) >> 3 = 5; the signed shift keeps a Y below 8 negative, for the first
    // case below.
    const int32_t row = static_cast<int16_t>(get(fm, p, SPR_Y_INT) - MAP_EDGE) >> 3;
    zq_set_low16(&r->d[1], static_cast<uint32_t>(row));
    // D7 of 1, 3 or 5 reads the first 2, 4 or 6 entries of the same list, fewer towards the top
    // and bottom rows.
    if (row <= 0) {
        r->a[1] = PLORB_MAP_ABOVE + column, r->d[7] = 1;
    } else if (row == 1) {
        r->a[1] = PLORB_MAP_ABOVE + column, r->d[7] = 3;
    } else if (row < ROW_26) {
        zq_set_low16(&r->d[2], column + GM_STAGE_MAP_ROW_BYTES * static_cast<uint32_t>(row));
        r->a[1] = GM_STAGE_MAP_ORIGIN + static_cast<uint32_t>(static_cast<int16_t>(r->d[2]));
        r->d[7] = 5;
    } else if (row == ROW_26) {
        r->a[1] = PLORB_MAP_ROW26 + column, r->d[7] = 3;
    } else {
        r->a[1] = PLORB_MAP_BELOW + column, r->d[7] = 1;
    }
    // The scan reloads A0 and leaves A1 and D7 alone, so both passes read the same cells.
    plorb_scan(fm, r, PLORB_ROM_SCAN_BLOCK, 0, 2, 1);
    plorb_scan(fm, r, PLORB_ROM_SCAN_BLOCK, 2, 3, 4);
    zq_rts(r);
    return 0;
}
