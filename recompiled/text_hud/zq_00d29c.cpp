// Play HUD: each player's icon and lives number, the HUD frame sprite and the ten HUD cells (the
// last three item values, three blinking flag cells and four marks). Only during a game.
#include "recompiled/text_hud/gm_status_hud.h"

namespace {

constexpr uint32_t FRAME_SPRITE = 0x11D1;
constexpr uint32_t FRAME_DEPTH = 30000;
constexpr uint32_t ICON_DEPTH = 0xF800; // depth 0 less 0x800

inline uint32_t cell(uint32_t i) {
    return HUD_CELLS + DISPLAY_CELL_SIZE * i;
}

} // namespace

int32_t Zq_00D29C(native_mem_t* fm, native_regs_t* r) {
    // Checked before anything is written, so the interpreter takes over with memory and registers
    // untouched.
    if (rd8(fm, GM_GAME_MODE) != GM_GAME_MODE_PLAYING)
        return -1; // the HUD outside a game is left to the interpreter
    for (uint32_t p = 0; p < 2; p++) {
        const uint32_t rec = HUD_ICON_RECORDS + DISPLAY_RECORD_SIZE * p;
        const uint32_t player = gm_actor(GM_PLAYER_FIRST + p);
        const uint32_t lives = rd8(fm, GM_PLAYER_LIVES + p);
        if (rd8(fm, GM_PLAYER_STATE + p) == GM_PLAYER_IN_PLAY && lives != 0) {
            // The base is read signed and added to the colour table's address as a 32-bit sum, so
            // a negative base would index backwards.
            const uint32_t base = static_cast<uint32_t>(get_signed(fm, player, ACT_CHARACTER_BASE));
            hud_record(fm, rec, SPR_FLAGS_DRAWN, 0, 0, rd16(fm, HUD_ROM_ICON_SPRITES + 2 * p),
                       rd8(fm, HUD_ROM_ICON_COLOURS + base), ICON_DEPTH);
            // The number is one less than the lives held: 3 lives show 2, and the last life shows
            // 0. The test for 0 lives above keeps the subtraction from wrapping.
            wr16(fm, HUD_LIVES_SHOWN + HUD_LIVES_SHOWN_STRIDE * p,
                 lives > HUD_LIVES_MAX_SHOWN ? 9 : lives - 1);
        } else {
            hud_set_visible(fm, rec, false);
        }
    }
    // D4, A3 and A4 end as a loop over two players leaves them: the count at 2, the pointers one
    // player past the second.
    r->d[4] = 2;
    r->a[3] = gm_actor(GM_PLAYER_FIRST + 2);
    r->a[4] = HUD_LIVES_SHOWN + 2 * HUD_LIVES_SHOWN_STRIDE;
    hud_record(fm, HUD_FRAME_RECORD, SPR_FLAGS_DRAWN, 0, 0, FRAME_SPRITE, 0, FRAME_DEPTH);
    r->a[6] = HUD_FRAME_RECORD;

    for (uint32_t i = 0; i < 3; i++) {
        const uint32_t v = rd8(fm, GM_ITEM_VALUE_HISTORY + i);
        set(fm, cell(i), CELL_ATTRIBUTE, rd8(fm, HUD_ROM_ITEM_ATTRIBUTES + v));
        set(fm, cell(i), CELL_IMAGE, rd32(fm, v != 0 ? HUD_ROM_LIT : HUD_ROM_UNLIT));
    }
    // The phase flips with each tick. A clear flag alternates between attributes 0 and 2, a set
    // one between 1 and 3, while its image depends on the flag alone.
    const uint32_t phase = rd8(fm, GM_GAME_TICK_LOW) & 1, flags = rd8(fm, HUD_FLAG_BITS);
    r->d[1] = 2 * phase;
    for (uint32_t i = 0; i < 3; i++) {
        const uint32_t bit = (flags >> i) & 1;
        zq_set_low16(&r->d[2], bit + 2 * phase);
        set(fm, cell(3 + i), CELL_ATTRIBUTE, rd8(fm, HUD_ROM_FLAG_ATTRIBUTES + bit + 2 * phase));
        set(fm, cell(3 + i), CELL_IMAGE, rd32(fm, HUD_ROM_FLAG_IMAGES + 8 * i + 4 * bit));
    }
    for (uint32_t i = 0; i < 4; i++) {
        const bool lit = rd8(fm, HUD_MARKS + i) != 0;
        set(fm, cell(6 + i), CELL_IMAGE, rd32(fm, lit ? HUD_ROM_LIT : HUD_ROM_UNLIT));
        // Rewritten for each mark, so D0 leaves with the result of the fourth.
        r->d[0] = lit ? 0 : 0x0000FFFF;
    }
    r->d[7] = 0x0000FFFF;
    zq_rts(r);
    return 0;
}
