// Interrupt entry: raises the mask, saves the registers and calls the replaceable vblank hook, then
// returns from the exception. The only hook with a native form is the random-number hook.
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

namespace {

constexpr uint32_t HOOK_RETURN = 0x0E99FC;
constexpr uint32_t RANDOM_HOOK = 0x0E9AEC;
constexpr uint16_t FORMAT_0_LIMIT = 0x0FFF;

} // namespace

int32_t Zq_0E99E8(native_mem_t* fm, native_regs_t* r) {
    r->sr |= SR_MASK_7;
    static constexpr int saved[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14}; // D0-D7, A0-A4, A6
    zq_movem_push(fm, r, saved);
    const uint32_t hook = rd32(fm, GM_VBLANK_HOOK);
    if (hook != 0) {
        if (hook != RANDOM_HOOK) return -1;
        zq_push32(fm, r, HOOK_RETURN);
        if (Zq_0E9AEC(fm, r) < 0) return -1;
    }
    zq_movem_pop(fm, r, saved);
    // RTE of a format-0 frame; any other format is left to the interpreter.
    if (rd16(fm, r->a[7] + 6) > FORMAT_0_LIMIT) return -1;
    r->sr = static_cast<uint16_t>(rd16(fm, r->a[7]));
    r->pc = rd32(fm, r->a[7] + 2) & 0xFFFFFFu;
    r->a[7] += 8;
    return 0;
}
