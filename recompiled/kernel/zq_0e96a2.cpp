// Task kernel, service svc_end_task: ends another task by id. Its deferred copies go, every timer it
// does not own is cleared (the game's own quirk: its own timers stay), and a task that still owns a
// heap block is refused by bailing. Unlike the other services it hands its return address on in `pc`.
#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

namespace {

constexpr uint16_t kept = ZQ_D7 | ZQ_A0; // around each step

void clear_slot_owner(native_mem_t* fm, uint32_t slot) {
    wr8(fm, slot, 0);
    wr8(fm, slot + 1, 0);
}

// Pops the return address into `pc`, as the routine's RTS does.
int32_t finish(native_mem_t* fm, native_regs_t* r) {
    r->pc = zq_pop32(fm, r);
    return 0;
}

} // namespace

int32_t Zq_0E96A2(native_mem_t* fm, native_regs_t* r) {
    const uint32_t id = rd16(fm, r->a[6] + ALINE_PARAM);
    zq_set_low16(&r->d[0], id);
    if (id == 0 || id == rd16(fm, GM_TASK_INDEX)) {
        r->sr = static_cast<uint16_t>((r->sr & ~CC_NZVC) | CC_Z);
        return finish(fm, r);
    }
    const uint32_t id_byte = id & 0xFF;

    zq_save(fm, r, kept);
    for (uint32_t n = 0; n < DEFERRED_COPY_COUNT; n++) {
        const uint32_t slot = GM_DEFERRED_COPY_TABLE + DEFERRED_COPY_SIZE * n;
        if (get(fm, slot, DEFERRED_COPY_OWNER) == id_byte) clear_slot_owner(fm, slot);
    }
    zq_restore(fm, r, kept);

    zq_save(fm, r, kept);
    for (uint32_t n = 0; n < TIMER_SLOT_COUNT; n++) {
        const uint32_t slot = GM_TIMER_TABLE + TIMER_SLOT_SIZE * n;
        if (get(fm, slot, TIMER_SLOT_OWNER) != id_byte) clear_slot_owner(fm, slot);
    }
    zq_restore(fm, r, kept);

    zq_save(fm, r, kept);
    uint32_t h = GM_HEAP_BASE;
    for (int step = 0;; step++) {
        if (step == ZQ_WALK_LIMIT) return -1; // a cycle in the list: corrupt RAM
        if (get(fm, h, HEAP_OWNER) == id) return -1;
        h = get(fm, h, HEAP_NEXT);
        if (h == 0) break;
    }
    zq_restore(fm, r, kept);

    zq_set_low16(&r->d[0], id << 4);
    const uint32_t flags_at = GM_TASK_TABLE + static_cast<uint32_t>(static_cast<int16_t>(id << 4));
    const uint32_t flags = rd8(fm, flags_at);
    wr8(fm, flags_at, flags & ~uint32_t(TASK_FLAG_USED));
    zq_cc_bit(r, flags & TASK_FLAG_USED);
    return finish(fm, r);
}
