// Per-frame bookkeeping: coins and credits, the frame counter and the hand-shake that takes up a
// frame request from the tasks.
#include "recompiled/game_map.h"
#include "recompiled/zq_call.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

namespace {

// Return address of the call of the coin routine: the instruction after a 6-byte JSR (xxx).L at
// the routine's start. The value lies below the entry A7, so nothing reads it back.
constexpr uint32_t COIN_CALL_RETURN = 0x0E9A4E;

} // namespace

int32_t Zq_0E9A48(native_mem_t* fm, native_regs_t* r) {
    if (zq_call(fm, r, COIN_CALL_RETURN, Zq_0ECF58) < 0) return -1;
    wr16(fm, GM_FRAME_COUNTER, rd16(fm, GM_FRAME_COUNTER) + 1);
    if (rd8(fm, GM_FRAME_BUSY) == 0 && rd8(fm, GM_FRAME_REQUEST) != 0) {
        wr16(fm, GM_FRAME_DONE_COUNT, rd16(fm, GM_FRAME_DONE_COUNT) + 1);
        wr8(fm, GM_IRQ_ENABLE_FLAG, 0);
        wr8(fm, GM_FRAME_BUSY, 0xFF);
        wr8(fm, GM_FRAME_REQUEST, 0);
        if (rd8(fm, GM_VIDEO_UPDATE_OFF) == 0) wr8(fm, GM_VIDEO_UPDATE_OFF, 0xFF);
    }
    wr16(fm, GM_FRAME_FLAGS_WORD, 0);
    zq_rts(r);
    return 0;
}
