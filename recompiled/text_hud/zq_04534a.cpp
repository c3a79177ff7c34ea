// Score row: each player's part (the join prompt, the score with its stage digit and label, or a
// credit message) and the top score with its label; outside a game, or with the row off, the row
// is cleared and its signs dropped.
#include "recompiled/text_hud/gm_score_row.h"

#include <initializer_list>

namespace {

// Everything that differs between the two players, so that player_part can serve both. The return
// addresses are separate because each player's calls come from their own place in the 68000 code.
struct part_t {
    uint32_t player;
    uint32_t at;       // the part's first playfield cell
    uint32_t record;   // its sign
    uint32_t hud_case; // of the HUD numbers
    uint32_t hud_return;
    uint32_t stage_cell, zero_cell;
    uint32_t label, label_attribute, label_return;
    uint32_t join_return;
    uint32_t blink_return, message_return;
};
constexpr part_t PARTS[] = {
    {0, SCORE_ROW_P1, SCORE_P1_RECORD, 1, 0x04543C, SCORE_STAGE_CELL_P1, SCORE_ZERO_CELL_P1,
     SCORE_MAP_P1_LABEL, SCORE_ATTR_P1, 0x045480, 0x045416, 0x04549C, 0x0454AE},
    {1, SCORE_ROW_P2, SCORE_P2_RECORD, 2, 0x04550A, SCORE_STAGE_CELL_P2, SCORE_ZERO_CELL_P2,
     SCORE_MAP_P2_LABEL, SCORE_ATTR_P2, 0x04552A, 0x0454E4, 0x04556A, 0x04557C},
};
constexpr uint32_t TOP_HUD_RETURN = 0x04558E;
constexpr uint32_t TOP_LABEL_RETURN = 0x0455D2;
constexpr uint32_t TOP_HUD_CASE = 0;
// The join prompt uses player 1's attribute for both players.
constexpr uint32_t JOIN_ATTRIBUTE = SCORE_ATTR_P1;

// Passes the value as a long and the case as a word on top of it, then drops those 6 bytes once
// the call has succeeded.
int32_t hud_number(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t hud_case,
                   uint32_t value) {
    zq_push32(fm, r, value);
    zq_push16(fm, r, hud_case);
    if (zq_call(fm, r, return_pc, Zq_00606A) < 0) return -1;
    r->a[7] += 6;
    return 0;
}

// The stage digit picture of a stage word, at most 9.
void stage_digit(native_mem_t* fm, native_regs_t* r, uint32_t cell, uint32_t stage) {
    // The clamp keeps the lookup inside the digit table: stage 12 uses entry 9, whose picture
    // pointer is 36 bytes in.
    const uint32_t index = stage > SCORE_STAGE_DIGIT_MAX ? SCORE_STAGE_DIGIT_MAX : stage;
    zq_set_low16(&r->d[0], index);
    set(fm, cell, CELL_IMAGE, rd32(fm, SCORE_ROM_STAGE_DIGITS + 4 * index));
}

// The credit message for a player not in play (D2.b the player's state), as a subroutine.
void blink(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    // Pushed only to be popped by zq_rts at the end, so A7 is balanced and the return address is
    // left in stack memory as a real call leaves it.
    zq_push32(fm, r, return_pc);
    const uint32_t state = r->d[2] & 0xFF;
    // Bit 6 of the tick changes every 64 ticks: ticks 0 to 63 choose a message by state and coins,
    // 64 to 127 the blinking one.
    r->d[7] = (rd8(fm, GM_GAME_TICK_LOW) >> 6) & 1;
    uint32_t message;
    if (r->d[7] != 0) {
        message = state == SCORE_PLAYER_MAY_JOIN ? SCORE_ROM_MSG_BLINK_JOIN : SCORE_ROM_MSG_BLINK;
    } else if (state == SCORE_PLAYER_STATE_1) {
        message = SCORE_ROM_MSG_STATE_1;
    } else if (rd16(fm, GM_ROM_REGION_WORD) == SCORE_COIN_TWO_PRICES) {
        const uint32_t credits = rd16(fm, GM_CREDITS), units = rd16(fm, GM_COIN_UNITS);
        uint32_t price;
        bool paid;
        // A player who may join can pay with a credit or with enough coin units for the price.
        // Anyone else is measured against the second price and counts as paid only with a credit.
        if (state == SCORE_PLAYER_MAY_JOIN) {
            price = rd16(fm, GM_CREDIT_PRICE);
            zq_set_low16(&r->d[0], price);
            paid = credits != 0;
            if (!paid) {
                zq_set_low16(&r->d[1], units);
                paid = units >= price;
            }
        } else {
            price = rd16(fm, GM_CREDIT_PRICE_B);
            zq_set_low16(&r->d[0], price);
            zq_set_low16(&r->d[1], units);
            paid = credits != 0;
        }
        if (paid) {
            message = SCORE_ROM_MESSAGES;
        } else if (units != 0) {
            // With a price of 3 and 1 unit in, 2 are missing, which picks the pointer 8 bytes into
            // the table. The offset is a sign-extended word, as a 68000 word index is.
            const uint32_t missing = (price - units) & 0xFFFF;
            zq_set_low16(&r->d[0], missing);
            message = SCORE_ROM_MSG_PRICE_LEFT + static_cast<uint32_t>(zq_signed<16>((4 * missing) & 0xFFFF));
        } else {
            // No units yet, so the full price picks the message: a price of 2 reads the pointer 8
            // bytes in. Entry 0 is the one used when the start is paid.
            message = SCORE_ROM_MESSAGES + static_cast<uint32_t>(zq_signed<16>((4 * price) & 0xFFFF));
        }
    } else if (rd16(fm, GM_CREDITS) != 0) {
        message = SCORE_ROM_MESSAGES;
    } else {
        message = rd16(fm, GM_CREDIT_PRICE_B) == 1 ? SCORE_ROM_MSG_PRICE_B_ONE : SCORE_ROM_MSG_PRICE_LEFT;
    }
    // The tables hold pointers; A0 carries the chosen map back to player_part.
    r->a[0] = rd32(fm, message);
    zq_rts(r);
}

int32_t player_part(native_mem_t* fm, native_regs_t* r, const part_t& p) {
    // A pending join request comes first: the prompt replaces the score or message, and the sign
    // is dropped.
    if (rd8(fm, GM_JOIN_ENABLE) != 0 && rd8(fm, GM_JOIN_REQUEST + p.player) != 0) {
        score_flag(fm, p.record, SPR_FLAG_LIVE, false);
        return pf_copy_map(fm, r, p.join_return, SCORE_MAP_JOIN, JOIN_ATTRIBUTE, p.at);
    }
    if (rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING &&
        rd8(fm, GM_PLAYER_STATE + p.player) == GM_PLAYER_IN_PLAY) {
        const uint32_t score = rd32(fm, GM_PLAYER_SCORE + 4 * p.player);
        if (hud_number(fm, r, p.hud_return, p.hud_case, score) < 0) return -1;
        stage_digit(fm, r, p.stage_cell, rd16(fm, GM_PLAYER_STAGE + 2 * p.player));
        // Comes after the number call, so that call cannot write over the blank.
        if (score == 0) set(fm, p.zero_cell, CELL_IMAGE, GM_BLANK_DIGIT_IMAGE);
        set(fm, p.record, SPR_FLAGS, SCORE_FLAGS_SHOWN);
        return pf_copy_map(fm, r, p.label_return, p.label, p.label_attribute, p.at);
    }
    score_flag(fm, p.record, SPR_FLAG_LIVE, false);
    // blink takes the state from D2's low byte; the upper 24 bits must survive.
    r->d[2] = (r->d[2] & 0xFFFFFF00u) | rd8(fm, GM_PLAYER_STATE + p.player);
    blink(fm, r, p.blink_return);
    return pf_copy_map(fm, r, p.message_return, r->a[0], SCORE_ATTR_MESSAGE, p.at);
}

} // namespace

