// Round parameter set: the stage tune and six parameter words of the set the round setting picks.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t PARAM_WORDS = 6;
} // namespace

int32_t Zq_00B2E8(native_mem_t* fm, native_regs_t* r) {
    const bool second = rd8(fm, GM_ROUND_SETTING) != 0;
    const uint32_t set = second ? GM_ROUNDS_ROM_PARAMS_1 : GM_ROUNDS_ROM_PARAMS_0;
    wr16(fm, GM_STAGE_TUNE, rd16(fm, set));
    for (uint32_t i = 0; i < PARAM_WORDS; i++) wr16(fm, GM_ROUND_PARAMS + 2 * i, rd16(fm, set + 2 + 2 * i));
    // The game leaves the distance between its two sets in D0.
    r->d[0] = second ? 0 : static_cast<uint32_t>(-14);
    zq_rts(r);
    return 0;
}
