// input_misc: port 0x4A0001 with its bit 1 passed only while bit 3 of port 0x4A0000 is set.
#include "recompiled/kernel/gm_frame_services.h"
#include "recompiled/zq.h"

int32_t Zq_0EDD46(native_mem_t* fm, native_regs_t* r) {
    const uint32_t gate = (rd8(fm, GM_INPUT_STATUS_PORT) & INPUT_STATUS_GATE_BIT) ? INPUT_MISC_GATED_BIT : 0;
    wr8(fm, GM_INPUT_MISC, rd8(fm, GM_INPUT_MISC_PORT) & ((0xFFu & ~INPUT_MISC_GATED_BIT) | gate));
    zq_rts(r);
    return 0;
}
