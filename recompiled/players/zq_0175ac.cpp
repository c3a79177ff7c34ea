// Demo-sound setting: demo sounds are off unless the settings word asks for them.
#include "recompiled/players/gm_player.h"

namespace {
constexpr uint16_t DEMO_SOUNDS_BIT = 0x4000;
constexpr uint8_t DEMO_SOUNDS_OFF = 0xFF;
} // namespace

int32_t Zq_0175AC(native_mem_t* fm, native_regs_t* r) {
    const bool on = (rd16(fm, GM_GAME_SETTINGS) & DEMO_SOUNDS_BIT) != 0;
    zq_cc_bit(r, on);
    wr8(fm, GM_DEMO_SOUND_OFF, on ? 0 : DEMO_SOUNDS_OFF);
    zq_rts(r);
    return 0;
}
