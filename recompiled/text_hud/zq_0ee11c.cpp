// Service svc_line_ram_fill: a span of one line-RAM section filled with a value, downward when
// the picture is flipped.
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/zq.h"

int32_t Zq_0EE11C(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs f(fm, r->a[6]);
    // Saved as words and restored sign-extended to the whole register, as the game's MOVEM.W does.
    constexpr uint16_t kept = ZQ_DN(1, 3);
    zq_save_w(fm, r, kept);
    const bool flipped = rd16(fm, GM_SCREEN_FLIP) != 0;
    const uint32_t count = f.w(12);
    const uint32_t twice = static_cast<uint32_t>(static_cast<int16_t>((2 * f.w(14)) & 0xFFFF));
    const uint32_t k = f.w(18) & 7;
    const uint32_t word = f.w(16) | rd16(fm, GM_ROM_LINE_SECTION_BITS + 2 * k);
    uint32_t at = GM_LINE_FILL_BASE + GM_LINE_SECTION_STRIDE * k +
                  (flipped ? 0u - twice : twice - GM_LINE_FILL_UNFLIPPED_BACK);
    const uint32_t step = flipped ? 0xFFFFFFFEu : 2u;
    for (uint32_t i = 0; i < count; i++, at += step) wr16(fm, at, word);
    r->a[0] = at;
    zq_restore_w(fm, r, kept);
    zq_rts(r);
    return 0;
}
