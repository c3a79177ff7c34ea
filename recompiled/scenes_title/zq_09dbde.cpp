// Line RAM and palettes of a scene: the two line-RAM sections reset, every palette block freed and
// the scene's palettes loaded. Its ending is the palette loader's, which the hook cannot hand back,
// so the routine is left to the interpreter; its work is Zq_09DBDE_body.
#include "recompiled/panels_displays/gm_palette_blocks.h"

namespace {

constexpr uint32_t SECTIONS_RETURN = 0x09DBE4;
constexpr uint32_t FIRST_SECTION_RETURN = 0x01C94E;
constexpr uint32_t SECOND_SECTION_RETURN = 0x01C96A;
constexpr uint32_t FREE_RETURN = 0x09DBEA;
constexpr uint32_t LOAD_RETURN = 0x09DBFC;
constexpr uint32_t PALETTES = 0x09DDB2; // ROM list
constexpr uint32_t SECTION_WORDS = 224;

// One section's line-RAM address through service 0x38, its two words removed afterwards.
int32_t line_a_constprop(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t section,
                         uint32_t* at) {
    const uint32_t row =
        rd16(fm, GM_ROM_FLIP_ROW_WORD + static_cast<uint32_t>(2 * int32_t(rd16s(fm, GM_SCREEN_FLIP))));
    zq_set_low16(&r->d[0], row);
    if (aline_text_cell(fm, r, return_pc, section, row, r->sr, false, at) < 0) return -1;
    r->a[7] += 4;
    return 0;
}

} // namespace

int32_t Zq_09DBDE_body(native_mem_t* fm, native_regs_t* r) {
    zq_push32(fm, r, SECTIONS_RETURN);
    uint32_t s1 = 0, s2 = 0;
    if (line_a_constprop(fm, r, FIRST_SECTION_RETURN, 0x201, &s1) < 0) return -1;
    if (line_a_constprop(fm, r, SECOND_SECTION_RETURN, 0x202, &s2) < 0) return -1;
    for (uint32_t i = 0; i < SECTION_WORDS; i++) {
        wr16(fm, s1 + 2 * i, 0xFFFF);
        wr16(fm, s2 + 2 * i, rd16(fm, s2 + 2 * i) & 0xFE00);
    }
    r->a[0] = s1 + 2 * SECTION_WORDS;
    r->a[1] = s2 + 2 * SECTION_WORDS;
    zq_set_low16(&r->d[1], 0xFFFF);
    wr8(fm, GM_SCREEN_RESET_FLAG, 0);
    r->a[7] += 4;
    if (zq_call(fm, r, FREE_RETURN, Zq_09B918) < 0) return -1;
    zq_push32(fm, r, PALETTES);
    zq_push32(fm, r, 0);
    zq_push16(fm, r, 1);
    return zq_call(fm, r, LOAD_RETURN, Zq_09B942_body);
}

int32_t Zq_09DBDE(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
