// Service svc_register_sprite_table: a table of game records joins the sprite registry, which is
// then re-sorted by priority through two heap blocks.
#include "recompiled/sprites/gm_sprite_list.h"
#include "recompiled/zq.h"

namespace {

// The nested service calls: the opcode addresses of their A-line instructions (the frame's
// return PC is the address + 4 and D0 gets the number of the opcode word there).
constexpr uint32_t ALLOC_ORDER_SITE = 0x0EF4A6;
constexpr uint32_t ALLOC_COPY_SITE = 0x0EF4FA;
constexpr uint32_t COPY_SITE = 0x0EF516;
constexpr uint32_t FREE_ORDER_SITE = 0x0EF54C;
constexpr uint32_t FREE_COPY_SITE = 0x0EF556;
constexpr uint32_t ORDER_BLOCK_BYTES = 32;
constexpr uint32_t COPY_BLOCK_BYTES = 128;
// One byte more than the registry's 128: the game's copy count, kept as it is.
constexpr uint32_t COPY_ITEMS_MINUS_1 = 128;
constexpr uint32_t FAILED = 0xFFFFFFFF;

int32_t alloc(native_mem_t* fm, native_regs_t* r, uint32_t site, uint32_t bytes, uint32_t* out) {
    zq_push32(fm, r, bytes);
    if (sLineA_at(fm, r, site, Zq_0E93FC) < 0) return -1;
    r->a[7] += 4;
    *out = r->d[0];
    // The game would go on writing through an address of -1; leave that to the interpreter.
    return *out == FAILED ? -1 : 0;
}

int32_t release(native_mem_t* fm, native_regs_t* r, uint32_t site, uint32_t block) {
    zq_push32(fm, r, block);
    if (sLineA_at(fm, r, site, Zq_0E94D4) < 0) return -1;
    r->a[7] += 4;
    return 0;
}

void sort_order(native_mem_t* fm, uint32_t at, uint32_t n) {
    // The list sort's insertion sort on signed low words; equal priorities keep registry order.
    if (n < 2) return;
    for (uint32_t i = n - 1; i-- > 0;) {
        const uint32_t x = rd32(fm, at + 4 * i);
        uint32_t j = i + 1;
        while (j < n && static_cast<int16_t>(rd16(fm, at + 4 * j + 2)) < static_cast<int16_t>(x & 0xFFFF)) {
            wr32(fm, at + 4 * (j - 1), rd32(fm, at + 4 * j));
            j++;
        }
        wr32(fm, at + 4 * (j - 1), x);
    }
}

} // namespace

int32_t Zq_0EF440(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs f(fm, r->a[6]);
    constexpr uint16_t kept = ZQ_DN(1, 7) | ZQ_AN(0, 2);
    zq_save(fm, r, kept);
    const uint32_t result_slot = r->a[6] + ALINE_SAVED_D0;
    const int32_t size = f.sw(16), count = f.sw(18);
    uint32_t slot = 0;
    bool found = false;
    if (count > 0 && size >= static_cast<int32_t>(SPRITE_TABLE_MIN_RECORD)) {
        for (uint32_t i = 0; i < SPRITE_DESC_COUNT && !found; i++) {
            slot = GM_SPRITE_TABLE_REGISTRY + SPRITE_DESC_SIZE * i;
            found = !(get(fm, slot, DESC_FLAGS) & DESC_FLAG_USED);
        }
    }
    if (!found) {
        wr32(fm, result_slot, 0);
        zq_restore(fm, r, kept);
        zq_rts(r);
        return 0;
    }
    set(fm, slot, DESC_FLAGS, DESC_FLAG_USED);
    set(fm, slot, DESC_KIND, f.b(13));
    set(fm, slot, DESC_PRIORITY, f.w(14));
    set(fm, slot, DESC_SIZE, f.w(16));
    set(fm, slot, DESC_LAST, f.w(18) - 1);
    set(fm, slot, DESC_BASE, f.l(20));
    set(fm, slot, DESC_TAG, DESC_TAG_NEW);

    uint32_t order = 0, copy = 0;
    if (alloc(fm, r, ALLOC_ORDER_SITE, ORDER_BLOCK_BYTES, &order) < 0) return -1;
    uint32_t used = 0;
    for (uint32_t i = 0; i < SPRITE_DESC_COUNT; i++) {
        const uint32_t d = GM_SPRITE_TABLE_REGISTRY + SPRITE_DESC_SIZE * i;
        if (!(get(fm, d, DESC_FLAGS) & DESC_FLAG_USED)) continue;
        wr32(fm, order + 4 * used, i << 16 | get(fm, d, DESC_PRIORITY));
        used++;
    }
    sort_order(fm, order, used);

    if (alloc(fm, r, ALLOC_COPY_SITE, COPY_BLOCK_BYTES, &copy) < 0) return -1;
    // svc_block_copy: source, destination, count, source stride, destination stride, item size.
    zq_push32(fm, r, GM_SPRITE_TABLE_REGISTRY);
    zq_push32(fm, r, copy);
    zq_push16(fm, r, COPY_ITEMS_MINUS_1);
    zq_push16(fm, r, 1);
    zq_push16(fm, r, 1);
    zq_push16(fm, r, 1);
    if (sLineA_at(fm, r, COPY_SITE, Zq_0ED962) < 0) return -1;
    r->a[7] += 16;
    for (uint32_t k = 0; k < used; k++) {
        const uint32_t i = rd16(fm, order + 4 * k) & 7;
        const uint32_t from = copy + SPRITE_DESC_SIZE * i,
                       to = GM_SPRITE_TABLE_REGISTRY + SPRITE_DESC_SIZE * k;
        for (uint32_t b = 0; b < SPRITE_DESC_SIZE; b += 4) wr32(fm, to + b, rd32(fm, from + b));
    }
    if (release(fm, r, FREE_ORDER_SITE, order) < 0) return -1;
    if (release(fm, r, FREE_COPY_SITE, copy) < 0) return -1;

    uint32_t result = 0;
    for (uint32_t i = 0; i < SPRITE_DESC_COUNT; i++) {
        const uint32_t d = GM_SPRITE_TABLE_REGISTRY + SPRITE_DESC_SIZE * i;
        if (get(fm, d, DESC_TAG) == DESC_TAG_NEW) {
            set(fm, d, DESC_TAG, 0);
            result = d;
            break;
        }
    }
    wr32(fm, result_slot, result);
    zq_restore(fm, r, kept);
    zq_rts(r);
    return 0;
}
