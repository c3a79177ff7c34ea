// The stage's effect objects: the item counters reset, the rank raised in a game, the effects of the
// stage's five lists on the 8-pixel grid (each one made counted as an item), the fixed effects on the
// centre line and, on stage areas 11 to 16, one effect with a palette of its own.
#include "recompiled/plorbs_shots/gm_plorb_effects.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 3) | ZQ_A1;
constexpr uint32_t RANK_RETURN = 0x0B0A26;
constexpr uint32_t FIRST_RETURN = 0x0B0A36;
constexpr uint32_t LIST_RETURN = 0x0B0A5A;
constexpr uint32_t CENTRE_RETURN = 0x0B0A98;
constexpr uint32_t PALETTE_EFFECT_RETURN = 0x0B0AC0;
constexpr uint32_t FADE_RETURN_SPECIAL = 0x0B0B38;
constexpr uint32_t FADE_RETURN = 0x0B0B06;
constexpr uint32_t LAST_RETURN = 0x0B0B4C;

constexpr uint32_t LISTS = 0x0B0C56; // 5 longs
constexpr uint32_t LIST_COUNT = 5;
constexpr uint32_t LIST_END = 0x8000;
constexpr uint32_t CENTRE_CODES = 0x0B0C76; // 8 words by the low 3 bits of the selector
constexpr uint32_t CENTRE_CODE_SPECIAL = 0x0B0C84;
constexpr uint32_t CENTRE_SELECTOR = 0x40ECB2;
constexpr uint32_t PALETTE_SPECIAL = 0x0B0B56; // 32 longs
constexpr uint32_t PALETTE = 0x0B0BD6;
constexpr uint32_t PALETTE_LONGS = 32;
constexpr uint32_t SVC_PALETTE_FADE = 0x1F;

constexpr uint32_t FIRST_CODE = 252, PALETTE_CODE = 310, LAST_CODE = 328;
constexpr uint32_t CENTRE_X = 160, CENTRE_Y = 138, FIRST_Y = 208;
constexpr uint32_t SPECIAL_AREA = 16, FIRST_PALETTE_AREA = 11;
constexpr uint32_t RANK_STEP = 3, RANK_MOST = 30;
constexpr uint16_t PALETTE_EFFECT_DEPTH = 2000;
constexpr uint8_t PALETTE_EFFECT_COLOUR = 0xAA;

// The rank raise, compiled in: three steps in a game, never above 30.
void raise_rank(native_mem_t* fm, native_regs_t* r) {
    zq_push32(fm, r, RANK_RETURN);
    if (rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING) {
        const int32_t v = static_cast<int16_t>(rd16(fm, GM_RANK_LEVEL) + RANK_STEP);
        wr16(fm, GM_RANK_LEVEL, v > static_cast<int32_t>(RANK_MOST) ? RANK_MOST : static_cast<uint32_t>(v));
    }
    zq_rts(r);
}
} // namespace

int32_t Zq_0B0A10(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    wr8(fm, GM_ITEM_COUNTER, 0);
    wr8(fm, GM_ITEM_TAKEN_FLAGS, 0);
    wr8(fm, GM_ITEM_TAKEN_FLAGS + 1, 0);
    raise_rank(fm, r);
    (void)effect_allocate(fm, r, FIRST_RETURN, FIRST_CODE, CENTRE_X, FIRST_Y);

    // Each list is bounded by the effect pool: every effect made takes a record, and the first
    // allocation that fails ends the list.
    for (uint32_t list = LIST_COUNT; list-- > 0;) {
        zq_set_low16(&r->d[0], list);
        uint32_t at = rd32(fm, LISTS + 4 * list);
        const uint32_t code = rd16(fm, at);
        at += 2;
        for (;;) {
            const uint32_t column = rd16(fm, at);
            if (column & LIST_END) break;
            const uint32_t row = rd16(fm, at + 2);
            at += 4;
            if (!effect_allocate(fm, r, LIST_RETURN, code, (column << 3) & 0xFFFF, (row << 3) & 0xFFFF))
                break;
            wr8(fm, GM_ITEM_COUNTER, rd8(fm, GM_ITEM_COUNTER) + 1);
        }
    }

    const uint32_t area = rd16(fm, GM_STAGE_AREA);
    const uint32_t centre = area == SPECIAL_AREA && rd8(fm, GM_STAGE_ALT_FLAG) != 0
                                ? rd16(fm, CENTRE_CODE_SPECIAL)
                                : rd16(fm, CENTRE_CODES + 2 * (rd16(fm, CENTRE_SELECTOR) & 7));
    (void)effect_allocate(fm, r, CENTRE_RETURN, centre, CENTRE_X, CENTRE_Y);

    if (area >= FIRST_PALETTE_AREA && area <= SPECIAL_AREA &&
        effect_allocate(fm, r, PALETTE_EFFECT_RETURN, PALETTE_CODE, CENTRE_X, CENTRE_Y)) {
        const uint32_t e = r->a[3];
        const bool special = area == SPECIAL_AREA;
        set(fm, e, SPR_DEPTH, PALETTE_EFFECT_DEPTH);
        set(fm, e, SPR_COLOUR, PALETTE_EFFECT_COLOUR);
        set(fm, e, SPR_Y_INT, special ? 138 : 156);
        set(fm, e, OBJ_EFFECT_PARAM, special ? 4 : 5);
        // The palette transfer: source, palette RAM, 32 elements of 4 bytes with strides of 4.
        zq_push32(fm, r, special ? PALETTE_SPECIAL : PALETTE);
        zq_push32(fm, r, GM_PALETTE_EFFECT_FADE);
        zq_push16(fm, r, PALETTE_LONGS);
        zq_push16(fm, r, 4);
        zq_push16(fm, r, 4);
        zq_push16(fm, r, 4);
        if (aline_call(fm, r, special ? FADE_RETURN_SPECIAL : FADE_RETURN, r->sr, SVC_PALETTE_FADE,
                       ALINE_D0_LOW | ALINE_RESTORE_SR, Zq_0ED85C) < 0)
            return -1;
        r->a[7] += 16;
    }
    (void)effect_allocate(fm, r, LAST_RETURN, LAST_CODE, 0, 0);
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
