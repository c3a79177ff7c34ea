// The helpers several plorb and shot routines share: the points award, the neighbour burst, the
// forward search for a free plorb record, the steps both creation routines take, and the gated
// sound request.
#include "recompiled/plorbs_shots/gm_plorb.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {

constexpr uint32_t COLLISION_RETURN = 0x043BCE;
constexpr uint16_t NEIGHBOUR_SAVED = ZQ_D0 | ZQ_D4 | ZQ_A0 | ZQ_A1;
constexpr uint16_t SEARCH_SAVED = ZQ_DN(0, 2) | ZQ_A0;
// A dbf count is one less than the number of passes; the same value serves as the index when no
// record is free.
constexpr uint32_t SEARCH_LAST = GM_PLORB_COUNT - 1;

} // namespace

void plorb_award(native_mem_t* fm, native_regs_t* r, uint32_t owner, uint32_t points, uint32_t return_pc) {
    r->d[0] = owner;
    zq_push16(fm, r, owner);
    zq_push32(fm, r, points);
    zq_push32(fm, r, return_pc);
    if (rd8(fm, GM_GAME_MODE) == GM_GAME_MODE_PLAYING) {
        const uint32_t at = GM_PLAYER_SCORE + 4 * owner;
        uint32_t score = rd32(fm, at) + points;
        // The sum is capped before it is stored or compared: 99999990 + 20 is kept as 99999999, so
        // the top score cannot pass the limit either.
        if (static_cast<int32_t>(score) > PLORB_SCORE_LIMIT) score = PLORB_SCORE_LIMIT;
        wr32(fm, at, score);
        const uint32_t top = rd32(fm, GM_TOP_SCORE);
        const uint32_t stage = rd16(fm, GM_PLAYER_STAGE + 2 * owner);
        zq_set_low16(&r->d[2], stage);
        // A tie leaves the top score's value alone but replaces its stage with this player's.
        const bool tie_wins = score == top && static_cast<int16_t>(stage) >= rd16s(fm, GM_TOP_SCORE_STAGE);
        if (static_cast<int32_t>(score) > static_cast<int32_t>(top) || tie_wins) {
            wr32(fm, GM_TOP_SCORE, score);
            wr16(fm, GM_TOP_SCORE_STAGE, stage);
        }
    }
    // Drops the return address, the points and the owner word (4 + 4 + 2) in one step, in or out
    // of a game.
    r->a[7] += 10;
}

int32_t plorb_neighbour_burst(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    const uint32_t plorb = r->a[6];
    zq_push32(fm, r, plorb);
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, NEIGHBOUR_SAVED);
    // D1.w counts down beside k and is not in the saved set, so the caller gets what is left of
    // it: 0xFFFF after a full pass, more than that unspent if the loop stops early.
    zq_set_low16(&r->d[1], SEARCH_LAST);
    set(fm, plorb, OBJ_HITBOX_WORD, PLORB_HITBOX_WIDE);
    for (uint32_t k = 0; k < GM_PLORB_COUNT; k++) {
        // A plorb that is not floating stops on the first pass with no neighbour tested, yet still
        // goes through the hit box reset and the return below.
        if ((get(fm, plorb, SPR_MISC) & PLORB_MISC_FLOATING) == 0) break;
        const uint32_t other = gm_object(GM_PLORB_FIRST + k);
        r->a[1] = other;
        // Only state 1 qualifies, so a plorb already marked by another burst keeps the owner it
        // got first. The mark is all that is written here; the new burst is not followed within
        // this call.
        if (other != plorb && (get(fm, other, SPR_FLAGS) & SPR_FLAG_LIVE) &&
            get(fm, other, OBJ_PLORB_STATE) == PLORB_FLOATING) {
            set(fm, other, OBJ_HITBOX_WORD, PLORB_HITBOX_WIDE);
            // The test takes both records and a word slot for its answer, 10 bytes in all; the
            // slot is on top again afterwards, and nonzero means the two touch.
            zq_push32(fm, r, other);
            zq_push32(fm, r, plorb);
            zq_push16(fm, r, 0);
            if (zq_call(fm, r, COLLISION_RETURN, Zq_016ADE) < 0) return -1;
            zq_set_low16(&r->d[4], rd16(fm, r->a[7]));
            r->a[7] += 10;
            set(fm, other, OBJ_HITBOX_WORD, PLORB_HITBOX);
            if ((r->d[4] & 0xFFFF) != 0) {
                set(fm, other, OBJ_PLORB_STATE, PLORB_BURST_BY_NEIGHBOUR);
                set(fm, other, OBJ_OWNER, get(fm, plorb, OBJ_OWNER));
            }
        }
        if (!zq_dbf(&r->d[1])) break;
    }
    set(fm, plorb, OBJ_HITBOX_WORD, PLORB_HITBOX);
    zq_restore(fm, r, NEIGHBOUR_SAVED);
    zq_rts(r);
    r->a[7] += 4;
    return 0;
}

