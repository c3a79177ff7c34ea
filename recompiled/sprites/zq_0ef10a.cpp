// Sprite bank switch: the other bank is written this frame, from its top, with a fresh count of
// free entries.
#include "recompiled/sprites/gm_sprite_list.h"
#include "recompiled/zq.h"

int32_t Zq_0EF10A(native_mem_t* fm, native_regs_t* r) {
    wr8(fm, GM_SPRITE_BANK_BYTE, rd8(fm, GM_SPRITE_BANK_BYTE) ^ 1);
    const uint32_t bank = rd16(fm, GM_SPRITE_BANK);
    zq_set_low16(&r->d[0], bank);
    wr32(fm, GM_SPRITE_WRITE_POS, rd32(fm, GM_ROM_SPRITE_BANK_TOPS + 4 * bank) + 6);
    wr16(fm, GM_SPRITE_FREE_COUNT, GM_SPRITE_ENTRIES_PER_FRAME);
    zq_rts(r);
    return 0;
}
