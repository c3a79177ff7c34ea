// HUD numbers: each case draws its values as digit cells of the HUD (scores, pairs of counters,
// the name-entry countdown, the round counter).
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/zq.h"

#include <initializer_list>

namespace {

// The draw request of the 68000 code: the cell list, the digit set, the count, the value, an
// attribute word of 0 and the return address, with D1 = the value; the draw pops its return
// address and the rest is dropped afterwards.
int32_t digits(native_mem_t* fm, native_regs_t* r, uint32_t cells, uint32_t set, uint32_t count,
               uint32_t value, uint32_t return_pc) {
    zq_push32(fm, r, cells);
    zq_push32(fm, r, set);
    zq_push16(fm, r, count);
    zq_push32(fm, r, value);
    zq_push16(fm, r, 0);
    r->d[1] = value;
    if (zq_call(fm, r, return_pc, Zq_0062D4_draw) < 0) return -1;
    r->a[7] += 16;
    return 0;
}

constexpr uint32_t PANEL_RIGHT_SIGNS = 0x405294;
constexpr uint32_t PANEL_RIGHT_SIGNS_2 = 0x40529E;
constexpr uint32_t PANEL_RIGHT_CELLS = 0x40528C;
constexpr uint32_t PANEL_LEFT_SIGNS = 0x4052A8;
constexpr uint32_t PANEL_LEFT_SIGNS_2 = 0x4052B2;
constexpr uint32_t PANEL_LEFT_CELLS = 0x4052A0;
constexpr uint32_t COUNTDOWN_CELLS = 0x4052E8;
constexpr uint32_t ROUND_CELLS = 0x4052FE;
constexpr uint32_t CASE_10_CELLS = 0x405A38;

} // namespace

int32_t Zq_00606A(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t which = a.w(4);
    if (which > GM_HUD_CASE_LAST) return -1;
    constexpr uint16_t kept = ZQ_D0 | ZQ_D1 | ZQ_A0;
    zq_save(fm, r, kept);
    zq_set_low16(&r->d[0], which);
    int32_t rc = 0;
    switch (which) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
            rc = digits(fm, r, rd32(fm, GM_ROM_HUD_SCORE_LISTS + 4 * which), GM_DIGITS_HUD, 10, a.l(6),
                        0x0060C0);
            break;
        case 5:
        case 6: {
            const uint32_t cells = rd32(fm, GM_ROM_HUD_PAIR_LISTS + 4 * which);
            const uint32_t word = a.w(6);
            // The +8 word of four cells, the two before the list and its first two.
            for (uint32_t at : {cells - 12, cells - 2, cells + 8, cells + 18}) wr16(fm, at, word);
            rc = digits(fm, r, cells, GM_DIGITS_SMALL, 2, a.w(8), 0x006116);
            break;
        }
        case 7:
            wr16(fm, PANEL_RIGHT_SIGNS, a.w(10));
            wr16(fm, PANEL_RIGHT_SIGNS_2, a.w(10));
            rc = digits(fm, r, PANEL_RIGHT_CELLS, GM_DIGITS_PANEL, 2, a.w(12), 0x006154);
            if (rc < 0) break;
            wr16(fm, PANEL_LEFT_SIGNS, a.w(6));
            wr16(fm, PANEL_LEFT_SIGNS_2, a.w(6));
            rc = digits(fm, r, PANEL_LEFT_CELLS, GM_DIGITS_PANEL, 2, a.w(8), 0x006184);
            break;
        case 8: rc = digits(fm, r, COUNTDOWN_CELLS, GM_DIGITS_HUD, 2, a.w(6), 0x0061AE); break;
        case 9: rc = digits(fm, r, ROUND_CELLS, GM_DIGITS_ROUND, 2, a.w(6), 0x0061D8); break;
        default: rc = digits(fm, r, CASE_10_CELLS, GM_DIGITS_PANEL, 2, a.w(6), 0x006202); break;
    }
    if (rc < 0) return -1;
    zq_restore(fm, r, kept);
    zq_rts(r);
    return 0;
}
