// The screen reset before the ranking screen, when one is asked for: the two line-RAM sections of
// the picture reset, the playfields and the effect pool cleared. Hands back to the game's code
// after its call of the effect clear, with the word that code pushes on the stack.
#include "recompiled/hiscores/gm_ranking_screen.h"

namespace {
constexpr uint32_t FIRST_RETURN = 0x0B6698;
constexpr uint32_t SECTIONS_SLOT = 0x01C828;
constexpr uint32_t FILLED_SERVICE_RETURN = 0x01C950;
constexpr uint32_t MASKED_SERVICE_RETURN = 0x01C96C;
constexpr uint32_t CLEAR_PLAYFIELDS_RETURN = 0x0B669E;
constexpr uint32_t CLEAR_EFFECTS_RETURN = 0x0B66B0;
constexpr uint32_t RESUME = 0x0B66B8;

// The line-RAM address of a section through the A-line service, with the stack words the game
// pushes: the section, then the word chosen by screen_flip.
int32_t section_address(native_mem_t* fm, native_regs_t* r, uint32_t section, uint32_t service_return,
                        uint32_t* address) {
    const uint32_t flip = static_cast<uint32_t>(rd16s(fm, GM_SCREEN_FLIP));
    zq_push16(fm, r, section);
    zq_push16(fm, r, rd16(fm, GM_ROM_FLIP_ROW_WORD + 2 * flip));
    if (trap_a038(fm, r, service_return, r->a[7]) < 0) return -1;
    *address = r->d[0];
    r->a[7] += 4;
    return 0;
}

} // namespace

int32_t Zq_0B6692(native_mem_t* fm, native_regs_t* r) {
    if (rd8(fm, GM_SCREEN_RESET_FLAG) == 0) return -1;
    const uint32_t entry_a7 = r->a[7];
    zq_push32(fm, r, FIRST_RETURN);
    zq_push32(fm, r, SECTIONS_SLOT);
    uint32_t filled = 0, masked = 0;
    if (section_address(fm, r, GM_RANKING_SECTION_FILLED, FILLED_SERVICE_RETURN, &filled) < 0) return -1;
    if (section_address(fm, r, GM_RANKING_SECTION_MASKED, MASKED_SERVICE_RETURN, &masked) < 0) return -1;
    for (uint32_t i = 0; i < GM_RANKING_SECTION_WORDS; i++) {
        wr16(fm, filled + 2 * i, 0xFFFF);
        wr16(fm, masked + 2 * i, rd16(fm, masked + 2 * i) & GM_RANKING_SECTION_MASK);
    }
    zq_set_low16(&r->d[1], 0xFFFF);
    r->a[0] = filled + 2 * GM_RANKING_SECTION_WORDS;
    r->a[1] = masked + 2 * GM_RANKING_SECTION_WORDS;
    wr8(fm, GM_SCREEN_RESET_FLAG, 0);
    r->a[7] += 4;
    wr32(fm, r->a[7], CLEAR_PLAYFIELDS_RETURN);
    if (Zq_01B3E0(fm, r) < 0) return -1;
    if (ranking_clear_effects(fm, r, CLEAR_EFFECTS_RETURN) < 0) return -1;
    r->a[7] = entry_a7 - 2;
    wr16(fm, r->a[7], GM_RANKING_PUSHED_WORD);
    r->pc = RESUME;
    return 0;
}
