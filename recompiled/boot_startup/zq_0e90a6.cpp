// Boot step: the sound CPU leaves reset with a clean shared RAM, and the sound table is chosen:
// the game ROM's, or the tagged copy in work RAM when the ROM asks for it. A missing tag bails
// before the sound CPU is touched.
#include "recompiled/boot_startup/gm_boot.h"

int32_t Zq_0E90A6(native_mem_t* fm, native_regs_t* r) {
    uint32_t table = GM_ROM_SOUND_TABLE;
    if (rd32(fm, GB_SOUND_TABLE_SWITCH) != 0) {
        if (rd32(fm, GM_SOUND_COPY_TAG) != 0x4B4F5256u || rd8(fm, GM_SOUND_COPY_TAG + 4) != 'O') return -1;
        table = GM_SOUND_COPY_TABLE;
    }
    const uint16_t all = ZQ_DN(0, 7) | ZQ_AN(0, 6);
    zq_save(fm, r, all);
    wr16(fm, GB_SOUND_RESET_RELEASE, 0);
    for (uint32_t i = 0; i < GM_SHARED_RAM_SIZE; i += 4) wr32(fm, GM_SHARED_RAM + i, 0);
    wr32(fm, GM_SOUND_TABLE_PTR, table);
    wr8(fm, GM_SOUND_MUTE, 0);
    zq_restore(fm, r, all);
    zq_rts(r);
    return 0;
}
