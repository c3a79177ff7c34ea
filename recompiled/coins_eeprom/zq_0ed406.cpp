// Insertion of one coin slot: the switch timer, then for a coin (the switch released this frame)
// a meter pulse, a coin sound, the serial coin report and the count toward a credit; credits are
// given by the slot's rate and stop at 9. Registers as the coin routine sets them for a slot: A0
// the coin_slot_t, D2 the input bit, D1 the inputs, D3 the released edges, A2 the rate, A4 the
// coin counter word, A3 the credited timer word; credit_work holds the credit counter.
#include "recompiled/coins_eeprom/gm_coins.h"
#include "recompiled/zq.h"

namespace {

// The two return addresses the game's code leaves below A7 on its ways out (the second that of the
// credit hook's call). Nothing reads them back.
constexpr uint32_t CREDITED_TRACE = 0x0ED44A;
constexpr uint32_t HOOK_TRACE = 0x0ED45A;

} // namespace

int32_t Zq_0ED406(native_mem_t* fm, native_regs_t* r) {
    const int32_t credited = gm_coin_insert(fm, r);
    if (credited < 0) return -1;
    if (credited) {
        wr32(fm, r->a[7] - 4, CREDITED_TRACE);
        zq_rts(r);
        return 0;
    }
    if (rd8(fm, GM_CREDIT_HOOK_FLAG) != 0) {
        zq_set_low16(&r->d[0], rd16(fm, GM_CREDIT_WORK));
        wr32(fm, r->a[7] - 4, HOOK_TRACE);
    }
    zq_set_low16(&r->d[4], 0);
    zq_rts(r);
    return 0;
}
