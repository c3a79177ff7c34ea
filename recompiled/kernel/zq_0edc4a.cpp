// The input refresh: input_misc, then the four input channel records in order.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq.h"

namespace {
constexpr uint32_t MISC_RETURN = 0x0EDC4E;   // after the BSR to the input_misc update
constexpr uint32_t RECORD_RETURN = 0x0EDC54; // after the first record's BSR; each next one 6 bytes on
constexpr uint32_t RECORD_CALL_SPACING = 6;
} // namespace

int32_t Zq_0EDC4A(native_mem_t* fm, native_regs_t* r) {
    if (zq_call(fm, r, MISC_RETURN, Zq_0EDD46) < 0) return -1;
    for (uint32_t n = 0; n < INPUT_CHANNEL_COUNT; n++) {
        r->a[0] = GM_INPUT_CHANNEL + INPUT_CHANNEL_SIZE * n;
        if (zq_call(fm, r, RECORD_RETURN + RECORD_CALL_SPACING * n, Zq_0EDC68) < 0) return -1;
    }
    zq_rts(r);
    return 0;
}
