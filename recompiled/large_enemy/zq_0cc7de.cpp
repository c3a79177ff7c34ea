// The large enemy's class speed into D5, by the speed class.
#include "recompiled/large_enemy/gm_large_enemy.h"

int32_t Zq_0CC7DE(native_mem_t* fm, native_regs_t* r) {
    const uint32_t speed_class = rd16(fm, GM_SPEED_CLASS);
    zq_set_low16(&r->d[0], speed_class);
    r->d[5] =
        rd32(fm, GM_ROM_CLASS_SPEED_TABLE + 4 * static_cast<uint32_t>(static_cast<int16_t>(speed_class)));
    zq_rts(r);
    return 0;
}
