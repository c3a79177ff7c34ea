// Shot contacts, once a frame: every live shot that may touch something is tested against the
// players and the enemies by the case numbers it carries; its contact marks of the last frame are
// cleared first.
#include "recompiled/plorbs_shots/gm_plorb.h"

namespace {

constexpr uint32_t PLAYER_RETURN = 0x0446D0;
constexpr uint32_t ENEMY_RETURN = 0x0446DA;

} // namespace

int32_t Zq_0446A6(native_mem_t* fm, native_regs_t* r) {
    r->a[6] = GM_SHOT_POOL;
    zq_set_low16(&r->d[7], GM_SHOT_COUNT - 1);
    for (;;) {
        const uint32_t s = r->a[6];
        if (get(fm, s, SPR_FLAGS) & SPR_FLAG_LIVE) {
            set(fm, s, SPR_FACING, get(fm, s, SPR_FACING) & SHOT_FACING_CLEARED);
            if ((get(fm, s, SPR_MISC) & PLORB_MISC_NO_CONTACT) == 0) {
                const uint32_t bits = get(fm, s, OBJ_CONTACT_BITS);
                zq_set_low8(&r->d[6], bits);
                r->d[0] = bits & 7;
                if (r->d[0] != 0 && zq_call(fm, r, PLAYER_RETURN, Zq_0446E4) < 0) return -1;
                r->d[0] = (bits >> 3) & 7;
                if (r->d[0] != 0 && zq_call(fm, r, ENEMY_RETURN, Zq_0448D0) < 0) return -1;
            }
        }
        r->a[6] = s + OBJECT_SIZE;
        if (!zq_dbf(&r->d[7])) break;
    }
    zq_rts(r);
    return 0;
}
