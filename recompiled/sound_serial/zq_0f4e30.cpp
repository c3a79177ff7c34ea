// Serial flush: the flush marker is queued and the oldest queued byte is sent. The registers keep
// their values.
#include "recompiled/sound_serial/gm_serial.h"

namespace {
constexpr uint32_t ENTRY = 0x0F4E30;
// The marker just queued keeps the ring from being empty, so the first send sends; a ring whose
// indexes say otherwise is corrupt.
constexpr int SEND_TRIES = 2;
} // namespace

int32_t Zq_0F4E30(native_mem_t* fm, native_regs_t* r) {
    const native_regs_t saved = *r;
    if (ser_queue(fm, r, ENTRY, SER_MSG_FLUSH) < 0) return -1;
    if (ser_queue(fm, r, ENTRY, SER_MSG_END) < 0) return -1;
    for (int tries = 0;; tries++) {
        if (tries == SEND_TRIES) return -1;
        if (zq_call(fm, r, ENTRY, Zq_0F4EF6) < 0) return -1;
        if (r->d[0] != 0) break;
    }
    ser_give_back(r, saved);
    zq_rts(r);
    return 0;
}
