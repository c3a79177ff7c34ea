// The usual vblank hook: steps the two 16-bit multiplicative generators (Lehmer-style, each with an
// added constant) kept in random_s1 and random_s2. The condition codes are left as they were.
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

namespace {

constexpr int32_t S1_MUL = 154, S1_MOD = 12749, S1_ADD = 5, S1_SEED = 3239;
constexpr int32_t S2_MUL = 196, S2_MOD = 13719, S2_ADD = 7;
constexpr uint32_t S2_SEED_D0 = 0x00010564;

} // namespace

int32_t Zq_0E9AEC(native_mem_t* fm, native_regs_t* r) {
    const int32_t s1 = static_cast<int16_t>(rd16(fm, GM_RANDOM_S1));
    // Signed multiply and division truncating toward zero, as MULS and DIVS do.
    const int32_t n1 = s1 == 0 ? S1_SEED : (s1 * S1_MUL) % S1_MOD + S1_ADD;
    wr16(fm, GM_RANDOM_S1, static_cast<uint32_t>(n1));
    const int32_t s2 = static_cast<int16_t>(rd16(fm, GM_RANDOM_S2));
    if (s2 == 0) {
        r->d[0] = S2_SEED_D0;
        wr16(fm, GM_RANDOM_S2, S2_SEED_D0);
    } else {
        const int32_t p = s2 * S2_MUL;
        const int32_t q = p / S2_MOD;
        const uint32_t low = static_cast<uint32_t>(p % S2_MOD + S2_ADD) & 0xFFFF;
        wr16(fm, GM_RANDOM_S2, low);
        r->d[0] = (static_cast<uint32_t>(q) << 16) | low;
    }
    zq_rts(r);
    return 0;
}
