// Kernel heap, service svc_free: unlinks the block whose data address is the parameter. The freed
// header itself is left as it was; an address that was never allocated is not detected.
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

int32_t Zq_0E94D4(native_mem_t* fm, native_regs_t* r) {
    constexpr uint16_t kept = ZQ_A1 | ZQ_A2;
    zq_save(fm, r, kept);
    const uint32_t h = rd32(fm, r->a[6] + ALINE_PARAM) - HEAP_HEADER_SIZE;
    const uint32_t p = get(fm, h, HEAP_PREV);
    const uint32_t n = get(fm, h, HEAP_NEXT);
    set(fm, p, HEAP_NEXT, n);
    if (n != 0) set(fm, n, HEAP_PREV, p);
    zq_restore(fm, r, kept);
    r->a[0] = h;
    r->d[0] = n;
    zq_rts(r);
    return 0;
}
