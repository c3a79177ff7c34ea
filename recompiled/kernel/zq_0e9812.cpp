// Task kernel, create service: picks a record by the slot request, stamps the creator and counter,
// and builds the new task's first context on its slot's stack so that the first resume returns
// through the A-line epilogue into the entry address with SR 0x2000.
#include "recompiled/game_map.h"
#include "recompiled/zq_args.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

#include <initializer_list>

namespace {

constexpr uint16_t TASK_START_SR = 0x2000;
constexpr uint32_t TASK_INITIAL_CONTEXT = 80; // bytes below the slot's stack top

bool task_free(native_mem_t* fm, uint32_t n) {
    return !(get(fm, GM_TASK_TABLE + TASK_SIZE * n, TASK_FLAGS) & TASK_FLAG_USED);
}

} // namespace

int32_t Zq_0E9812(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t kept = ZQ_D1 | ZQ_D2 | ZQ_A1;
    zq_save(fm, r, kept);
    const ZqArgs frame(fm, r->a[6]);
    const uint32_t entry = frame.l(ALINE_PARAM);
    const uint32_t counter = frame.w(ALINE_PARAM + 4);
    const uint32_t request = frame.w(ALINE_PARAM + 6);

    uint32_t n = 0;
    uint32_t result = 0;
    if (request == 0) {
        n = 15; // when records 0-14 are all used
        for (uint32_t i = 0; i < 15; i++)
            if (task_free(fm, i)) {
                n = i;
                break;
            }
        result = 0xFFFF0000u + n;
    } else if (request <= 15) {
        n = request;
        result = (r->d[0] & 0xFFFF0000u) | request;
    } else {
        n = 0; // when records 15 down to 1 are all used
        for (uint32_t i = 15; i >= 1; i--)
            if (task_free(fm, i)) {
                n = i;
                break;
            }
        result = n;
    }

    const uint32_t record = GM_TASK_TABLE + TASK_SIZE * n;
    if (!task_free(fm, n)) {
        result = 0xFFFFFFFFu;
    } else {
        set(fm, record, TASK_OWNER, rd8(fm, GM_TASK_ID));
        set(fm, record, TASK_COUNTER, counter);
        set(fm, record, TASK_FLAGS, TASK_FLAG_USED);
        const uint32_t top = rd32(fm, GM_TASK_STACK_TABLE + 4 * n);
        uint32_t at = top - TASK_INITIAL_CONTEXT;
        for (int reg : {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13}) { // D1-D7, A1-A5
            wr32(fm, at, *zq_reg(r, reg));
            at += 4;
        }
        wr32(fm, top - 32, top - 16);                // the new task's A6
        wr32(fm, top - 28, frame.l(ALINE_EPILOGUE)); // the service return address
        wr32(fm, top - 24, frame.l(ALINE_SAVED_D0));
        wr32(fm, top - 20, frame.l(ALINE_SAVED_A0));
        wr32(fm, top - 16, frame.l(0));
        wr16(fm, top - 12, TASK_START_SR);
        wr32(fm, top - 10, entry);
        wr16(fm, top - 6, GM_ALINE_FORMAT_VECTOR);
        wr32(fm, top - 4, GM_TASK_EXIT);
        set(fm, record, TASK_SAVED_SP, top - TASK_INITIAL_CONTEXT);
    }
    frame.set_l(ALINE_SAVED_D0, result);
    zq_restore(fm, r, kept);
    r->d[0] = result;
    zq_cc_nz32(r, result);
    zq_rts(r);
    return 0;
}
