// The name entry's input step of one player, and the drawing of an entry's eight name letters.
#include "recompiled/hiscores/gm_name_entry.h"

namespace {
constexpr uint32_t LETTER_STORE_RETURN = 0x0B62AA; // where the direction routines come back to
constexpr uint32_t PREVIOUS_RETURN = 0x0B63C2;
constexpr uint32_t NEXT_RETURN = 0x0B63D4;
constexpr uint32_t STEP_SOUND_RETURN = 0x0B641A;
constexpr uint32_t END_SOUND_RETURN = 0x0B6376;
constexpr uint32_t END_EFFECT_RETURN = 0x0B63A4;
constexpr uint32_t LETTER_SOUND_RETURN = 0x0B6316;

// The letter cycling of one direction routine: its click and the step.
int32_t step_letter(native_mem_t* fm, native_regs_t* r, uint32_t own_return, bool next) {
    zq_push32(fm, r, own_return);
    zq_set_low16(&r->d[5], name_entry_step_sound(r->d[7]));
    if (name_entry_sound(fm, r, STEP_SOUND_RETURN, r->d[5] & 0xFFFF, GateClause::lets_139_through) < 0)
        return -1;
    if (next) {
        name_entry_next_letter(r);
    } else {
        name_entry_previous_letter(r);
    }
    r->a[7] += 8; // the routine's own slot and the letter store's
    return 0;
}

} // namespace

int32_t Zq_0B6284(native_mem_t* fm, native_regs_t* r) {
    const uint32_t p = r->d[7];
    const uint32_t letter_at = hiscore_index(GM_HISCORE_NAME, r->d[3], 1);
    const uint32_t input = rd8(fm, hiscore_index(GM_NAME_ENTRY_REPEAT, p, GM_INPUT_CHANNEL_SIZE));
    r->d[1] = input;
    if ((input & GM_NAME_ENTRY_BUTTON) == 0) {
        const uint32_t bits = input & GM_NAME_ENTRY_DIRECTIONS;
        zq_set_low16(&r->d[1], bits);
        if (bits == 0) {
            zq_rts(r);
            return 0;
        }
        if (!name_entry_known_direction(fm, bits)) return -1;
        zq_set_low16(&r->d[2], rd8(fm, letter_at));
        const uint32_t target = rd32(fm, GM_NAME_ENTRY_DIRECTION_TABLE + 4 * bits);
        zq_push32(fm, r, LETTER_STORE_RETURN);
        if (target == GM_NAME_ENTRY_NO_CHANGE) {
            r->a[7] += 4;
        } else if (step_letter(fm, r, target == GM_NAME_ENTRY_NEXT ? NEXT_RETURN : PREVIOUS_RETURN,
                               target == GM_NAME_ENTRY_NEXT) < 0) {
            return -1;
        }
        wr8(fm, letter_at, r->d[2] & 0xFF);
    } else {
        const uint32_t delay_at = hiscore_index(GM_NAME_ENTRY_DELAY, p, 2);
        const uint32_t state_at = hiscore_index(GM_NAME_ENTRY_STATE, p, 2);
        wr16(fm, delay_at, GM_NAME_ENTRY_LETTER_DELAY);
        const uint32_t letter = rd8(fm, letter_at);
        if (letter == GM_NAME_ENTRY_END_MARK) {
            wr16(fm, delay_at, GM_NAME_ENTRY_END_DELAY);
            const uint32_t first = (8 * r->d[6]) & 0xFFFF;
            zq_set_low16(&r->d[5], first);
            // On the first letter the end mark only waits: an empty name cannot be ended.
            if (static_cast<int16_t>(first) < static_cast<int16_t>(r->d[3] & 0xFFFF)) {
                wr8(fm, letter_at - 1, 0);
                wr8(fm, letter_at, 0);
                zq_set_low16(&r->d[5], rd16(fm, hiscore_index(GM_NAME_ENTRY_END_SOUND, p, 2)));
                if (name_entry_sound(fm, r, END_SOUND_RETURN, r->d[5] & 0xFFFF,
                                     GateClause::lets_139_through) < 0)
                    return -1;
                wr16(fm, state_at, GM_NAME_ENTRY_ENDED);
                const uint32_t column = rd8(fm, hiscore_index(GM_NAME_ENTRY_CURSOR, p, 1)) & 7;
                zq_set_low16(&r->d[1], column);
                zq_set_low16(&r->d[4], rd16(fm, GM_NAME_ENTRY_END_X + 2 * column));
                zq_set_low16(&r->d[5], rd16(fm, hiscore_index(GM_NAME_ENTRY_END_Y, p, 2)));
                if (effect_allocate(fm, r, END_EFFECT_RETURN, GM_NAME_ENTRY_END_EFFECT, r->d[4] & 0xFFFF,
                                    r->d[5] & 0xFFFF))
                    set(fm, r->a[3], GM_NAME_ENTRY_EFFECT_WORD, 0);
            }
        } else {
            zq_set_low16(&r->d[5], rd16(fm, hiscore_index(GM_NAME_ENTRY_LETTER_SOUND, p, 2)));
            if (name_entry_sound(fm, r, LETTER_SOUND_RETURN, r->d[5] & 0xFFFF, GateClause::lets_139_through) <
                0)
                return -1;
            wr16(fm, state_at,
                 letter == GM_NAME_ENTRY_BACK_MARK ? GM_NAME_ENTRY_HANDED_BACK : GM_NAME_ENTRY_LETTER);
        }
    }
    // The code runs on into the name redraw, which returns to our caller.
    return zq_tail(fm, r, Zq_0B62B0);
}

// Name letters of the record at A0 from the bytes at A2 in colour index D1.w. A letter under the
// cursor is drawn at its own code in the cursor colour with the cell's word +6 set to 0xFFFF.
int32_t Zq_0B67D0_draw(native_mem_t* fm, native_regs_t* r) {
    r->a[3] = GM_HISCORE_LETTER_SPRITES;
    const uint32_t colour = rd16(fm, hiscore_index(GM_HISCORE_NAME_COLOURS, r->d[1], 2));
    zq_set_low16(&r->d[2], colour);
    for (uint32_t i = 0; i < 8; i++) {
        const uint32_t cell = r->a[0] + GM_HISCORE_CELL_NAME + DISPLAY_CELL_SIZE * i;
        wr16(fm, cell + 6, 6);
        const uint32_t x = rd8(fm, r->a[2] + i);
        if (x > GM_HISCORE_LAST_PLAIN_LETTER) {
            set(fm, cell, CELL_ATTRIBUTE, GM_HISCORE_CURSOR_COLOUR);
            wr16(fm, cell + 6, 0xFFFF);
        } else {
            set(fm, cell, CELL_ATTRIBUTE, colour & 0xFF);
        }
        r->d[5] = rd32(fm, GM_HISCORE_LETTER_SPRITES + 4 * x);
        wr32(fm, cell, r->d[5]);
    }
    // Three further cells of the record take the name colour too.
    for (uint32_t off = 251; off <= 271; off += DISPLAY_CELL_SIZE) wr8(fm, r->a[0] + off, colour & 0xFF);
    zq_set_low16(&r->d[0], 0xFFFF);
    r->a[1] = r->a[0] + 272;
    r->a[2] += 8;
    zq_rts(r);
    return 0;
}
