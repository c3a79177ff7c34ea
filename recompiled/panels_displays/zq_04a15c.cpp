// Two line-RAM waves of growing amplitude: 128 lines upward of the first address and 96 lines from
// the second, whose phase runs twice as fast. The first call after a scene start takes the
// section's address from the line-RAM address service and sets both waves up.
#include "recompiled/panels_displays/gm_line_waves.h"

namespace {
constexpr uint32_t FIRST_RETURN = 0x04A1A8;
constexpr uint32_t SECOND_RETURN = 0x04A1F0;
constexpr uint32_t ADDRESS_OFFSET = 256;
constexpr uint32_t FIRST_LINES = 128;
constexpr uint32_t SECOND_LINES = 96;

// The section's line-RAM address through service 0x38, with the two words it takes pushed and
// removed again.
int32_t section_address(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t* address) {
    zq_push16(fm, r, GM_WAVE_SECTION);
    zq_push16(fm, r, wave_x_word(fm));
    if (line_a_a038(fm, r, return_pc) < 0) return -1;
    r->a[7] += 4;
    *address = r->d[0];
    return 0;
}
} // namespace

int32_t Zq_04A15C(native_mem_t* fm, native_regs_t* r) {
    const uint32_t first = wave_record(0), second = wave_record(1);
    zq_set_low16(&r->d[0], rd16(fm, GM_RASTER_PHASE));
    if ((r->d[0] & 0xFFFF) == 0) {
        uint32_t address = 0;
        wave_init(fm, first, 256, 1024, 0, 4096);
        if (section_address(fm, r, FIRST_RETURN, &address) < 0) return -1;
        set(fm, first, WAVE_ADDRESS, address + ADDRESS_OFFSET);
        wave_init(fm, second, 256, 0x6C00, 0, 0xA000);
        if (section_address(fm, r, SECOND_RETURN, &address) < 0) return -1;
        set(fm, second, WAVE_ADDRESS, address + ADDRESS_OFFSET);
        wr16(fm, GM_RASTER_PHASE, 1);
    }
    uint32_t phase = (get(fm, first, WAVE_PHASE) + get(fm, first, WAVE_STEP)) & 0xFFFF;
    set(fm, first, WAVE_PHASE, phase);
    wave_write(fm, r, first, phase, get(fm, first, WAVE_ADDRESS), FIRST_LINES, get(fm, first, WAVE_AMP_STEP),
               true);
    phase = (get(fm, second, WAVE_PHASE) + 2 * get(fm, second, WAVE_STEP)) & 0xFFFF;
    set(fm, second, WAVE_PHASE, phase);
    wave_write(fm, r, second, phase, get(fm, second, WAVE_ADDRESS), SECOND_LINES,
               get(fm, second, WAVE_AMP_STEP), false);
    zq_set_low16(&r->d[1], 0xFFFF);
    zq_rts(r);
    return 0;
}
