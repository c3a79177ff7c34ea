// Shot of the first kind's shooter: a pending fire request is carried out when the firing
// animation has ended, through the kind's shot method (compiled in below).
#include "recompiled/enemies/gm_enemy_steps.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {
constexpr uint32_t SHOT_METHOD = 31;
constexpr uint32_t SHOT_ROUTINE = 0x0C49C0;
constexpr uint32_t METHOD_RETURN = 0x0BF15A;

// The shot method's record and its returns.
constexpr uint32_t SHOT_ALLOC_RETURN = 0x0C49E0;
constexpr uint32_t SHOT_ANIM_RETURN = 0x0C4A6A;
constexpr uint32_t SHOT_SOUND_RETURN = 0x0C4AA6;
constexpr uint32_t SHOT_POOL_STRIDE = 64;
constexpr uint32_t SHOT_POOL_COUNT_WORD = 43; // records - 1, as the allocator's loop counts
constexpr uint8_t SHOT_FLAGS = 0x8C;
constexpr uint32_t SHOT_HITBOX = 0x2626;
constexpr uint32_t SHOT_SCRIPT = 0x0C3290;
constexpr uint8_t SHOT_KIND_VALUE = 4;
constexpr uint32_t SHOT_X_SPEED_VALUE = 0x10000;
constexpr uint32_t SHOT_DROP = 0xC0000; // 12.0 below the enemy
constexpr uint32_t SHOT_SOUND = 68;
constexpr uint16_t SHOT_SAVED = ZQ_D0 | ZQ_D1 | ZQ_A0 | ZQ_A6;

// The first free shot_pool record, cleared in bytes 0-3 and 15, or 0; with the allocator's frame
// (base, stride, count, result long) and its saves of D0-D2 and A0 below its return address.
uint32_t allocate_shot(native_mem_t* fm, native_regs_t* r) {
    zq_push32(fm, r, GM_SHOT_POOL);
    zq_push16(fm, r, SHOT_POOL_STRIDE);
    zq_push16(fm, r, SHOT_POOL_COUNT_WORD);
    zq_push32(fm, r, 0);
    zq_push32(fm, r, SHOT_ALLOC_RETURN);
    zq_save(fm, r, ZQ_DN(0, 2) | ZQ_A0);
    uint32_t found = 0;
    for (uint32_t i = 0; i < GM_SHOT_COUNT; i++) {
        const uint32_t rec = GM_SHOT_POOL + SHOT_POOL_STRIDE * i;
        if (!(get(fm, rec, SPR_FLAGS) & SPR_FLAG_LIVE)) {
            set(fm, rec, SPR_HEAD, 0);
            set(fm, rec, SPR_TABLE_BYTE, 0);
            found = rec;
            break;
        }
    }
    zq_restore(fm, r, ZQ_DN(0, 2) | ZQ_A0);
    zq_rts(r);
    wr32(fm, r->a[7], found);
    r->a[7] += 12;
    return found;
}

// The shot method: a shot falling from just below the enemy, moving right at 1 pixel a frame.
int32_t shot_method(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SHOT_SAVED);
    const uint32_t enemy = a.l(18);
    r->a[6] = enemy;
    const uint32_t shot = allocate_shot(fm, r);
    r->a[0] = shot;
    if (shot == 0) {
        esteps_bits8(fm, enemy, SPR_STATUS, ESTEPS_STATUS_NO_RECORD, 0);
    } else {
        set(fm, shot, SPR_FLAGS, SHOT_FLAGS);
        set(fm, shot, SPR_MISC, 0);
        set(fm, shot, SPR_STATUS, 0);
        set(fm, shot, SPR_SPRITE, 0);
        set(fm, shot, SPR_ATTR, 0);
        set(fm, shot, SPR_DEPTH, 0);
        set(fm, shot, OBJ_HITBOX_WORD, SHOT_HITBOX);
        set(fm, shot, OBJ_MOVE_KIND, 0);
        set(fm, shot, SPR_COLOUR, get(fm, enemy, ACT_KIND_BYTE));
        set(fm, shot, OBJ_SCRIPT, SHOT_SCRIPT);
        set(fm, shot, OBJ_FRAME_INDEX, 0xFFFF);
        set(fm, shot, OBJ_FRAME_DELAY, 0);
        set(fm, shot, OBJ_PARENT, enemy);
        set(fm, shot, OBJ_ROUTINE, a.l(14));
        set(fm, shot, OBJ_KIND, a.w(4));
        set(fm, shot, OBJ_CONTACT_BITS, SHOT_KIND_VALUE);
        zq_push32(fm, r, shot);
        if (zq_call(fm, r, SHOT_ANIM_RETURN, Zq_0431AE) < 0) return -1;
        r->a[7] += 4;
        set(fm, shot, OBJ_FLIGHT_SPEED, SHOT_X_SPEED_VALUE);
        set(fm, shot, SPR_X, a.l(10));
        set(fm, shot, SPR_Y, a.l(6) + SHOT_DROP);
        if (gm_gated_sound(fm, r, SHOT_SOUND_RETURN, SHOT_SOUND) < 0) return -1;
    }
    zq_restore(fm, r, SHOT_SAVED);
    zq_rts(r);
    return 0;
}

const zq_target_t SHOT_METHODS[] = {zq_target(SHOT_ROUTINE, shot_method)};
} // namespace

int32_t Zq_0BF108(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    if (get(fm, a6, ESTEPS_FIRE_REQUEST) != 0 && (get(fm, a6, SPR_STATUS) & ESTEPS_STATUS_ANIM_ENDED)) {
        set(fm, a6, ESTEPS_FIRE_REQUEST, 0);
        if (class_method_call_own(fm, r, METHOD_RETURN, SHOT_METHOD, SHOT_METHODS) < 0) return -1;
    }
    zq_rts(r);
    return 0;
}
