// Record-head clear: for every table of a list, the first long and byte 15 of each record are
// cleared. The argument at entry A7 + 4 is the list's address; its 8-byte entries hold the first
// record, a signed stride word and a count word, and an entry whose first record is 0 ends it.
#include "recompiled/mover_walls/gm_record_pools.h"
#include "recompiled/zq.h"

namespace {

constexpr uint16_t SAVED = ZQ_DN(0, 2) | ZQ_AN(0, 1);
// The registered tables hold a few hundred records together; a list naming more than one full
// count's worth (or a list without an end within the walk limit) is corrupt, and the routine bails.
constexpr uint32_t RECORD_LIMIT = 0x10000;

} // namespace

int32_t Zq_017578(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    uint32_t entry = a.l(4);
    uint32_t records = 0;
    for (int step = 0;; step++, entry += CLEAR_LIST_ENTRY_SIZE) {
        if (step == ZQ_WALK_LIMIT) return -1;
        uint32_t record = get(fm, entry, CLEAR_LIST_FIRST);
        if (record == 0) break;
        const uint32_t stride = static_cast<uint32_t>(get(fm, entry, CLEAR_LIST_STRIDE));
        // Counted down to zero after each record, so a count of 0 stands for 65,536.
        uint32_t count = get(fm, entry, CLEAR_LIST_COUNT);
        if (count == 0) count = 0x10000;
        records += count;
        if (records > RECORD_LIMIT) return -1;
        for (; count != 0; count--, record += stride) {
            set(fm, record, SPR_HEAD, 0);
            set(fm, record, SPR_TABLE_BYTE, 0);
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
