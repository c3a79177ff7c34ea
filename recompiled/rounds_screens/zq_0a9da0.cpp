// One bonus condition: its counter against the threshold of the rank column. A condition met
// earns its bonus code and starts its counter again; the result is the carry.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr Field<uint16_t> ENTRY_CODE{0};
constexpr Field<uint16_t> ENTRY_OFFSET{2};
constexpr Field<uint8_t> ENTRY_SIZE{4};
constexpr Field<uint8_t> ENTRY_FLAGS{5};
constexpr uint8_t FLAG_SIGNAL = 0x80;
} // namespace

int32_t Zq_0A9DA0(native_mem_t* fm, native_regs_t* r) {
    const uint32_t d5 = static_cast<uint32_t>(static_cast<int16_t>(r->d[5] & 0xFFFF));
    r->a[3] = GM_PLAY_STATS;
    const uint32_t entry = r->a[6] + d5;
    const uint32_t offset = get(fm, entry, ENTRY_OFFSET);
    zq_set_low16(&r->d[1], offset);
    const uint32_t size = get(fm, entry, ENTRY_SIZE) & 3;
    zq_set_low16(&r->d[0], size - 1);
    const uint32_t counter = r->a[3] + static_cast<uint32_t>(static_cast<int16_t>(offset));
    const bool byte = size == 1;
    zq_set_low16(&r->d[2], byte ? rd8(fm, counter) : rd16(fm, counter));
    zq_set_low16(&r->d[3], rd16(fm, r->a[4] + d5));
    const bool met = (r->d[2] & 0xFFFF) >= (r->d[3] & 0xFFFF);
    if (met) {
        wr16(fm, GM_ROUNDS_BONUS_CODE, get(fm, entry, ENTRY_CODE));
        if (byte)
            wr8(fm, counter, 0);
        else
            wr16(fm, counter, 0);
        if (get(fm, entry, ENTRY_FLAGS) & FLAG_SIGNAL)
            wr8(fm, GM_ROUND_END_BITS, rd8(fm, GM_ROUND_END_BITS) | GM_ROUNDS_END_SIGNAL);
    }
    zq_cc_put(r, CC_C, met ? CC_C : 0);
    zq_rts(r);
    return 0;
}
