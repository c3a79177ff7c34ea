// The high-score check at the end of a game: the zoom words cleared, the difficulty counter reset,
// the players' scores ranked into the table and the name-entry slots handed out. Without a slot the
// game's own code goes on elsewhere; with one the routine ends with its return address left on the
// stack for the wrapper.
#include "recompiled/hiscores/gm_hiscore.h"

namespace {
constexpr uint32_t ZOOM_WORDS[] = {GM_ZOOM_PARAM, GM_ZOOM_ORIGIN_X, GM_ZOOM_ORIGIN_Y, GM_ZOOM_CENTRE_X,
                                   GM_ZOOM_CENTRE_Y};
constexpr uint32_t RANK_RETURN = 0x0B5C56;
constexpr uint32_t RANKING_RETURN = 0x0B5C5C;
constexpr uint32_t SLOTS_RETURN = 0x0B5C5E;
} // namespace

int32_t Zq_0B5C3C(native_mem_t* fm, native_regs_t* r) {
    for (const uint32_t w : ZOOM_WORDS) wr16(fm, w, 0);
    if (zq_call(fm, r, RANK_RETURN, Zq_0B2B46) < 0) return -1;
    if (zq_call(fm, r, RANKING_RETURN, Zq_0B5E58) < 0) return -1;
    if (zq_call(fm, r, SLOTS_RETURN, Zq_0B5F34) < 0) return -1;
    if (rd16(fm, GM_HISCORE_ENTRY_SLOT) == 0) return -1;
    return 0;
}
