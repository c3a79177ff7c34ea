// The chaser's jump start: the steering word by its height index and the speed by its strength
// index (half of it for a negative class), through the jump-start core.
#include "recompiled/enemies/gm_chaser.h"

namespace {
constexpr uint32_t CORE_RETURN = 0x0D6AB8;
} // namespace

int32_t Zq_0D6A88(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    r->d[0] = rd16(fm, GM_CHASER_ROM_STEERING + 2 * get(fm, a6, CHASER_HEIGHT_INDEX));
    r->d[1] = rd32(fm, GM_CHASER_ROM_JUMP_SPEED + 4 * get(fm, a6, CHASER_STRENGTH));
    if (get(fm, a6, ACT_CLASS) & 0x8000) r->d[1] = zq_asr<32>(r, r->d[1], 1);
    if (esteps_call_core(fm, r, CORE_RETURN, a6, r->d[0], r->d[1]) < 0) return -1;
    zq_rts(r);
    return 0;
}
