// The name entry's short countdown. The game's code goes on with a word pushed on a stack the hook
// cannot hand back, so the routine is left to the interpreter; its work is Zq_0B5C82_body.
#include "recompiled/hiscores/gm_name_entry.h"

namespace {
constexpr uint32_t SHORT_COUNTDOWN = 240; // no seconds, 240 frames
constexpr uint32_t PUSHED_WORD = 60;
} // namespace

int32_t Zq_0B5C82_body(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GM_NAME_ENTRY_SHORT_FLAG, 0);
    wr16(fm, GM_NAME_ENTRY_COUNTDOWN, SHORT_COUNTDOWN);
    zq_push16(fm, r, PUSHED_WORD);
    return 0;
}

int32_t Zq_0B5C82(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
