// Re-initialisation of every video memory and register in one go, in the boot steps' order.
// Port writes come early (the pivot clear's last word lands behind pivot RAM, then the scroll
// registers), so the one later step that can bail, the walk of the line-RAM program list, is
// judged before anything is written.
#include "recompiled/boot_startup/gm_boot.h"

namespace {
constexpr uint32_t PIVOT_FILL_RETURN = 0x0E9262;

// The list the line-RAM program walks has its end marker within the walk's bound. The list is in
// the game ROM, which nothing before the walk can change.
bool line_program_ends(native_mem_t* fm, uint32_t list) {
    for (int n = 0; n < GB_LINE_PROGRAM_LIMIT; n++)
        if (rd16(fm, list + 6 * n) & GB_LINE_PROGRAM_END_BIT) return true;
    return false;
}
} // namespace

int32_t Zq_0E9224(native_mem_t* fm, native_regs_t* r) {
    if (!line_program_ends(fm, GB_LINE_PROGRAM)) return -1;
    const uint32_t pc = r->pc;
    if (gb_clear_video(fm, r) < 0) return -1;
    gb_palette(fm, r);
    if (gb_char_copy(fm, r, GB_CHAR_COPY_RETURN) < 0) return -1;
    gb_scroll_setup(fm);
    if (gb_line_blocks(fm, r, true) < 0) return -1;
    if (gb_line_program(fm, r, GB_LINE_PROGRAM, GB_LINE_PROGRAM_RETURN) < 0) return -1;
    if (gb_sprite_banks(fm, r) < 0) return -1;
    if (gb_fill(fm, r, PIVOT_FILL_RETURN, GM_PIVOT_RAM, 0x1800) < 0) return -1;
    r->pc = pc; // whatever the services left there
    zq_rts(r);
    return 0;
}
