// Animation step of a special object: the next pair of its script when the current frame's time is
// up, or the end mark when the script is over.
#include "recompiled/enemies/gm_enemy_manager.h"

namespace {
constexpr Field<uint8_t> NEXT_PAIR{35}; // byte
constexpr Field<int8_t> FRAME_LEFT{50}; // byte
constexpr Field<uint8_t> ENDED{51};     // byte
} // namespace

int32_t Zq_0BFEBA(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    set(fm, a6, ENDED, 0);
    const int32_t left = get(fm, a6, FRAME_LEFT) - 1;
    set(fm, a6, FRAME_LEFT, static_cast<uint32_t>(left));
    if (left < 0) {
        const uint32_t pair = rd32(fm, r->a[0] + 4 * get(fm, a6, NEXT_PAIR));
        if (pair & 0x8000) {
            r->d[0] = pair;
            set(fm, a6, ENDED, 1);
            set(fm, a6, NEXT_PAIR, 0);
            set(fm, a6, FRAME_LEFT, 0);
        } else {
            r->d[0] = (pair << 16) | (pair >> 16);
            set(fm, a6, FRAME_LEFT, pair & 0xFF);
            set(fm, a6, SPR_SPRITE, pair >> 16);
            set(fm, a6, NEXT_PAIR, get(fm, a6, NEXT_PAIR) + 1);
        }
    }
    zq_rts(r);
    return 0;
}
