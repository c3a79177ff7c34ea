// The record pools' steps that more than one group runs, compiled once.
#include "recompiled/mover_walls/gm_record_pools.h"

namespace {

constexpr uint16_t SEARCH_SAVED = ZQ_DN(0, 2) | ZQ_A0;
// The search frame: result slot, count word, stride word, first record.
constexpr int32_t SEARCH_RESULT = 4;
// Later pushes lie at lower addresses, so the offsets run opposite to the push order, with the
// return address at 0 to 3.
constexpr int32_t SEARCH_COUNT = 8;
constexpr int32_t SEARCH_STRIDE = 10;
constexpr int32_t SEARCH_FIRST = 12;
constexpr uint32_t SEARCH_ARG_BYTES = 12;

void search(native_mem_t* fm, native_regs_t* r) {
    // Taken before the register save moves A7, since the frame offsets count from the stack
    // pointer at entry.
    const ZqArgs a(fm, r);
    zq_save(fm, r, SEARCH_SAVED);
    const uint32_t count = a.w(SEARCH_COUNT);
    // Sign-extended, so a stride word of 0xFFF0 steps back 16 bytes.
    const uint32_t stride = static_cast<uint32_t>(a.sw(SEARCH_STRIDE));
    uint32_t record = a.l(SEARCH_FIRST);
    // The bound is inclusive: a count of 0 still tests one record.
    for (uint32_t index = 0; index <= count; index++, record += stride) {
        if (get(fm, record, SPR_FLAGS) & SPR_FLAG_LIVE) continue;
        for (uint32_t i = 0; i < POOL_CLEARED_HEAD; i++) wr8(fm, record + i, 0);
        set(fm, record, SPR_TABLE_BYTE, 0);
        // The record is not marked live here; until its live bit is set, the same search finds it
        // again.
        a.set_l(SEARCH_RESULT, record);
        a.set_w(SEARCH_COUNT, index);
        break;
    }
    zq_restore(fm, r, SEARCH_SAVED);
    zq_rts(r);
}

} // namespace

uint32_t effect_pool_search(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t first,
                            uint32_t stride, uint32_t count) {
    zq_push32(fm, r, first);
    zq_push16(fm, r, stride);
    zq_push16(fm, r, count);
    // The result slot starts at 0 and is written only on a find, so 0 means a full pool.
    zq_push32(fm, r, 0);
    zq_push32(fm, r, return_pc);
    search(fm, r);
    // The return address is already popped, so A7 points at the result slot.
    const uint32_t record = rd32(fm, r->a[7]);
    r->a[7] += SEARCH_ARG_BYTES;
    return record;
}

bool effect_allocate(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code, uint32_t x,
                     uint32_t y) {
    zq_push16(fm, r, code);
    zq_push16(fm, r, x);
    zq_push16(fm, r, y);
    (void)zq_call(fm, r, return_pc, Zq_0AFC24);
    r->a[7] += 6;
    return !zq_c(r);
}
