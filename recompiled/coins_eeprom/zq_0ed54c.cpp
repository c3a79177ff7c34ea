// Coin sound: one sound for each pending coin, every fifth frame. Code 139 passes every mute gate.
#include "recompiled/coins_eeprom/gm_coins.h"
#include "recompiled/zq.h"

namespace {
// The return address of the sound request's call; it lies below A7, where nothing reads it back.
constexpr uint32_t REQUEST_CALL_RETURN = 0x0ED5AA;
} // namespace

int32_t Zq_0ED54C(native_mem_t* fm, native_regs_t* r) {
    const uint32_t pending = rd8(fm, GM_COIN_SOUND_PENDING);
    const uint32_t phase = rd8(fm, GM_COIN_SOUND_PHASE);
    if (pending == 0) {
        wr8(fm, GM_COIN_SOUND_PHASE, 0);
    } else if (phase == COIN_SOUND_LAST_PHASE) {
        wr8(fm, GM_COIN_SOUND_PHASE, 0);
        wr8(fm, GM_COIN_SOUND_PENDING, pending - 1);
        if (rd8(fm, GM_COIN_INHIBIT) == 0) {
            wr16(fm, GM_LAST_SOUND, COIN_SOUND_CODE);
            zq_push16(fm, r, COIN_SOUND_CODE);
            if (zq_call(fm, r, REQUEST_CALL_RETURN, Zq_0F42E6) < 0) return -1;
            r->a[7] += 2;
        }
    } else {
        wr8(fm, GM_COIN_SOUND_PHASE, phase + 1);
    }
    zq_rts(r);
    return 0;
}
