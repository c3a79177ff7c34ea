// Full video set-up before a scene: line-RAM sections and blocks, the video and layer set-ups,
// the pivot and playfield clears, the scroll positions, and last the palette copy. It ends in the
// palette copy's ending, with a word pushed on a stack the hook cannot hand back, so the routine is
// left to the interpreter; its work is Zq_0A4004_body.
#include "recompiled/boot_startup/gm_startup.h"

namespace {
constexpr uint32_t SETUP_RETURN = 0x0A400A;
} // namespace

int32_t Zq_0A4004_body(native_mem_t* fm, native_regs_t* r) {
    return gs_video_setup(fm, r, SETUP_RETURN, true, Zq_00CE12_body);
}

int32_t Zq_0A4004(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
