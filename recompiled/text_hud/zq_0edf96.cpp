// Hue-saturation-value entries into palette colours.
#include "recompiled/kernel/gm_colour.h"
#include "recompiled/zq.h"

namespace {

// Channel values of an entry, the largest at 256, before the value scaling.
void hsv_channels(uint32_t h, uint32_t s, uint32_t* rgb) {
    const uint32_t low = 256 - s;
    auto middle = [&](uint32_t ramp) { return low + ((s * (ramp & 0xFFFF)) >> 8); };
    uint32_t& red = rgb[0];
    uint32_t& green = rgb[1];
    uint32_t& blue = rgb[2];
    if (h < 0x100) {
        red = 256, blue = low, green = middle(h);
    } else if (h < 0x200) {
        green = 256, blue = low, red = middle(0x200 - h);
    } else if (h < 0x300) {
        green = 256, red = low, blue = middle(h - 0x200);
    } else if (h < 0x400) {
        blue = 256, red = low, green = middle(0x400 - h);
    } else if (h < 0x500) {
        blue = 256, green = low, red = middle(h - 0x400);
    } else {
        // Hues past the last sector make the 16-bit ramp wrap, as the game computes it.
        red = 256, green = low, blue = middle(0x600 - h);
    }
}

uint32_t scale(uint32_t channel, uint32_t v) {
    return ((channel & 0xFFFF) * v) >> 8;
}

} // namespace

int32_t Zq_0EDF96(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs f(fm, r->a[6]);
    constexpr uint16_t kept = ZQ_DN(1, 7) | ZQ_A1;
    zq_save(fm, r, kept);
    const uint32_t count = f.w(12);
    uint32_t dest = f.l(14);
    uint32_t source = f.l(18);
    for (uint32_t i = 0; i < count; i++, source += 4, dest += 4) {
        const uint32_t e = rd32(fm, source);
        uint32_t rgb[3];
        hsv_channels((e >> 16) & 0xFFF, (e >> 8) & 0xFF, rgb);
        const uint32_t v = e & 0xFF;
        wr32(fm, dest, scale(rgb[0], v) << 16 | scale(rgb[1], v) << 8 | scale(rgb[2], v));
        r->a[0] = dest + 4;
    }
    zq_restore(fm, r, kept);
    zq_rts(r);
    return 0;
}
