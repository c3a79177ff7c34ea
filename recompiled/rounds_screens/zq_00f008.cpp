// Round frames: counted on every frame on which task 6 is free.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t TASK_ID = 6;
constexpr uint32_t INFO_RETURN = 0x00F010;
constexpr uint32_t SVC_TASK_INFO = 0x41;
} // namespace

int32_t Zq_00F008(native_mem_t* fm, native_regs_t* r) {
    zq_push16(fm, r, TASK_ID);
    if (aline_call(fm, r, INFO_RETURN, static_cast<uint16_t>(r->sr & 0xFF10), SVC_TASK_INFO,
                   ALINE_D0_LOW | ALINE_A0_PC | ALINE_RESTORE_SR, Zq_0E974C) < 0)
        return -1;
    r->a[7] += 2;
    // The first long starts with the flags byte: its used bit is the sign.
    if (!(r->d[0] & 0x80000000u)) wr16(fm, GM_ROUND_FRAMES, rd16(fm, GM_ROUND_FRAMES) + 1);
    zq_rts(r);
    return 0;
}
