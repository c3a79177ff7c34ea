// Special-plorb method: a homing shot that locks onto an enemy its owner has not sent too many at.
// Without such an enemy the shot is dropped again after its sound.
#include "recompiled/plorbs_shots/gm_plorb_effects.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 1) | ZQ_A0 | ZQ_A3;
constexpr uint32_t ALLOC_RETURN = 0x0B2284;
constexpr uint32_t RANDOM_RETURN = 0x0B22BA;
constexpr uint32_t VELOCITY_RETURN = 0x0B22DA;
constexpr uint32_t SOUND_RETURN = 0x0B2322;
constexpr uint32_t PICK_RETURN = 0x0B2366;
constexpr uint32_t SOUND_TABLE = 0x0B23BA;
constexpr uint32_t SPRITE_TABLE = 0x0B239A;
constexpr uint32_t SPEED = 64;
constexpr uint8_t HIT_CLASS = 56;
constexpr uint32_t LIFT = 8; // the shot starts 8 pixels below the plorb
// An enemy is a target while its owner has sent at most this many shots at it.
constexpr int8_t MOST_SHOTS = 4;
constexpr uint16_t PICK_SAVED = ZQ_DN(5, 7) | ZQ_A2 | ZQ_A3;

// The target pick, compiled in. From its entry A7: +4 the index word, +6 the enemy long (both
// answers), +10 the owner's bit 0.
void pick_target(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, PICK_SAVED);
    const uint32_t counters = GM_HOMING_COUNTER_TABLE + (a.w(10) & 1 ? 16 : 0);
    for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
        const uint32_t enemy = gm_actor(i);
        const int8_t shots = static_cast<int8_t>(rd8(fm, counters + i));
        // A count of 4 still passes and becomes 5, after which the enemy is skipped; starting from
        // 0, that is five shots per owner.
        if (shots > MOST_SHOTS || !(get(fm, enemy, SPR_FLAGS) & SPR_FLAG_LIVE) ||
            get(fm, enemy, ACT_BEHAVIOUR_NUMBER) == 0)
            continue;
        wr8(fm, counters + i, shots + 1);
        a.set_w(4, i);
        a.set_l(6, enemy);
        break;
    }
    zq_restore(fm, r, PICK_SAVED);
    zq_rts(r);
}
} // namespace

int32_t Zq_0B2276(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    const uint32_t plorb = a.l(PFX_ARG_PLORB);
    r->a[0] = plorb;
    if (pfx_allocate(fm, r, ALLOC_RETURN)) {
        const uint32_t o = r->a[3];
        set(fm, o, SPR_STATUS, get(fm, o, SPR_STATUS) | PFX_BIT6);
        set(fm, o, SPR_FACING, get(fm, o, SPR_FACING) | PFX_BIT6);
        set(fm, o, OBJ_HITBOX_WORD, 0x1212);
        set(fm, o, OBJ_MOVE_KIND, 0);
        set(fm, o, OBJ_ROUTINE, a.l(PFX_ARG_DATA));
        set(fm, o, OBJ_KIND, a.b(PFX_ARG_METHOD + 1));
        set(fm, o, OBJ_CONTACT_BITS, HIT_CLASS);
        set(fm, o, PFX_STATE_WORD, 0);

        if (zq_call(fm, r, RANDOM_RETURN, Zq_00657A) < 0) return -1;
        const uint32_t random = rd32(fm, GM_XORSHIFT_STATE);
        // Only the low word is masked, as a word-sized AND would do: 0x12345678 becomes
        // 0x12340078.
        r->d[0] = (random & 0xFFFF0000) | (random & 0xFF);
        zq_push16(fm, r, random & 0xFF);
        zq_push16(fm, r, SPEED);
        // These two zero longs are room for the answers, read back below with the x speed at A7 +
        // 4 and the y speed at A7. The 12 bytes dropped are both longs and the two argument words.
        zq_push32(fm, r, 0);
        zq_push32(fm, r, 0);
        if (zq_call(fm, r, VELOCITY_RETURN, Zq_0BDD3E) < 0) return -1;
        set(fm, o, PFX_MOTION_C, rd32(fm, r->a[7] + 4));
        set(fm, o, PFX_VY, rd32(fm, r->a[7]));
        r->a[7] += 12;

        const uint32_t owner = a.w(PFX_ARG_OWNER);
        set(fm, o, OBJ_OWNER, owner);
        if (pfx_owner_sound(fm, r, SOUND_TABLE, owner, SOUND_RETURN, GateClause::lets_139_through) < 0)
            return -1;
        if (!(get(fm, plorb, SPR_FACING) & PFX_PLORB_FACING_RIGHT)) {
            set(fm, o, SPR_FACING, get(fm, o, SPR_FACING) | SPR_FACING_DIRECTION);
            set(fm, o, PFX_MOTION_C, 0u - get(fm, o, PFX_MOTION_C));
        }
        // The counter runs from 0 to 15 and back to 0, giving successive shots the next of the
        // table's 16 sprites. It moves on even if the shot is then dropped.
        const uint32_t n = (rd16(fm, PFX_HOMING_SPRITE_COUNTER) + 1) & 15;
        wr16(fm, PFX_HOMING_SPRITE_COUNTER, n);
        zq_set_low16(&r->d[0], n);
        set(fm, o, SPR_SPRITE, rd16(fm, SPRITE_TABLE + 2 * n));

        // Pushed in reverse of the layout pick_target reads: with the return address on top, the
        // index is at +4, the enemy at +6 and the owner's bit at +10. Once that address is popped,
        // the answers are at A7 and A7 + 2.
        zq_push16(fm, r, owner & 1);
        zq_push32(fm, r, 0);
        zq_push16(fm, r, 0);
        zq_push32(fm, r, PICK_RETURN);
        pick_target(fm, r);
        const uint32_t index = rd16(fm, r->a[7]), enemy = rd32(fm, r->a[7] + 2);
        r->a[7] += 8;
        set(fm, o, PFX_TARGET_INDEX, index);
        // The address is tested, not the index, because 0 is also the index of the first enemy.
        // The carry is cleared below either way, so a dropped shot is reported like one that
        // flies.
        if (enemy == 0) {
            pfx_remove(fm, o);
        } else {
            set(fm, o, PFX_HOMING_TARGET, enemy);
            set(fm, o, SPR_X, get(fm, plorb, SPR_X));
            set(fm, o, SPR_Y, get(fm, plorb, SPR_Y));
            set(fm, o, SPR_Y_INT, get(fm, o, SPR_Y_INT) + LIFT);
        }
        zq_cc_put(r, CC_C, 0);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
