// Per-frame service: timer expiry, the due deferred copies and the input refresh, bracketed by the
// CPU meter's palette marker.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq.h"

namespace {
constexpr uint32_t METER_ON = 0x00FFFFFF;
constexpr uint32_t METER_OFF = 0;
constexpr uint32_t EXPIRY_RETURN = 0x0ED766; // after the BSR to the timer expiry
constexpr uint32_t COPIES_RETURN = 0x0ED76A; // after the BSR to the deferred copies
constexpr uint32_t INPUTS_RETURN = 0x0ED76E; // after the BSR to the input refresh
} // namespace

int32_t Zq_0ED754(native_mem_t* fm, native_regs_t* r) {
    if (rd8(fm, GM_CPU_METER_FLAG) != 0) wr32(fm, GM_PALETTE_MARKER, METER_ON);
    if (zq_call(fm, r, EXPIRY_RETURN, Zq_0ED7EA) < 0) return -1;
    if (zq_call(fm, r, COPIES_RETURN, Zq_0ED8F6) < 0) return -1;
    if (zq_call(fm, r, INPUTS_RETURN, Zq_0EDC4A) < 0) return -1;
    if (rd8(fm, GM_CPU_METER_FLAG) != 0) wr32(fm, GM_PALETTE_MARKER, METER_OFF);
    zq_rts(r);
    return 0;
}
