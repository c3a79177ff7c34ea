// Screen set-up before a scene. Its code goes on after pushing a word on a stack the hook cannot
// hand back, so the routine is left to the interpreter; its work is Zq_00374A_body.
#include "recompiled/sound_serial/gm_sound_gate.h"
#include "recompiled/boot_startup/gm_startup.h"

namespace {
constexpr uint32_t MUSIC_RETURN = 0x00376C;
constexpr uint32_t RECORDS_RETURN = 0x003770;
constexpr uint32_t SECTIONS_RETURN = 0x003776;
constexpr uint32_t FIRST_CELL_RETURN = 0x01C9A0;
constexpr uint32_t SECOND_CELL_RETURN = 0x01C9BC;
constexpr uint16_t CELL_SR = 0x2704;
} // namespace

int32_t Zq_00374A_body(native_mem_t* fm, native_regs_t* r) {
    if (rd16(fm, GM_GAME_VARIANT) == 0) return -1;
    if (gm_demo_gated_music(fm, r, MUSIC_RETURN, GM_MUSIC_NONE) < 0) return -1;
    if (zq_call(fm, r, RECORDS_RETURN, Zq_0037FA) < 0) return -1;
    // The two line-RAM sections of the scene: one blanked, one given its top bits.
    zq_push32(fm, r, SECTIONS_RETURN);
    const uint32_t row = gs_row_word(fm);
    uint32_t s1 = 0, s2 = 0;
    if (aline_text_cell(fm, r, FIRST_CELL_RETURN, 0x201, row, CELL_SR, true, &s1) < 0) return -1;
    r->a[7] += 4;
    if (aline_text_cell(fm, r, SECOND_CELL_RETURN, 0x202, row, CELL_SR, true, &s2) < 0) return -1;
    r->a[7] += 4;
    for (uint32_t i = 0; i < 224; i++) {
        wr16(fm, s1 + 2 * i, 0xBBBB);
        wr16(fm, s2 + 2 * i, rd16(fm, s2 + 2 * i) | 0x01FF);
    }
    r->a[0] = s1 + 448;
    r->a[1] = s2 + 448;
    zq_set_low16(&r->d[0], 0xFFFF);
    r->a[7] += 4;
    wr8(fm, GM_SCREEN_RESET_FLAG, 0);
    r->d[7] = 1200;
    r->d[6] = 0;
    r->a[7] += 4;
    zq_push16(fm, r, 1);
    return 0;
}

int32_t Zq_00374A(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
