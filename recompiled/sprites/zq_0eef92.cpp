// Sprite list collection: the live and visible records of one table go onto the list with their
// depth words.
#include "recompiled/sprites/gm_sprite_list.h"
#include "recompiled/zq.h"

int32_t Zq_0EEF92(native_mem_t* fm, native_regs_t* r) {
    const uint32_t size = rd16(fm, GM_SPRITE_TABLE_SIZE);
    const uint32_t records = rd16(fm, GM_SPRITE_TABLE_LAST) + 1;
    uint32_t record = rd32(fm, GM_SPRITE_TABLE_BASE);
    uint32_t added = 0;
    for (uint32_t i = 0; i < records; i++, record += size) {
        if ((get(fm, record, SPR_FLAGS) & SPR_FLAGS_DRAWN) != SPR_FLAGS_DRAWN) continue;
        wr32(fm, r->a[0], (record - GM_A5) << 16 | get(fm, record, SPR_DEPTH));
        r->a[0] += 4;
        added++;
    }
    wr16(fm, GM_SPRITE_LIST_COUNT, rd16(fm, GM_SPRITE_LIST_COUNT) + added);
    zq_set_low16(&r->d[1], size);
    r->d[2] = added;
    r->a[1] = record;
    zq_rts(r);
    return 0;
}
