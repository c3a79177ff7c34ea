// Seeds random_state.
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

namespace {
// Must not be zero: svc_random only multiplies the state by 5, so zero would repeat for ever.
constexpr uint32_t RANDOM_SEED = 0xAA55AA55;
}

int32_t Zq_0E9B56(native_mem_t* fm, native_regs_t* r) {
    wr32(fm, GM_RANDOM_STATE, RANDOM_SEED);
    zq_cc_nz32(r, RANDOM_SEED);
    zq_rts(r);
    return 0;
}
