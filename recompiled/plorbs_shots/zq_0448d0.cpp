// Shot contact with the enemies: every live enemy the shot touches is knocked out, hurt or freed
// from its plorb as the shot's enemy case says; a shielded enemy only marks both records.
#include "recompiled/plorbs_shots/gm_plorb.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {

constexpr uint32_t COLLISION_RETURN = 0x044900;
constexpr uint32_t KNOCK_OUT = 0x04494A;
constexpr uint32_t HURT_FREE = 0x0449B8;
constexpr uint32_t HURT_ANY = 0x044A40;
constexpr uint32_t NOTHING = 0x044AE6;
constexpr uint16_t KO_HIT_KIND = 3;
constexpr uint16_t HURT_HIT_KIND = 2;
constexpr uint16_t HIT_SOUND = 3;
constexpr uint16_t HIT_SOUND_SECOND = 35; // owner word nonzero

// Bonus word and points of the shot's kind, then the enemy's hit kind and behaviour 0.
int32_t hit_enemy_award(native_mem_t* fm, native_regs_t* r, uint32_t enemy, uint16_t hit_kind,
                        uint32_t award_return, uint32_t behaviour_return) {
    // A6 must still hold the shot here, after the collision call.
    const uint32_t shot = r->a[6];
    const uint32_t k = get(fm, shot, OBJ_KIND);
    set(fm, enemy, ACT_BONUS_CODE, rd16(fm, SHOT_ROM_AWARDS + 4 * k));
    r->d[2] = k;
    // Each award entry is two words, bonus code then points: kind 2 has its code at byte 8 and its
    // points at byte 10.
    r->d[1] = rd16(fm, SHOT_ROM_AWARDS + 4 * k + 2);
    plorb_award(fm, r, get(fm, shot, OBJ_OWNER), r->d[1], award_return);
    set(fm, enemy, ACT_HIT_KIND, hit_kind);
    zq_push32(fm, r, enemy);
    zq_push16(fm, r, 0);
    if (zq_call(fm, r, behaviour_return, Zq_01BE54) < 0) return -1;
    // Drops the enemy pointer and the behaviour word, 4 + 2 bytes, which the called routine leaves
    // on the stack.
    r->a[7] += 6;
    return 0;
}

// The sound follows the owner word of the shot in A6, not the enemy that was hit.
int32_t play_e_snd(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    const uint32_t code = get(fm, r->a[6], OBJ_OWNER_WORD) != 0 ? HIT_SOUND_SECOND : HIT_SOUND;
    return gm_demo_gated_sound(fm, r, return_pc, code);
}

// Whether the enemy's state lets it be hit: the ROM flag of its whole hit-kind word, a signed
// index as the word register gives it.
bool ko_allowed(native_mem_t* fm, native_regs_t* r, uint32_t enemy) {
    const uint16_t hk = get(fm, enemy, ACT_HIT_KIND);
    zq_set_low16(&r->d[1], hk);
    // A hit-kind word of 0xFFFF reads the byte just before the table, not one 65535 bytes after
    // it.
    return rd8(fm, SHOT_ROM_KO_ALLOWED + static_cast<uint32_t>(static_cast<int16_t>(hk))) != 0;
}

