// Start-up step: coin lock, text row 13 cleared, a message printed. Its code goes on after
// pushing a word on a stack the hook cannot hand back, so the routine is left to the interpreter;
// its work is Zq_0004F6_body.
#include "recompiled/boot_startup/gm_startup.h"

namespace {

constexpr uint32_t COIN_LOCK_RETURN = 0x000502;
constexpr uint32_t LOCKOUT_RETURN = 0x000508;
constexpr uint32_t CURSOR_CALL_RETURN = 0x00050E;
constexpr uint32_t CURSOR_SERVICE_RETURN = 0x00062A;
constexpr uint32_t PRINT_CALL_RETURN = 0x000638;
constexpr uint32_t PRINT_SERVICE_RETURN = 0x000634;

} // namespace

int32_t Zq_0004F6_body(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GS_START_STAGE, 2);
    if (zq_call(fm, r, COIN_LOCK_RETURN, Zq_0ED6A4) < 0) return -1;
    if (zq_call(fm, r, LOCKOUT_RETURN, Zq_0ED670) < 0) return -1;
    r->d[7] = 5;
    // Text row 13 with the cursor at its start.
    zq_push32(fm, r, CURSOR_CALL_RETURN);
    zq_push16(fm, r, 13);
    if (sLineA(fm, r, CURSOR_SERVICE_RETURN, 0x2700, Zq_0EE83C) < 0) return -1;
    for (uint32_t i = 0; i < GS_TEXT_CELL_ROW; i += 4) wr32(fm, GM_TEXT_RAM + 13 * GS_TEXT_CELL_ROW + i, 0);
    zq_push16(fm, r, r->d[7]);
    // The print, with the words on the stack.
    zq_push32(fm, r, PRINT_CALL_RETURN);
    const uint32_t frame = line_a_frame(fm, r, PRINT_SERVICE_RETURN);
    if (Zq_0EE478(fm, r) < 0) return -1;
    aline_leave(fm, r, 0);
    r->a[7] = frame + 22;
    wr16(fm, r->a[7], 24);
    return 0;
}

int32_t Zq_0004F6(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
