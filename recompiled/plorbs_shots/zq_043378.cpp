// The round's push limit for plorbs: 16 times byte +15 of the round record.
#include "recompiled/plorbs_shots/gm_plorb.h"

namespace {
constexpr Field<uint8_t> ROUND_PUSH_BYTE{15};
constexpr uint32_t PUSH_SCALE = 16;
} // namespace

int32_t Zq_043378(native_mem_t* fm, native_regs_t* r) {
    r->a[0] = get(fm, rd32(fm, GM_ROUND_DATA_PTR), PLORB_ROUND_RECORD);
    r->d[0] = get(fm, r->a[0], ROUND_PUSH_BYTE) * PUSH_SCALE;
    wr32(fm, GM_PLORB_PUSH_LIMIT, r->d[0]);
    zq_rts(r);
    return 0;
}
