// Kernel heap: refuses (bails) when any header, the sentinel included, is owned by the task id in
// D0's low word, so a task that still owns a block is never ended natively.
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

int32_t Zq_0E94FC(native_mem_t* fm, native_regs_t* r) {
    const uint32_t id = r->d[0] & 0xFFFF;
    uint32_t h = GM_HEAP_BASE;
    for (int step = 0;; step++) {
        if (step == ZQ_WALK_LIMIT) return -1; // a cycle in the list: corrupt RAM
        r->a[0] = h;
        r->d[1] = h;
        if (get(fm, h, HEAP_OWNER) == id) return -1;
        h = get(fm, h, HEAP_NEXT);
        if (h == 0) break;
    }
    zq_rts(r);
    return 0;
}