void plorb_find_free(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    zq_push32(fm, r, GM_PLORB_POOL);
    zq_push16(fm, r, OBJECT_SIZE);
    zq_push16(fm, r, SEARCH_LAST);
    zq_push32(fm, r, 0);
    // The pushed 0 and SEARCH_LAST are the answer for a full pool, overwritten only on a find. The
    // last record gives the same index, so A6 = 0 is what tells a full pool apart.
    const uint32_t frame = r->a[7]; // the long slot; the index word lies 4 bytes above it
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, SEARCH_SAVED);
    for (uint32_t k = 0; k < GM_PLORB_COUNT; k++) {
        const uint32_t rec = gm_object(GM_PLORB_FIRST + k);
        // The lowest free index wins. The record is not marked live here, so a second search
        // before the caller does that would return the same one.
        if (get(fm, rec, SPR_FLAGS) & SPR_FLAG_LIVE) continue;
        set(fm, rec, SPR_HEAD, 0);
        set(fm, rec, SPR_TABLE_BYTE, 0);
        wr32(fm, frame, rec);
        wr16(fm, frame + 4, k);
        break;
    }
    zq_restore(fm, r, SEARCH_SAVED);
    zq_rts(r);
    r->a[6] = rd32(fm, frame);
    zq_set_low16(&r->d[7], rd16(fm, frame + 4));
    r->a[7] += 12;
}

uint32_t plorb_claim(native_mem_t* fm, native_regs_t* r, const ZqArgs& a, uint16_t saved,
                     uint32_t search_return) {
    zq_save(fm, r, saved);
    const uint32_t firer = a.l(PLORB_ARG_FIRER);
    r->a[0] = firer;
    plorb_find_free(fm, r, search_return);
    const uint32_t p = r->a[6];
    // On 0 the routine's return has already been run, so the caller must leave without restoring
    // or returning again. On success the saved registers are still on the stack and the caller has
    // to restore them.
    if (p == 0) {
        if (firer != 0) set(fm, firer, SPR_STATUS, get(fm, firer, SPR_STATUS) | PLORB_STATUS_FIRER_FULL);
        zq_restore(fm, r, saved);
        zq_rts(r);
    }
    return p;
}

void plorb_new_record(native_mem_t* fm, native_regs_t* r, const ZqArgs& a, uint32_t p,
                      uint32_t depth_return) {
    set(fm, p, SPR_SPRITE, 0);
    set(fm, p, SPR_ATTR, 0);
    (void)zq_call(fm, r, depth_return, Zq_044D7C);
    set(fm, p, OBJ_HITBOX_WORD, PLORB_HITBOX);
    set(fm, p, OBJ_MOVE_KIND, PLORB_MOVE_KIND);
    set(fm, p, OBJ_FRAME_INDEX, 0xFFFF);
    set(fm, p, OBJ_FRAME_DELAY, 0);
    set(fm, p, OBJ_ROUTINE, a.l(PLORB_ARG_ROUTINE));
}

// The firer must be a real record here, although plorb_claim accepts 0. Negation is two's
// complement: 0x00020000 becomes 0xFFFE0000, the same speed the other way.
void plorb_firer_speed(native_mem_t* fm, native_regs_t* r, uint32_t firer, uint32_t p) {
    uint32_t speed = r->d[0];
    if (get(fm, firer, SPR_FLAGS) & SPR_FLAG_DRAWN_MIRRORED) speed = 0u - speed;
    r->d[0] = speed;
    set(fm, p, OBJ_FLIGHT_SPEED, speed);
}
