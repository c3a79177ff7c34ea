// End of the name entry: one pass of the effect driver, then, once neither player has an entry to
// name any more, the high-score table is marked done.
#include "recompiled/hiscores/gm_name_entry.h"

namespace {
constexpr uint32_t DRIVER_RETURN = 0x0B5FD8;
constexpr uint32_t CHECK_SLOT = 0x0B5FDE;
constexpr uint32_t PLAYER_SLOT_A = 0x0B5FFC;
constexpr uint32_t PLAYER_SLOT_B = 0x0B6000;
} // namespace

int32_t Zq_0B5FC8(native_mem_t* fm, native_regs_t* r) {
    const uint32_t entry_a7 = r->a[7];
    // A player still naming an entry keeps the screen going in the game's own code; known before
    // the driver runs, so its sounds do not go out twice.
    if (rd8(fm, GM_HISCORE_ENTRY_SLOT + 1) != 0 || rd8(fm, GM_HISCORE_ENTRY_SLOT) != 0) return -1;
    wr16(fm, entry_a7 - 2, 1);
    wr32(fm, entry_a7 - 4, DRIVER_RETURN);
    r->a[7] = entry_a7 - 4;
    if (Zq_0AB9D8(fm, r) < 0) return -1;
    wr32(fm, entry_a7 - 4, CHECK_SLOT);
    for (uint32_t p = 2; p-- > 0;) {
        zq_set_low16(&r->d[7], p);
        r->d[6] = rd8(fm, GM_HISCORE_ENTRY_SLOT + p);
        if (r->d[6] != 0) return -1;
    }
    zq_set_low16(&r->d[7], 0xFFFF);
    for (uint32_t p = 2; p-- > 0;) {
        zq_set_low16(&r->d[7], p);
        zq_set_low16(&r->d[5], 0);
        wr32(fm, entry_a7 - 4, PLAYER_SLOT_A);
        wr32(fm, entry_a7 - 4, PLAYER_SLOT_B);
        for (int i = 0; i < 8; i++) wr32(fm, entry_a7 - 36 + 4 * static_cast<uint32_t>(i), r->d[i]);
        r->d[6] = 0;
        zq_set_low16(&r->d[7], p - 1);
    }
    wr8(fm, GM_HISCORE_PLAYER_SLOT, 1);
    r->a[7] = entry_a7;
    zq_rts(r);
    return 0;
}
