// Colour blend of the title cross-fade: 32 colour pairs mixed by a level into a buffer, and the
// fade buffer queued for palette RAM.
#include "recompiled/panels_displays/gm_palette_blocks.h"

namespace {
constexpr uint32_t SCALE_RETURN = 0x0A4FBE;
constexpr uint32_t COPY_RETURN = 0x0A4FE8;
constexpr uint32_t SCALE_PARAMS = 10;
constexpr uint32_t COPY_PARAMS = 16;
constexpr uint32_t SVC_DEFERRED_COPY = 0x1F;
constexpr uint32_t FACTOR = 4;
constexpr uint16_t MASKED = 0x2700;
} // namespace

// In: A0 and A1 point at the two colour tables, A3 at the output and the low word of D2 holds the
// level. The caller picks sr_word, the status word handed to both service calls. A -1 from either
// call leaves the routine at once.
int32_t palblock_blend(native_mem_t* fm, native_regs_t* r, uint16_t sr_word) {
    const uint32_t level = r->d[2] & 0xFFFF;
    for (uint32_t k = 0; k < PALBLOCK_COLOURS; k++) {
        // D1 follows the loop counter downwards, from PALBLOCK_COLOURS - 1 to 0.
        zq_set_low16(&r->d[1], PALBLOCK_COLOURS - 1 - k);
        zq_push16(fm, r, level);
        zq_push32(fm, r, rd32(fm, r->a[0] + 4 * k));
        zq_push32(fm, r, rd32(fm, r->a[1] + 4 * k));
        if (sLineA(fm, r, SCALE_RETURN, sr_word, Zq_0EDE0E) < 0) return -1;
        wr32(fm, r->a[3] + 4 * k, r->d[0]);
        r->a[7] += SCALE_PARAMS;
    }
    // A counted 68000 loop leaves 0xFFFF in its counter when it runs out.
    zq_set_low16(&r->d[1], 0xFFFF);
    // The source is the fixed buffer, not A3, so A3 must point there on entry for the new blend to
    // be what is queued.
    zq_push32(fm, r, GM_PALBLOCK_FADE_BUFFER);
    zq_push32(fm, r, GM_PALETTE_SCENE_COLOURS);
    zq_push16(fm, r, PALBLOCK_COLOURS);
    for (int i = 0; i < 3; i++) zq_push16(fm, r, FACTOR);
    if (aline_call(fm, r, COPY_RETURN, sr_word, SVC_DEFERRED_COPY, ALINE_D0_WHOLE, Zq_0ED85C) < 0) return -1;
    r->a[7] += COPY_PARAMS;
    r->a[0] += PALBLOCK_BYTES;
    r->a[1] += PALBLOCK_BYTES;
    r->a[3] += PALBLOCK_BYTES;
    return 0;
}

int32_t Zq_0A4FB0(native_mem_t* fm, native_regs_t* r) {
    if (palblock_blend(fm, r, MASKED) < 0) return -1;
    zq_rts(r);
    return 0;
}
