// Screen reset: the music stopped, line RAM reset, the round tasks ended, the panels and the HUD
// hidden, text, pivot and playfield RAM cleared, the scroll positions and the screen's records
// reset.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t ENTRY = 0x00CD86;
constexpr uint32_t MUSIC_RETURN = 0x00CDAA;
constexpr uint32_t RESET_RETURN = 0x00CDB0;
constexpr uint32_t TREE_5_RETURN = 0x00CDBC;
constexpr uint32_t TREE_6_RETURN = 0x00CDC6;
constexpr uint32_t PANELS_RETURN = 0x00CDCE;
constexpr uint32_t HUD_A_RETURN = 0x00CDD2;
constexpr uint32_t HUD_B_RETURN = 0x00CDD6;
constexpr uint32_t TEXT_RETURN = 0x00CDE0;
constexpr uint32_t PIVOT_RETURN = 0x00CDEA;
constexpr uint32_t PLAYFIELDS_RETURN = 0x00CDF0;
constexpr uint32_t SCROLL_RETURN = 0x00CDF6;
constexpr uint32_t RECORDS_RETURN = 0x00CE00;
constexpr uint32_t RECORD_LIST = 0x00BD88;
constexpr uint32_t TEXT_ATTRIBUTE = 13;
constexpr uint32_t PIVOT_SIZE = 0x10000;
constexpr uint32_t SVC_END_TASK_TREE = 0x42;

int32_t end_tree(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    return aline_call(fm, r, return_pc, r->sr, SVC_END_TASK_TREE,
                      ALINE_D0_LOW | ALINE_A0_PC | ALINE_RESTORE_SR, h_0E975E);
}
} // namespace

int32_t Zq_00CD86(native_mem_t* fm, native_regs_t* r) {
    wr16(fm, r->a[7] - 2, 1);
    if (gm_demo_gated_music(fm, r, MUSIC_RETURN, GM_MUSIC_NONE) < 0) return -1;
    if (rounds_section_reset(fm, r, RESET_RETURN) < 0) return -1;
    wr8(fm, GM_HUD_ENABLED, 0);
    zq_push16(fm, r, 5);
    if (end_tree(fm, r, TREE_5_RETURN) < 0) return -1;
    wr16(fm, r->a[7], 6);
    if (end_tree(fm, r, TREE_6_RETURN) < 0) return -1;
    r->a[7] += 2;
    if (zq_call(fm, r, PANELS_RETURN, Zq_00E9DA) < 0) return -1;
    if (zq_call(fm, r, HUD_A_RETURN, Zq_00D486) < 0) return -1;
    if (zq_call(fm, r, HUD_B_RETURN, Zq_00D294) < 0) return -1;
    zq_push16(fm, r, TEXT_ATTRIBUTE);
    if (zq_call(fm, r, TEXT_RETURN, Zq_01C78C) < 0) return -1;
    r->a[7] += 2;
    zq_push32(fm, r, PIVOT_RETURN);
    for (uint32_t i = 0; i < PIVOT_SIZE; i += 4) wr32(fm, GM_PIVOT_RAM + i, 0);
    r->a[7] += 4;
    if (zq_call(fm, r, PLAYFIELDS_RETURN, Zq_01B3E0) < 0) return -1;
    if (zq_call(fm, r, SCROLL_RETURN, Zq_006480) < 0) return -1;
    zq_push32(fm, r, RECORD_LIST);
    if (zq_call(fm, r, RECORDS_RETURN, Zq_017578) < 0) return -1;
    r->a[7] += 4;
    wr8(fm, GM_HUD_ENABLED, 1);
    // The task services hand their return address on in pc; the hook must resume at our caller's.
    r->pc = ENTRY;
    zq_rts(r);
    return 0;
}
