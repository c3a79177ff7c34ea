// Movement pass: every live record of the tables in the ROM table list is wrapped vertically and,
// unless it is excluded from move tests, has its result bits cleared and its move tested by the
// object mover. A bail of the mover hands the whole pass to the interpreter.
#include "recompiled/mover_walls/gm_mover.h"

namespace {

constexpr uint16_t SAVED = ZQ_DN(0, 6) | ZQ_A0 | ZQ_A6;
constexpr uint32_t WRAP_RETURN = 0x015008;
constexpr uint32_t MOVER_RETURN = 0x015038;

// The records the list names, counted before anything is touched; false when they pass the bound.
bool list_within_bound(native_mem_t* fm) {
    const uint32_t tables = rd16(fm, GM_MOVER_TABLE_LIST) + 1;
    uint32_t records = 0;
    for (uint32_t t = 0; t < tables; t++) {
        records += rd16(fm, GM_MOVER_TABLE_ROWS + GM_MOVER_TABLE_ROW_SIZE * t + 6) + 1;
        if (records > GM_MOVER_RECORD_LIMIT) return false;
    }
    return true;
}

} // namespace

int32_t Zq_014FEC(native_mem_t* fm, native_regs_t* r) {
    if (!list_within_bound(fm)) return -1;
    zq_save(fm, r, SAVED);
    zq_set_low16(&r->d[0], rd16(fm, GM_MOVER_TABLE_LIST));
    r->a[0] = GM_MOVER_TABLE_ROWS;
    for (;;) {
        r->d[4] = rd32(fm, r->a[0]);
        zq_set_low16(&r->d[1], rd16(fm, r->a[0] + 4));
        zq_set_low16(&r->d[2], rd16(fm, r->a[0] + 6));
        r->a[0] += GM_MOVER_TABLE_ROW_SIZE;
        r->a[6] = r->d[4];
        for (;;) {
            if (get(fm, r->a[6], SPR_FLAGS) & SPR_FLAG_LIVE) {
                if (zq_call(fm, r, WRAP_RETURN, Zq_015048) < 0) return -1;
                const uint32_t rec = r->a[6];
                const uint32_t status = get(fm, rec, SPR_STATUS);
                if (!(status & SPR_STATUS_NO_MOVE_TEST)) {
                    set(fm, rec, SPR_MISC, get(fm, rec, SPR_MISC) & ~SPR_MISC_MOVE_RESULT);
                    set(fm, rec, SPR_STATUS, status & ~SPR_STATUS_MOVE_RESULT);
                    if (zq_call(fm, r, MOVER_RETURN, Zq_0150E4) < 0) return -1;
                }
            }
            // ADDA.W: the stride is a signed word.
            r->a[6] += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(r->d[1] & 0xFFFF)));
            if (!zq_dbf(&r->d[2])) break;
        }
        if (!zq_dbf(&r->d[0])) break;
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
