// Video set-up for a scene: the two line-RAM sections, the eight line-RAM blocks, the line-RAM
// program, pivot and playfield clears, scroll positions, and last the palette copy, whose result
// is the routine's.
#include "recompiled/boot_startup/gm_startup.h"

namespace {
constexpr uint32_t SETUP_RETURN = 0x0012FA;
} // namespace

int32_t Zq_0012F4(native_mem_t* fm, native_regs_t* r) {
    return gs_video_setup(fm, r, SETUP_RETURN, false, Zq_00CE12);
}
