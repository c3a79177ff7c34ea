// The stage animation object: a shot-pool record with the animation script of the stage area,
// standing above the screen's top edge at its centre until it descends.
#include "recompiled/plorbs_shots/gm_plorb_effects.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 1) | ZQ_A0 | ZQ_A3;
constexpr uint32_t ALLOC_RETURN = 0x0B25AC;
constexpr uint32_t ANIM_RETURN = 0x0B25DE;
constexpr uint32_t SCRIPTS = 0x0B261E;   // 32 longs by (stage_area - 1) AND 31; 0 = none
constexpr uint32_t START_X = 0x00A00000; // 160.0
constexpr uint32_t START_Y = 0xFFF00000; // -16.0
constexpr uint8_t PAUSE_FRAMES = 60;
} // namespace

int32_t Zq_0B259E(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    r->a[0] = a.l(PFX_ARG_PLORB);
    if (pfx_allocate(fm, r, ALLOC_RETURN)) {
        const uint32_t o = r->a[3];
        set(fm, o, SPR_STATUS, get(fm, o, SPR_STATUS) | PFX_BIT6);
        const uint32_t index = (rd16(fm, GM_STAGE_AREA) - 1) & 31;
        zq_set_low16(&r->d[0], index);
        const uint32_t script = rd32(fm, SCRIPTS + 4 * index);
        set(fm, o, OBJ_SCRIPT, script);
        if (script == 0) {
            set(fm, o, SPR_HEAD, 0); // no animation for this area: the record is given back
        } else {
            if (pfx_start_script(fm, r, o, script, ANIM_RETURN) < 0) return -1;
            set(fm, o, OBJ_HITBOX_WORD, 0);
            set(fm, o, OBJ_ROUTINE, a.l(PFX_ARG_DATA));
            set(fm, o, OBJ_KIND, a.b(PFX_ARG_METHOD + 1));
            set(fm, o, OBJ_CONTACT_BITS, 0);
            set(fm, o, PFX_STATE_WORD, 0);
            set(fm, o, SPR_X, START_X);
            set(fm, o, SPR_Y, START_Y);
            set(fm, o, PFX_PAUSE_FRAMES, PAUSE_FRAMES);
        }
        zq_cc_put(r, CC_C, 0);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
