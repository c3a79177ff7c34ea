// One line-RAM wave of 224 lines on section 0x602, its amplitude rising from -32 pixels; the first
// call after a scene start takes the section's address from the line-RAM address service.
#include "recompiled/panels_displays/gm_line_waves.h"

namespace {
constexpr uint32_t SERVICE_RETURN = 0x04B744;
constexpr uint32_t LINES = 224;
constexpr uint32_t AMP_STEP = 0xC000;
constexpr uint32_t START_AMPLITUDE = 0xFFE00000; // -32.0
constexpr uint16_t SR_SUPERVISOR = 0x2000;
} // namespace

int32_t Zq_04B6F8(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = wave_record(0);
    if (rd16(fm, GM_RASTER_PHASE) == 0) {
        wave_init(fm, rec, 256, 0xFEE0, START_AMPLITUDE, AMP_STEP);
        const uint32_t x = wave_x_word(fm);
        zq_push16(fm, r, GM_WAVE_SECTION);
        zq_push16(fm, r, x);
        // The frame's SR holds the flags of the x word's move.
        const uint16_t sr_word =
            static_cast<uint16_t>(SR_SUPERVISOR | ((x & 0x8000) ? CC_N : 0) | (x == 0 ? CC_Z : 0));
        if (aline_call(fm, r, SERVICE_RETURN, sr_word, GM_WAVE_SVC_LINE_ADDRESS, ALINE_D0_WHOLE, Zq_0EE180) <
            0)
            return -1;
        r->a[7] += 4;
        set(fm, rec, WAVE_ADDRESS, r->d[0]);
        wr16(fm, GM_RASTER_PHASE, 1);
    }
    const uint32_t phase = (get(fm, rec, WAVE_PHASE) + get(fm, rec, WAVE_STEP)) & 0xFFFF;
    set(fm, rec, WAVE_PHASE, phase);
    wave_write(fm, r, rec, phase, get(fm, rec, WAVE_ADDRESS), LINES, AMP_STEP, false);
    zq_rts(r);
    return 0;
}
