// Kernel heap, service svc_alloc: first fit in the address-ordered block list. The parameter is the
// request in bytes; the saved D0 slot gets the data address, or -1 when the block does not fit.
#include "recompiled/game_map.h"
#include "recompiled/zq_args.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

int32_t Zq_0E93FC(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t kept = ZQ_D1 | ZQ_A1 | ZQ_A2;
    zq_save(fm, r, kept);
    const ZqArgs frame(fm, r->a[6]);
    const uint32_t request = frame.l(ALINE_PARAM);
    // The size field keeps the request cut to a multiple of 16 plus the header and 16 spare bytes;
    // the fit tests use the request itself, as the game does.
    const uint32_t size_field = (request & 0xFFFFF0u) + 32;

    uint32_t d = GM_HEAP_BASE;
    uint32_t result = 0xFFFFFFFFu;
    for (int step = 0;; step++) {
        if (step == ZQ_WALK_LIMIT) return -1; // a cycle in the list: corrupt RAM
        const uint32_t e = d + get(fm, d, HEAP_SIZE);
        const uint32_t g = get(fm, d, HEAP_NEXT);
        if (g != 0) {
            if (static_cast<int32_t>(g - e - HEAP_HEADER_SIZE) < static_cast<int32_t>(request)) {
                d = g;
                continue;
            }
            set(fm, d, HEAP_NEXT, e);
            set(fm, g, HEAP_PREV, e);
            set(fm, e, HEAP_PREV, d);
            set(fm, e, HEAP_NEXT, g);
            set(fm, e, HEAP_SIZE, size_field);
        } else {
            if (static_cast<int32_t>(e + request + HEAP_HEADER_SIZE) > static_cast<int32_t>(GM_HEAP_LIMIT))
                break;
            set(fm, d, HEAP_NEXT, e);
            set(fm, e, HEAP_PREV, d);
            set(fm, e, HEAP_SIZE, size_field);
            set(fm, e, HEAP_NEXT, 0);
        }
        set(fm, e, HEAP_OWNER, rd16(fm, GM_TASK_INDEX));
        result = e + HEAP_HEADER_SIZE;
        break;
    }
    frame.set_l(ALINE_SAVED_D0, result);
    zq_restore(fm, r, kept);
    r->a[0] = d;
    zq_rts(r);
    return 0;
}
