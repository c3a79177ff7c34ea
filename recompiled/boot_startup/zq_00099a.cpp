// Start-button watch: while joining is open and credits exist, a start button of a player not in
// play sets that player's join request.
#include "recompiled/boot_startup/gm_startup.h"

int32_t Zq_00099A(native_mem_t* fm, native_regs_t* r) {
    static constexpr uint32_t pressed[] = {GM_INPUT_CHANNEL + 2, GM_INPUT_CHANNEL + 20 + 2};
    if (rd8(fm, GM_JOIN_ENABLE) != 0 && rd16(fm, GM_CREDITS) != 0) {
        for (uint32_t p = 0; p < 2; p++)
            if (rd8(fm, GM_PLAYER_STATE + p) != 2 && (rd8(fm, pressed[p]) & 0x80))
                wr8(fm, GM_JOIN_REQUEST + p, 0xFF);
    }
    zq_rts(r);
    return 0;
}
