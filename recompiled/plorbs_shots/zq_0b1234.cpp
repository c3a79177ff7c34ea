// Special-plorb method: an object set down beside the burst that plays its animation and then falls.
#include "recompiled/plorbs_shots/gm_plorb_effects.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 1) | ZQ_A0 | ZQ_A3;
constexpr uint32_t ALLOC_RETURN = 0x0B124C;
constexpr uint32_t SOUND_RETURN = 0x0B12BE;
constexpr uint32_t ANIM_RETURN = 0x0B1300;
constexpr uint32_t SOUND_TABLE = 0x0B130A;
constexpr uint32_t SCRIPT = 0x0B2A04;
constexpr uint32_t SIDE_OFFSET = 0x100000; // 16.0
} // namespace

// The carry is the answer: cleared once the object is set up, otherwise left as the failed
// allocation set it. The use is counted before the allocation, so a failed one counts too. A
// negative result from the sound or script call returns at once, without restoring registers or
// popping the return address.
int32_t Zq_0B1234(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    pfx_count(fm, PFX_COUNTER_FALL_OBJECT);
    if (pfx_allocate(fm, r, ALLOC_RETURN)) {
        // pfx_allocate leaves the new record in A3; zq_restore later gives the caller its own A3
        // back.
        const uint32_t o = r->a[3], plorb = a.l(PFX_ARG_PLORB);
        set(fm, o, SPR_STATUS, get(fm, o, SPR_STATUS) | PFX_BIT6);
        set(fm, o, SPR_FACING, get(fm, o, SPR_FACING) | PFX_BIT6);
        set(fm, o, OBJ_MOVE_KIND, 0);
        set(fm, o, OBJ_HITBOX_WORD, 0x1515);
        set(fm, o, OBJ_KIND, a.b(PFX_ARG_METHOD + 1));
        set(fm, o, OBJ_ROUTINE, a.l(PFX_ARG_DATA));
        set(fm, o, OBJ_CONTACT_BITS, 8);
        set(fm, o, PFX_STATE_WORD, 0);
        set(fm, o, PFX_MOTION_C, 0x30000);
        if (pfx_owner_sound(fm, r, SOUND_TABLE, a.w(PFX_ARG_OWNER), SOUND_RETURN,
                            GateClause::lets_139_through) < 0)
            return -1;
        // A plorb at x 160.0 puts the object at 176.0 when it faces right and at 144.0 otherwise,
        // where the direction bit is set as well.
        uint32_t x = get(fm, plorb, SPR_X) + SIDE_OFFSET;
        if (!(get(fm, plorb, SPR_FACING) & PFX_PLORB_FACING_RIGHT)) {
            x = get(fm, plorb, SPR_X) - SIDE_OFFSET;
            set(fm, o, SPR_FACING, get(fm, o, SPR_FACING) | SPR_FACING_DIRECTION);
        }
        set(fm, o, SPR_X, x);
        set(fm, o, SPR_Y, get(fm, plorb, SPR_Y));
        if (pfx_start_script(fm, r, o, SCRIPT, ANIM_RETURN) < 0) return -1;
        zq_cc_put(r, CC_C, 0);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