int32_t Zq_04534A(native_mem_t* fm, native_regs_t* r) {
    // The mode is read signed, so values from 0x80 up also count as outside a game. Modes above
    // playing still draw the row, but player_part then gives messages instead of scores.
    if (rd8s(fm, GM_GAME_MODE) < GM_GAME_MODE_PLAYING || rd8(fm, GM_HUD_ENABLED) == 0) {
        for (uint32_t rec : {SCORE_P1_RECORD, SCORE_P2_RECORD, SCORE_TOP_RECORD})
            score_flag(fm, rec, SPR_FLAG_LIVE, false);
        score_clear_line(fm, r, SCORE_ROW_P1, SCORE_ROW_CLEAR_BYTES);
        zq_rts(r);
        return 0;
    }
    if (player_part(fm, r, PARTS[0]) < 0) return -1;
    // In a one-player setting player 2's part is skipped altogether, so its cells and sign are not
    // touched here.
    if ((rd8(fm, GM_GAME_SETTINGS_LOW) & SCORE_SETTINGS_ONE_PLAYER) == 0 && player_part(fm, r, PARTS[1]) < 0)
        return -1;
    const uint32_t top = rd32(fm, GM_TOP_SCORE);
    if (hud_number(fm, r, TOP_HUD_RETURN, TOP_HUD_CASE, top) < 0) return -1;
    stage_digit(fm, r, SCORE_STAGE_CELL_TOP, rd16(fm, GM_TOP_SCORE_STAGE));
    if (top == 0) set(fm, SCORE_ZERO_CELL_TOP, CELL_IMAGE, GM_BLANK_DIGIT_IMAGE);
    // Makes the top sign live again after a call that cleared the row.
    score_flag(fm, SCORE_TOP_RECORD, SPR_FLAG_LIVE, true);
    if (pf_copy_map(fm, r, TOP_LABEL_RETURN, SCORE_MAP_TOP_LABEL, SCORE_ATTR_TOP, SCORE_ROW_TOP) < 0)
        return -1;
    zq_rts(r);
    return 0;
}
