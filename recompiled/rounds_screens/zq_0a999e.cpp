// Round start, first part: the stage's bonus cells and the timed item's code.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t CODE_RETURN = 0x0A99DE;
} // namespace

int32_t Zq_0A999E(native_mem_t* fm, native_regs_t* r) {
    zq_set_low16(&r->d[1], (rd16(fm, GM_STAGE_AREA) - 1) * 16);
    const uint32_t slot = (r->d[1] + rd16(fm, GM_STAGE_NUMBER) - 1) & 0xFFFF;
    const uint32_t k = rd16(fm, GM_ROUNDS_ROM_STAGE_RECORD_NUMBER + static_cast<uint32_t>(2 * int16_t(slot)));
    r->d[2] = k * GM_ROUNDS_STAGE_RECORD_SIZE + GM_ROUNDS_STAGE_RECORD_CELLS;
    r->a[0] = GM_ROUNDS_ROM_STAGE_RECORDS + r->d[2];
    wr32(fm, GM_ROUNDS_BONUS_CELLS, rd32(fm, r->a[0]));
    if (zq_call(fm, r, CODE_RETURN, Zq_0AB8F4) < 0) return -1;
    zq_rts(r);
    return 0;
}
