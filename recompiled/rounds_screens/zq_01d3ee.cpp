// Round clear check: counts the enemies still to beat and, once none counts, starts the clear with
// its bonus: the plorbs turned into effects of a code chosen by the bonus index, the stage's list or
// the players' last score digits. 400 frames after the last enemy record has gone it declares the
// round over.
#include "recompiled/players/gm_player.h"
#include "recompiled/mover_walls/gm_record_pools.h"
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t CLEAR_WAIT = 399; // counted before round_over_flag is set on the next frame
constexpr uint32_t CLEAR_START_RETURN = 0x01D47C;
// The return address of every call inside the clear start and the plorb conversion. The game's
// own addresses of those calls are not known here; the value lies below A7, where nothing reads it
// back.
constexpr uint32_t INNER_CALL_RETURN = CLEAR_START_RETURN;

constexpr uint32_t AREA_EFFECT_AREA = 1;
constexpr uint32_t AREA_EFFECT_CODE = 313;
constexpr uint32_t INDEX_EFFECT_X = 160;
constexpr uint8_t ENEMY_MISC_HELD = 0x40; // the enemy is caught in a plorb
constexpr uint8_t PLORB_STATE_BURSTING = 6;
constexpr uint16_t CONVERT_SAVED = ZQ_DN(4, 7) | ZQ_AN(1, 2);

// The plorbs still flying, floating or bursting become effects of `code`: each lets its enemy go
// and leaves the pool and the plorb count. A subroutine taking the code word on the stack.
int32_t convert_plorbs(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t code) {
    zq_push16(fm, r, code);
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, CONVERT_SAVED);
    for (uint32_t i = 0; i < GM_PLORB_COUNT; i++) {
        const uint32_t plorb = GM_PLORB_POOL + OBJECT_SIZE * i;
        r->a[2] = plorb;
        if (!(get(fm, plorb, SPR_FLAGS) & SPR_FLAG_LIVE)) continue;
        const uint32_t state = get(fm, plorb, OBJ_PLORB_STATE);
        if (state >= 2 && state != PLORB_STATE_BURSTING) continue;
        const uint32_t held = get(fm, plorb, OBJ_HELD_ENEMY);
        if (held != 0) set(fm, held, SPR_MISC, get(fm, held, SPR_MISC) & ~ENEMY_MISC_HELD);
        wr16(fm, GM_PLORB_LIVE_COUNT, rd16(fm, GM_PLORB_LIVE_COUNT) - 1);
        set(fm, plorb, SPR_HEAD, 0);
        if (rounds_spawn(fm, r, INNER_CALL_RETURN, code, get(fm, plorb, SPR_X_INT),
                         get(fm, plorb, SPR_Y_INT)) < 0)
            return -1;
    }
    zq_restore(fm, r, CONVERT_SAVED);
    zq_rts(r);
    r->a[7] += 2;
    return 0;
}

// The effect code of the stage's own list: 1 with the code, 0 when the list has none for this
// stage, -1 (a bail) for a list without its end within the walk bound.
int32_t stage_list_code(native_mem_t* fm, uint32_t* code) {
    const uint32_t area = rd16(fm, GM_STAGE_AREA);
    const uint32_t stage = rd16(fm, GM_STAGE_NUMBER);
    uint32_t pair = rd32(fm, GM_ROUNDS_ROM_STAGE_BONUS_LISTS + 4 * (area - 1));
    for (int n = 0; n < ZQ_WALK_LIMIT; n++, pair += 4) {
        const uint32_t word = rd16(fm, pair);
        if (word & 0x8000) return 0;
        if (word == stage) {
            *code = rd16(fm, pair + 2);
            return 1;
        }
    }
    return -1;
}

// The players' last two score digits, player 2 first: a player whose two digits are equal picks
// the code of that digit; else two players in play sharing both digits pick the shared pair's.
bool digits_code(native_mem_t* fm, uint32_t* code) {
    uint32_t last[2] = {}, tens[2] = {};
    for (uint32_t p = 2; p-- > 0;) {
        if (!player_in_play(fm, p)) continue;
        const uint32_t score = rd32(fm, GM_PLAYER_SCORE + 4 * p);
        last[p] = score % 10;
        tens[p] = score / 10 % 10;
        wr8(fm, GM_ROUNDS_SCORE_DIGITS + p, last[p]);
        wr8(fm, GM_ROUNDS_SCORE_TENS + p, tens[p]);
        if (last[p] == tens[p]) {
            *code = rd16(fm, GM_ROUNDS_ROM_DIGIT_CODES + 2 * last[p]);
            return true;
        }
    }
    if (!player_in_play(fm, 0) || !player_in_play(fm, 1)) return false;
    if (last[0] != last[1] || tens[0] != tens[1]) return false;
    *code = rd16(fm, GM_ROUNDS_ROM_DIGIT_CODES + 2 * (tens[0] + GM_ROUNDS_SHARED_PAIR));
    return true;
}

