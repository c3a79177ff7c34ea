// Text-layer fill: every cell of text RAM gets tile 0 with the pushed attribute.
#include "recompiled/rounds_screens/gm_playfield_fill.h"

int32_t Zq_01C78C(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    constexpr uint16_t kept = ZQ_D0 | ZQ_D1 | ZQ_A0;
    zq_save(fm, r, kept);
    const uint32_t word = (a.w(4) << PF_TEXT_ATTRIBUTE_SHIFT) & 0xFFFF;
    for (uint32_t i = 0; i < PF_TEXT_BYTES; i += 2) wr16(fm, GM_TEXT_RAM + i, word);
    zq_restore(fm, r, kept);
    zq_rts(r);
    return 0;
}
