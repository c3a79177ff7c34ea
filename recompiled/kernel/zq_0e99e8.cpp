// Interrupt entry: raises the mask, saves the registers and calls the replaceable vblank hook, then
// returns from the exception. The only hook with a native form is the random-number hook.
#include "recompiled/game_map.h"
#include "recompiled/zq_call.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

namespace {

constexpr uint32_t HOOK_RETURN = 0x0E99FC;
constexpr uint32_t RANDOM_HOOK = 0x0E9AEC;
constexpr uint16_t FORMAT_0_LIMIT = 0x0FFF;
constexpr zq_target_t hooks[] = {zq_target(RANDOM_HOOK, Zq_0E9AEC)};

} // namespace

int32_t Zq_0E99E8(native_mem_t* fm, native_regs_t* r) {
    r->sr |= SR_MASK_7;
    constexpr uint16_t saved = ZQ_DN(0, 7) | ZQ_AN(0, 4) | ZQ_A6;
    zq_save(fm, r, saved);
    const uint32_t hook = rd32(fm, GM_VBLANK_HOOK);
    if (hook != 0 && zq_call_indirect(fm, r, HOOK_RETURN, hook, hooks) < 0) return -1;
    zq_restore(fm, r, saved);
    // RTE of a format-0 frame; any other format is left to the interpreter.
    if (rd16(fm, r->a[7] + 6) > FORMAT_0_LIMIT) return -1;
    r->sr = static_cast<uint16_t>(rd16(fm, r->a[7]));
    r->pc = rd32(fm, r->a[7] + 2) & 0xFFFFFFu;
    r->a[7] += 8;
    return 0;
}