// Applies one enemy case to a touched enemy. An enemy that may not be hit returns 0 just like one
// that was; -1 comes only from a call that bails. The slot number e is needed only to find the
// plorb holding the enemy.
int32_t hit(native_mem_t* fm, native_regs_t* r, uint32_t target, uint32_t enemy, uint32_t e) {
    const bool is_held = (get(fm, enemy, SPR_MISC) & PLORB_MISC_FLYING) != 0;
    const bool moving = get(fm, enemy, ACT_BEHAVIOUR_NUMBER) != 0;
    switch (target) {
        case KNOCK_OUT:
            // A nonzero behaviour number skips the ROM flag, so the flag, and the D1 write made
            // with it, matter only for behaviour 0. A held enemy is refused before either.
            if (is_held || (!moving && !ko_allowed(fm, r, enemy))) return 0;
            if (hit_enemy_award(fm, r, enemy, KO_HIT_KIND, 0x044994, 0x0449AC) < 0) return -1;
            set(fm, enemy, SHOT_ENEMY_SHOT, r->a[6]);
            return 0;
        case HURT_FREE:
            // Unlike the other two cases, the ROM flag is tested here whatever the behaviour
            // number is.
            if (is_held || !ko_allowed(fm, r, enemy)) return 0;
            if (hit_enemy_award(fm, r, enemy, HURT_HIT_KIND, 0x0449FA, 0x044A12) < 0) return -1;
            return play_e_snd(fm, r, 0x044A3A);
        case HURT_ANY: {
            // Held enemies are not refused here; they are hurt like the others and then lose their
            // plorb.
            if (!moving && !ko_allowed(fm, r, enemy)) return 0;
            if (hit_enemy_award(fm, r, enemy, HURT_HIT_KIND, 0x044A80, 0x044A98) < 0) return -1;
            if (play_e_snd(fm, r, 0x044AC0) < 0) return -1;
            if (!is_held) return 0;
            // The plorb holding it bursts empty.
            const uint32_t plorb = rd32(fm, GM_ENEMY_HELD_PLORB + 4 * e);
            r->a[0] = plorb;
            // The slot may have no plorb recorded; A0 takes the zero, but nothing is written
            // through it.
            if (plorb != 0) {
                set(fm, plorb, OBJ_PLORB_STATE, PLORB_BURST_REQUESTED);
                set(fm, plorb, OBJ_HELD_ENEMY, 0);
            }
            return 0;
        }
        default: return 0; // nothing
    }
}

} // namespace

int32_t Zq_0448D0(native_mem_t* fm, native_regs_t* r) {
    const uint32_t shot = r->a[6];
    const uint32_t target = rd32(fm, SHOT_ROM_ENEMY_CASES + 4 * (r->d[0] & 0xFFFF));
    // The case is checked before any record, register or stack write, so an unknown one bails with
    // the state untouched.
    if (target != KNOCK_OUT && target != HURT_FREE && target != HURT_ANY && target != NOTHING) return -1;
    r->a[3] = GM_ENEMY_TABLE;
    zq_set_low16(&r->d[4], GM_ENEMY_COUNT - 1);
    r->d[5] = 0;
    r->d[6] = 0;
    for (uint32_t e = 0; e < GM_ENEMY_COUNT; e++) {
        // A3 and D5 are read back from the registers on each pass, so the routines called in the
        // loop must preserve them.
        const uint32_t enemy = r->a[3] + (r->d[5] & 0xFFFF);
        if ((get(fm, enemy, SPR_FLAGS) & SPR_FLAG_LIVE) &&
            (get(fm, enemy, SPR_MISC) & PLORB_MISC_NO_CONTACT) == 0) {
            zq_push32(fm, r, shot);
            zq_push32(fm, r, enemy);
            zq_push16(fm, r, 0);
            if (zq_call(fm, r, COLLISION_RETURN, Zq_016ADE) < 0) return -1;
            // The zero word pushed last is on top of the stack and is read back as the answer,
            // nonzero for a touch; then all 4 + 4 + 2 bytes are dropped.
            zq_set_low16(&r->d[1], rd16(fm, r->a[7]));
            r->a[7] += 10;
            if ((r->d[1] & 0xFFFF) != 0) {
                if (get(fm, enemy, SPR_FACING) & SHOT_ENEMY_SHIELD) {
                    set(fm, enemy, SPR_FACING, get(fm, enemy, SPR_FACING) | SHOT_FACING_SHIELDED);
                    set(fm, shot, SPR_FACING, get(fm, shot, SPR_FACING) | SHOT_FACING_SHIELDED);
                } else {
                    set(fm, shot, SPR_FACING, get(fm, shot, SPR_FACING) | SHOT_FACING_ENEMY);
                    // The shot is already marked by now, so the mark stands even if the case does
                    // nothing or the enemy may not be hit. The loop then goes on, and one shot can
                    // hit several enemies in a frame.
                    if (hit(fm, r, target, enemy, e) < 0) return -1;
                }
            }
        }
        // Skipped enemies advance the offset too, keeping D5 at e times the record size and the
        // held-plorb lookup on the right slot.
        zq_set_low16(&r->d[5], r->d[5] + ACTOR_SIZE);
        r->d[6] = e + 1;
        (void)zq_dbf(&r->d[4]);
    }
    zq_rts(r);
    return 0;
}
