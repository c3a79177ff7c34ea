// Block clear: rows of longs cleared back to back. Arguments from entry A7 + 4: the row count word,
// the row length word in bytes and the start address.
#include "recompiled/mover_walls/gm_record_pools.h"
#include "recompiled/zq.h"

namespace {

constexpr uint16_t SAVED = ZQ_DN(0, 2) | ZQ_A0;
// A clear longer than the work RAM would run over the mirrored RAM again and again (a row count of 0
// or a row length below 4 makes the game's counted loops run 65,536 times): such an argument frame
// is corrupt, and the routine bails before its first write and leaves it to the interpreter.
constexpr uint64_t CLEAR_LIMIT = GM_WRAM_SIZE;

// Both counts run down to zero after a pass, so 0 stands for 65,536.
uint32_t passes_of(uint32_t word) {
    return word == 0 ? 0x10000 : word;
}

} // namespace

int32_t Zq_01754C(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t rows = passes_of(a.w(4));
    const uint32_t longs_per_row = passes_of(a.w(6) >> 2); // the row length truncated to whole longs
    const uint64_t longs = uint64_t(rows) * longs_per_row;
    if (longs * 4 > CLEAR_LIMIT) return -1;
    zq_save(fm, r, SAVED);
    uint32_t at = a.l(8);
    for (uint64_t n = 0; n < longs; n++, at += 4) wr32(fm, at, 0);
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
