// Boot step: work RAM 0x400000-0x418001 cleared, then the heap sentinel.
#include "recompiled/boot_startup/gm_boot.h"

namespace {
constexpr uint32_t FILL_RETURN = 0x0E918C;
constexpr uint32_t SENTINEL_RETURN = 0x0E9196;
} // namespace

int32_t Zq_0E9170(native_mem_t* fm, native_regs_t* r) {
    if (gb_fill(fm, r, FILL_RETURN, GM_WRAM_BASE, 0xC000) < 0) return -1;
    if (zq_call(fm, r, SENTINEL_RETURN, Zq_0E93E8) < 0) return -1;
    zq_rts(r);
    return 0;
}
