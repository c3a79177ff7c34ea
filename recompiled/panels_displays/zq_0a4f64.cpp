// One step of the title cross-fade: the blend at the current level, or the fade ended once the
// level has passed full.
#include "recompiled/panels_displays/gm_palette_blocks.h"

namespace {
constexpr uint32_t BLEND_RETURN = 0x0A4F96;
constexpr uint32_t FROM_COLOURS = 0x0A5998; // ROM: the colours at level 0
constexpr uint32_t TO_COLOURS = 0x0A5918;   // ROM: the colours at full level
constexpr int32_t FULL = 256;
constexpr uint8_t FADE_DONE = 0x02;
constexpr uint16_t SUPERVISOR = 0x2000;
constexpr uint16_t ALL = ZQ_DN(0, 7) | ZQ_AN(0, 6);
} // namespace

int32_t Zq_0A4F64(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, ALL);
    if (rd8(fm, GM_FADE_ACTIVE) != 0) {
        const uint32_t level = rd16(fm, GM_FADE_LEVEL);
        if (int16_t(level) > FULL) {
            wr8(fm, GM_FADE_ACTIVE, 0);
            wr8(fm, GM_TITLE_FLAGS, rd8(fm, GM_TITLE_FLAGS) | FADE_DONE);
        } else {
            r->a[0] = TO_COLOURS;
            r->a[1] = FROM_COLOURS;
            r->a[3] = GM_PALBLOCK_FADE_BUFFER;
            zq_set_low16(&r->d[2], level);
            // The blend's own copy here stacks the caller's SR, in supervisor state, in its frames.
            zq_push32(fm, r, BLEND_RETURN);
            if (palblock_blend(fm, r, static_cast<uint16_t>(r->sr | SUPERVISOR)) < 0) return -1;
            r->a[7] += 4;
            wr16(fm, GM_FADE_LEVEL, level + 1);
        }
    }
    zq_restore(fm, r, ALL);
    zq_rts(r);
    return 0;
}
