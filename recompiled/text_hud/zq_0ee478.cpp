// Service svc_print: the formatter's output as text words at the text cursor, which moves on.
#include "recompiled/text_hud/gm_text.h"
#include "recompiled/zq.h"

namespace {
constexpr uint32_t FORMATTER_RETURN = 0x0EE4A0;
constexpr uint16_t SAVED = ZQ_DN(0, 2) | ZQ_D6 | ZQ_D7 | ZQ_AN(0, 4);
} // namespace

int32_t Zq_0EE478(native_mem_t* fm, native_regs_t* r) {
    const uint32_t service_a6 = r->a[6];
    // LINK A6,#-56, and the registers in the lowest 40 bytes of the frame.
    zq_push32(fm, r, r->a[6]);
    r->a[6] = r->a[7];
    r->a[7] -= PRINT_FRAME_BYTES;
    const uint32_t low = r->a[7];
    {
        const uint32_t a7 = r->a[7];
        r->a[7] += 40;
        zq_save(fm, r, SAVED);
        r->a[7] = a7;
    }
    r->a[0] = rd32(fm, service_a6 + ALINE_PARAM);
    r->a[1] = service_a6 + ALINE_PARAM + 4;
    r->a[2] = rd32(fm, GM_TEXT_CURSOR);
    wr8(fm, r->a[6] + FMT_MODE, FMT_MODE_TEXT);
    if (zq_call(fm, r, FORMATTER_RETURN, Zq_0EE4A4) < 0) return -1;
    wr32(fm, GM_TEXT_CURSOR, r->a[2]);
    r->a[7] = low;
    zq_restore(fm, r, SAVED);
    r->a[7] = r->a[6];
    r->a[6] = zq_pop32(fm, r);
    zq_rts(r);
    return 0;
}
