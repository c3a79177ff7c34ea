// Sound setting bytes: the low bytes of the four words the caller pushed go to the four setting
// bytes at the top of shared RAM, the word just above the return address first.
#include "recompiled/sound_serial/gm_sound.h"

int32_t Zq_0F4624(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    for (int i = 0; i < SND_SETTINGS_COUNT; i++) wr8(fm, SND_SETTINGS_BYTES + i, a.b(5 + 2 * i));
    zq_rts(r);
    return 0;
}
