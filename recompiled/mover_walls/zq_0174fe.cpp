// Pool allocator: hands out the first free record of a table, searching down from its last record.
// Arguments from entry A7 + 4: the result slot long (written only when a record is found), the
// count word, the stride word and the base address.
#include "recompiled/mover_walls/gm_record_pools.h"
#include "recompiled/zq.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 2) | ZQ_A0;
} // namespace

int32_t Zq_0174FE(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    const uint32_t count = a.w(8);
    const uint32_t stride = static_cast<uint32_t>(a.sw(10));
    // The top record's offset is the low word of (count - 1) x stride, sign-extended.
    const uint32_t top = static_cast<uint32_t>(static_cast<int16_t>((count - 1) * a.w(10)));
    uint32_t record = a.l(12) + top;
    // A counted loop over count + 1 records, not count: the game also looks at the record just below
    // the base (with the shot pool, the last plorb) and takes it when it is free.
    for (uint32_t pass = 0; pass <= count; pass++, record -= stride) {
        if (get(fm, record, SPR_FLAGS) & SPR_FLAG_LIVE) continue;
        for (uint32_t i = 0; i < POOL_CLEARED_HEAD; i++) wr8(fm, record + i, 0);
        set(fm, record, SPR_TABLE_BYTE, 0);
        a.set_l(4, record);
        break;
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
