// Service 0x42, svc_end_task_tree: ends task n (the pushed word) and, depth first, every task it
// created. The game has no entry row for it; the start-up code's call sites call this body through
// their A-line frames.
#include "recompiled/aline.h"
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

namespace {

constexpr uint32_t END_TASK_NUMBER = 0x13;
constexpr uint32_t END_TREE_NUMBER = 0x42;
constexpr uint32_t END_TASK_RETURN = 0x0E977A;
constexpr uint32_t END_TREE_RETURN = 0x0E9798;
constexpr uint16_t SERVICE_SR = 0x2700;
// Each level ends one task first, so a well-formed tree is at most 16 levels deep. Task 0 and the running
// task are never ended, though, so one of them listed as its own creator would recurse for ever:
// deeper calls bail instead.
constexpr int END_TREE_DEPTH_LIMIT = 17;

uint16_t sr_of(uint32_t word) {
    return static_cast<uint16_t>(SERVICE_SR | ((word & 0x8000) ? CC_N : 0) |
                                 ((word & 0xFFFF) == 0 ? CC_Z : 0));
}

int32_t end_tree(native_mem_t* fm, native_regs_t* r, int depth) {
    if (depth > END_TREE_DEPTH_LIMIT) return -1;
    zq_push32(fm, r, r->d[1]);
    r->a[0] = GM_TASK_TABLE;
    const uint32_t n = rd16(fm, r->a[6] + ALINE_PARAM);
    zq_set_low16(&r->d[0], n);
    if (get(fm, GM_TASK_TABLE + TASK_SIZE * (n & 0xFFFF), TASK_FLAGS) & TASK_FLAG_USED) {
        zq_push16(fm, r, n);
        if (aline_call(fm, r, END_TASK_RETURN, sr_of(n), END_TASK_NUMBER,
                       ALINE_D0_LOW | ALINE_A0_PC | ALINE_RESTORE_SR, Zq_0E96A2) < 0)
            return -1;
        r->a[7] += 2;
        zq_save(fm, r, ZQ_D1 | ZQ_D2);
        for (uint32_t i = 0; i < TASK_COUNT; i++) {
            zq_set_low16(&r->d[1], i);
            if (get(fm, GM_TASK_TABLE + TASK_SIZE * i, TASK_OWNER) != (r->d[0] & 0xFF)) continue;
            zq_push16(fm, r, i);
            aline_enter(fm, r, END_TREE_RETURN, sr_of(i));
            zq_set_low16(&r->d[0], END_TREE_NUMBER);
            r->a[0] = END_TREE_RETURN;
            aline_push_epilogue(fm, r);
            if (end_tree(fm, r, depth + 1) < 0) return -1;
            aline_leave(fm, r, ALINE_RESTORE_SR);
            r->a[7] += 2;
        }
        zq_restore(fm, r, ZQ_D1 | ZQ_D2);
    }
    r->d[1] = zq_pop32(fm, r);
    zq_rts(r);
    return 0;
}

} // namespace

int32_t h_0E975E(native_mem_t* fm, native_regs_t* r) {
    return end_tree(fm, r, 0);
}