// The start of the clear: a subroutine of its own, entered with its return address pushed.
int32_t clear_start(native_mem_t* fm, native_regs_t* r) {
    zq_push32(fm, r, CLEAR_START_RETURN);
    if (rd16(fm, GM_STAGE_AREA) == AREA_EFFECT_AREA &&
        rounds_spawn(fm, r, INNER_CALL_RETURN, AREA_EFFECT_CODE, 0, 0) < 0)
        return -1;
    wr16(fm, GM_ROUNDS_CLEAR_BONUS_STATE, GM_ROUNDS_BONUS_BY_INDEX);
    wr8(fm, GM_ROUND_END_BITS, rd8(fm, GM_ROUND_END_BITS) | GM_ROUNDS_END_CLEARED);
    const uint32_t index = rd16(fm, GM_ROUNDS_CLEAR_BONUS_INDEX);
    if (index != 0) {
        const uint32_t k = index - 1;
        zq_set_low16(&r->d[0], k);
        if (convert_plorbs(fm, r, INNER_CALL_RETURN, rd16(fm, GM_ROUNDS_ROM_INDEX_PLORB_CODES + 2 * k)) < 0)
            return -1;
        if (k <= GM_ROUNDS_INDEX_EXTRA_LAST &&
            rounds_spawn(fm, r, INNER_CALL_RETURN, rd16(fm, GM_ROUNDS_ROM_INDEX_EXTRA_CODES + 2 * k),
                         INDEX_EFFECT_X, 0) < 0)
            return -1;
    } else {
        wr16(fm, GM_ROUNDS_CLEAR_BONUS_STATE, GM_ROUNDS_BONUS_BY_LIST);
        uint32_t code = 0;
        const int32_t listed = stage_list_code(fm, &code);
        if (listed < 0) return -1;
        bool chosen = listed != 0;
        if (!chosen) {
            wr16(fm, GM_ROUNDS_CLEAR_BONUS_STATE, GM_ROUNDS_BONUS_BY_DIGITS);
            chosen = digits_code(fm, &code);
        }
        if (chosen) {
            zq_set_low16(&r->d[6], code);
            wr16(fm, GM_ROUNDS_CLEAR_BONUS_CODE, code);
            if (convert_plorbs(fm, r, INNER_CALL_RETURN, code) < 0) return -1;
        } else if (zq_call(fm, r, INNER_CALL_RETURN, Zq_0AFD2E) < 0) {
            return -1;
        }
    }
    player_mark_specials(fm, r, INNER_CALL_RETURN);
    r->a[7] += 4;
    return 0;
}
} // namespace

int32_t Zq_01D3EE(native_mem_t* fm, native_regs_t* r) {
    if (rd8(fm, GM_ROUND_OVER_FLAG) != 0 || rd8(fm, GM_ROUND_EVENT_FLAG) != 0) {
        zq_rts(r);
        return 0;
    }
    if (rd8(fm, GM_ENEMIES_GONE_FLAG) != 0) {
        const uint32_t count = rd16(fm, GM_ROUNDS_CLEAR_COUNT);
        wr16(fm, GM_ROUNDS_CLEAR_COUNT, count + 1);
        if (count >= CLEAR_WAIT) wr8(fm, GM_ROUND_OVER_FLAG, 1);
        zq_rts(r);
        return 0;
    }
    const bool clearing = rd8(fm, GM_ROUNDS_ROUND_CLEAR) != 0;
    uint32_t live = 0, counting = 0;
    for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
        const uint32_t e = gm_actor(i);
        if (!(get(fm, e, SPR_FLAGS) & SPR_FLAG_LIVE)) continue;
        live++;
        if (clearing) continue;
        const uint32_t hit = get(fm, e, ACT_HIT_KIND);
        const bool knocked_out = get(fm, e, ACT_BEHAVIOUR_NUMBER) == 0 && (hit == 2 || hit == 3);
        if (!knocked_out) counting++;
    }
    r->d[5] = counting;
    r->d[6] = live;
    zq_set_low16(&r->d[7], 0xFFFF);
    r->a[6] = gm_actor(GM_ENEMY_COUNT);
    if (live == 0) wr8(fm, GM_ENEMIES_GONE_FLAG, 1);
    if (!clearing && counting == 0) {
        wr8(fm, GM_ROUNDS_ROUND_CLEAR, 1);
        wr8(fm, GM_ENEMIES_GONE_FLAG, 1);
        if (clear_start(fm, r) < 0) return -1;
    }
    zq_rts(r);
    return 0;
}
