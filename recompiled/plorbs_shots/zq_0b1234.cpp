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

int32_t Zq_0B1234(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    pfx_count(fm, PFX_COUNTER_FALL_OBJECT);
    if (pfx_allocate(fm, r, ALLOC_RETURN)) {
        const uint32_t o = r->a[3], plorb = a.l(PFX_ARG_PLORB);
        wr8(fm, o + SPR_STATUS, rd8(fm, o + SPR_STATUS) | PFX_BIT6);
        wr8(fm, o + SPR_FACING, rd8(fm, o + SPR_FACING) | PFX_BIT6);
        wr16(fm, o + OBJ_MOVE_KIND, 0);
        wr16(fm, o + OBJ_HITBOX, 0x1515);
        wr8(fm, o + PFX_KIND, a.b(PFX_ARG_METHOD + 1));
        wr32(fm, o + PFX_DATA, a.l(PFX_ARG_DATA));
        wr8(fm, o + PFX_HIT_CLASS, 8);
        wr16(fm, o + PFX_STATE, 0);
        wr32(fm, o + PFX_MOTION_C, 0x30000);
        if (pfx_owner_sound(fm, r, SOUND_TABLE, a.w(PFX_ARG_OWNER), SOUND_RETURN,
                            GateClause::lets_139_through) < 0)
            return -1;
        uint32_t x = rd32(fm, plorb + SPR_X) + SIDE_OFFSET;
        if (!(rd8(fm, plorb + SPR_FACING) & PFX_PLORB_FACING_RIGHT)) {
            x = rd32(fm, plorb + SPR_X) - SIDE_OFFSET;
            wr8(fm, o + SPR_FACING, rd8(fm, o + SPR_FACING) | SPR_FACING_DIRECTION);
        }
        wr32(fm, o + SPR_X, x);
        wr32(fm, o + SPR_Y, rd32(fm, plorb + SPR_Y));
        if (pfx_start_script(fm, r, o, SCRIPT, ANIM_RETURN) < 0) return -1;
        zq_cc_put(r, CC_C, 0);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
