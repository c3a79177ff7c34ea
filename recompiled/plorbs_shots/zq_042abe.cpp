// Object driver, once a frame: every live shot and then every live plorb runs its own routine, with
// the position before the run kept as the record's previous position. The plorb pass counts the
// frame and phase the drift's separation check is spread over, and stops early when asked.
#include "recompiled/plorbs_shots/gm_plorb.h"

namespace {

constexpr uint16_t SAVED = ZQ_DN(0, 3) | ZQ_D7 | ZQ_A4 | ZQ_A6;
constexpr uint16_t RUN_SAVED = ZQ_DN(0, 7) | ZQ_AN(0, 4);
constexpr uint32_t SHOT_RETURN = 0x042AE8;
constexpr uint32_t PLORB_RETURN = 0x042B28;

const zq_target_t ROUTINES[] = {zq_target(PLORB_ROUTINE_ADDR, Zq_042E02)};

// The object's routine through its routine long, with D0-D7/A0-A4 kept across it.
int32_t run(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    zq_save(fm, r, RUN_SAVED);
    if (zq_call_indirect(fm, r, return_pc, rd32(fm, r->a[4]), ROUTINES) < 0) return -1;
    zq_restore(fm, r, RUN_SAVED);
    return 0;
}

} // namespace

int32_t Zq_042ABE(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    r->a[6] = GM_SHOT_POOL;
    zq_set_low16(&r->d[1], GM_SHOT_COUNT - 1);
    for (;;) {
        if (get(fm, r->a[6], SPR_FLAGS) & SPR_FLAG_LIVE) {
            set(fm, r->a[6], OBJ_POS2_X, get(fm, r->a[6], SPR_X));
            set(fm, r->a[6], OBJ_POS2_Y, get(fm, r->a[6], SPR_Y));
            r->a[4] = field_addr(r->a[6], OBJ_ROUTINE);
            if (run(fm, r, SHOT_RETURN) < 0) return -1;
        }
        r->a[6] += OBJECT_SIZE;
        if (!zq_dbf(&r->d[1])) break;
    }
    wr16(fm, PLORB_PAIR_COUNT, 0);
    const uint32_t frame = rd8(fm, PLORB_FRAME);
    wr8(fm, PLORB_PHASE, frame);
    wr8(fm, PLORB_FRAME, frame + 1);
    r->d[7] = 0;
    r->a[6] = GM_PLORB_POOL;
    zq_set_low16(&r->d[1], GM_PLORB_COUNT - 1);
    for (;;) {
        if (get(fm, r->a[6], SPR_FLAGS) & SPR_FLAG_LIVE) {
            r->d[2] = get(fm, r->a[6], SPR_X);
            r->d[3] = get(fm, r->a[6], SPR_Y);
            r->a[4] = field_addr(r->a[6], OBJ_ROUTINE);
            if (run(fm, r, PLORB_RETURN) < 0) return -1;
            set(fm, r->a[6], OBJ_POS2_X, r->d[2]);
            set(fm, r->a[6], OBJ_POS2_Y, r->d[3]);
        }
        if (rd8(fm, PLORB_RUN_STOP) != 0) break;
        r->a[6] += OBJECT_SIZE;
        wr8(fm, PLORB_PHASE, rd8(fm, PLORB_PHASE) + 1);
        zq_set_low16(&r->d[7], r->d[7] + 1);
        if (!zq_dbf(&r->d[1])) break;
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
