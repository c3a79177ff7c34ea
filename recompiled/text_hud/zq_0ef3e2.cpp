// The status line: its format string and values printed at row 27, column 0.
#include "recompiled/text_hud/gm_text.h"
#include "recompiled/zq.h"

namespace {
// Return PCs of the two A-line instructions; D0 takes the number of the opcode before each.
constexpr uint32_t CURSOR_CALL_RETURN = 0x0EF3F0;
constexpr uint32_t PRINT_CALL_RETURN = 0x0EF41A;
} // namespace

int32_t Zq_0EF3E2(native_mem_t* fm, native_regs_t* r) {
    zq_push16(fm, r, 0);             // column
    zq_push16(fm, r, GM_STATUS_ROW); // row
    if (sLineA(fm, r, CURSOR_CALL_RETURN, r->sr, Zq_0EE83C) < 0) return -1;
    r->a[7] += 4;
    const uint32_t line = GM_STATUS_LINE;
    zq_push32(fm, r, get(fm, line, STATUS_BYTE));
    zq_push16(fm, r, get(fm, line, STATUS_WORD_B));
    zq_push16(fm, r, get(fm, line, STATUS_WORD_A));
    zq_push32(fm, r, get(fm, line, STATUS_FORMAT));
    if (sLineA(fm, r, PRINT_CALL_RETURN, r->sr, Zq_0EE478) < 0) return -1;
    r->a[7] += 12;
    zq_rts(r);
    return 0;
}
