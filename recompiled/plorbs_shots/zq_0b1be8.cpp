// Special-plorb method: an object placed on the 8-pixel grid under the burst, without a sound.
#include "recompiled/plorbs_shots/gm_plorb_effects.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 1) | ZQ_A0 | ZQ_A3;
constexpr uint32_t ALLOC_RETURN = 0x0B1C00;
constexpr uint32_t ANIM_RETURN = 0x0B1C9E;
constexpr uint32_t SCRIPT = 0x0B2A38;
constexpr uint32_t GRID = 0xFFF8;
} // namespace

// The carry is cleared only when a record was obtained. With no sound to play, starting the script
// is the one call here that can return -1, and it comes last, after the record has been filled in.
int32_t Zq_0B1BE8(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    pfx_count(fm, PFX_COUNTER_GRID_OBJECT);
    if (pfx_allocate(fm, r, ALLOC_RETURN)) {
        const uint32_t o = r->a[3], plorb = a.l(PFX_ARG_PLORB);
        set(fm, o, SPR_STATUS, get(fm, o, SPR_STATUS) | PFX_BIT6);
        set(fm, o, OBJ_MOVE_KIND, 0);
        set(fm, o, OBJ_HITBOX_WORD, 0x1616);
        set(fm, o, OBJ_KIND, a.b(PFX_ARG_METHOD + 1));
        set(fm, o, OBJ_ROUTINE, a.l(PFX_ARG_DATA));
        set(fm, o, OBJ_CONTACT_BITS, 0);
        set(fm, o, PFX_STATE_WORD, 0);
        set(fm, o, PFX_MOTION_B, 0);
        if (!(get(fm, plorb, SPR_FACING) & PFX_PLORB_FACING_RIGHT)) {
            set(fm, o, PFX_MOTION_B, 1);
            set(fm, o, SPR_FACING, get(fm, o, SPR_FACING) | SPR_FACING_DIRECTION);
        }
        // The cell's corner is kept in PFX_GRID_X and PFX_MOTION_D, while the object stands at x 4
        // and y 7 inside the cell. A plorb at (101, 50) gives the corner (96, 48) and the position
        // (100, 55); the shift by 16 leaves the fractions zero.
        const uint32_t px = get(fm, plorb, SPR_X_INT), py = get(fm, plorb, SPR_Y_INT);
        set(fm, o, PFX_GRID_X, px & GRID);
        set(fm, o, PFX_MOTION_D, py & GRID);
        set(fm, o, SPR_X, ((px & GRID) | 4) << 16);
        set(fm, o, SPR_Y, (py | 7) << 16);
        if (pfx_start_script(fm, r, o, SCRIPT, ANIM_RETURN) < 0) return -1;
        zq_cc_put(r, CC_C, 0);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
