// Sprite list finish: the entry below the last written one is ended, entries the bank used in its
// previous frame and not in this one are blanked, and the control words are set.
#include "recompiled/sprites/gm_sprite_list.h"
#include "recompiled/zq.h"

namespace {
constexpr uint32_t CONTROL_CALL_RETURN = 0x0EF1A6;
// A bank holds 2048 entries; a longer blanking run means the low marks are corrupt.
constexpr uint32_t MAX_BLANKED = 2048;
} // namespace

int32_t Zq_0EF12A(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = rd32(fm, GM_SPRITE_WRITE_POS);
    const uint32_t bank = rd16(fm, GM_SPRITE_BANK);
    wr16(fm, p - 14, 0);
    const uint32_t mark = GM_SPRITE_BANK_LOW + 4 * bank;
    const uint32_t o = rd32(fm, mark);
    wr32(fm, mark, p - 6);
    if (o != 0 && o < p - 6) {
        const uint32_t n = (p - 6 - o) / SPRITE_ENTRY_SIZE + 1;
        if (n > MAX_BLANKED) return -1;
        for (uint32_t i = 0; i < n; i++) wr16(fm, p - 22 - SPRITE_ENTRY_SIZE * i, 0);
    }
    if (zq_call(fm, r, CONTROL_CALL_RETURN, Zq_0EF230) < 0) return -1;
    const uint32_t word =
        rd16(fm, GM_SPRITE_CONTROL_WORD) | rd16(fm, rd32(fm, GM_ROM_SPRITE_BANK_CONTROL + 4 * bank) + 2);
    wr16(fm, GM_SPRITE_CONTROL_SLOT_0, word);
    wr16(fm, GM_SPRITE_CONTROL_SLOT_1, word);
    zq_rts(r);
    return 0;
}
