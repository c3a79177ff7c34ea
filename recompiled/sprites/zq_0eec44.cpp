// Per-frame sprite list builder: switches the bank, walks the registered sprite tables in
// priority order, collects each priority group's drawn records and writes the group, then
// finishes the bank.
#include "recompiled/sprites/gm_sprite_list.h"
#include "recompiled/zq.h"

namespace {

// Return addresses of the builder's calls. They lie below the entry A7 and nothing reads them back.
constexpr uint32_t BANK_CALL_RETURN = 0x0EEC4A;
constexpr uint32_t COLLECT_CALL_RETURN = 0x0EEC8A;
constexpr uint32_t GROUP_CALL_RETURN = 0x0EECB0;
constexpr uint32_t FINISH_CALL_RETURN = 0x0EECC8;

} // namespace

int32_t Zq_0EEC44(native_mem_t* fm, native_regs_t* r) {
    if (zq_call(fm, r, BANK_CALL_RETURN, Zq_0EF10A) < 0) return -1;
    // A debug hook the game ROM leaves at 0: called indirectly by the game, not modelled here.
    if (rd32(fm, GM_ROM_SPRITE_HOOK) != 0) return -1;
    r->d[0] = SPRITE_DESC_COUNT;
    r->a[1] = GM_SPRITE_TABLE_REGISTRY - SPRITE_DESC_SIZE;
    auto group_start = [&] {
        r->a[0] = GM_SPRITE_LIST;
        wr16(fm, GM_SPRITE_LIST_COUNT, 0);
    };
    group_start();
    for (;;) {
        r->a[1] += SPRITE_DESC_SIZE;
        zq_set_low16(&r->d[0], r->d[0] - 1);
        if (r->d[0] & 0x8000) break;
        const uint32_t desc = r->a[1];
        if (!(get(fm, desc, DESC_FLAGS) & DESC_FLAG_USED)) {
            group_start();
            continue;
        }
        wr32(fm, GM_SPRITE_TABLE_BASE, get(fm, desc, DESC_BASE));
        wr16(fm, GM_SPRITE_TABLE_SIZE, get(fm, desc, DESC_SIZE));
        wr16(fm, GM_SPRITE_TABLE_LAST, get(fm, desc, DESC_LAST));
        wr8(fm, GM_SPRITE_TABLE_KIND, get(fm, desc, DESC_KIND));
        zq_save(fm, r, ZQ_D0 | ZQ_A1);
        if (zq_call(fm, r, COLLECT_CALL_RETURN, Zq_0EEF92) < 0) return -1;
        zq_restore(fm, r, ZQ_D0 | ZQ_A1);
        const uint32_t next = desc + SPRITE_DESC_SIZE;
        const bool complete = (r->d[0] & 0xFFFF) == 0 || !(get(fm, next, DESC_FLAGS) & DESC_FLAG_USED) ||
                              get(fm, next, DESC_PRIORITY) != get(fm, desc, DESC_PRIORITY);
        if (!complete) continue;
        zq_save(fm, r, ZQ_D0 | ZQ_A1);
        if (zq_call(fm, r, GROUP_CALL_RETURN, Zq_0EECCC) < 0) return -1;
        zq_restore(fm, r, ZQ_D0 | ZQ_A1);
        group_start();
    }
    if (zq_call(fm, r, FINISH_CALL_RETURN, Zq_0EF12A) < 0) return -1;
    zq_rts(r);
    return 0;
}
