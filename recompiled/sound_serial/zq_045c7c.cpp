// Music end request: the playing tune fades out now, or when the running hold or gap is over.
// D0 is kept.
#include "recompiled/sound_serial/gm_music.h"

int32_t Zq_045C7C(native_mem_t* fm, native_regs_t* r) {
    zq_push32(fm, r, r->d[0]);
    if (music_end_body(fm, r) < 0) return -1;
    r->d[0] = zq_pop32(fm, r);
    zq_rts(r);
    return 0;
}
