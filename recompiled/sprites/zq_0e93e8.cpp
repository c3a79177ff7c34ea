// Kernel heap: writes the sentinel header that every later block follows.
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

int32_t Zq_0E93E8(native_mem_t* fm, native_regs_t* r) {
    set(fm, GM_HEAP_BASE, HEAP_PREV, 0);
    set(fm, GM_HEAP_BASE, HEAP_SIZE, HEAP_SENTINEL_SIZE);
    set(fm, GM_HEAP_BASE, HEAP_NEXT, 0);
    set(fm, GM_HEAP_BASE, HEAP_OWNER_AND_SPARE, 0);
    r->a[0] = GM_HEAP_BASE + HEAP_HEADER_SIZE;
    zq_rts(r);
    return 0;
}
