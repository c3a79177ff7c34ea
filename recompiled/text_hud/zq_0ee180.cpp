// Service svc_line_ram_address: the line-RAM address of a section and position, mirrored when
// the picture is flipped.
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/zq.h"

int32_t Zq_0EE180(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs f(fm, r->a[6]);
    // D1's low word is saved below the stack around the work (MOVE.W, so nothing comes back
    // sign-extended).
    zq_push16(fm, r, r->d[1]);
    r->a[7] += 2;
    const bool flipped = rd16(fm, GM_SCREEN_FLIP) != 0;
    const uint32_t p = f.w(12) & 0xFF, s = f.w(14);
    const uint32_t base = rd16(fm, flipped ? GM_ROM_LINE_BASE_FLIPPED : GM_ROM_LINE_BASE_UNFLIPPED);
    const uint32_t offset =
        ((((s >> 8) & 7) << 12 | (s & 3) << 9) + (flipped ? 0u - 2 * p : 2 * p) + base) & 0xFFFF;
    const uint32_t address = GM_LINE_ADDRESS_AREA + offset;
    wr32(fm, r->a[6] + ALINE_SAVED_D0, address);
    r->d[0] = address;
    zq_rts(r);
    return 0;
}
