// The large enemy's hit handling, once a frame: its colour by the hit points left, the blink after
// a hit, the damage of a hit unless it is invulnerable, and its death.
#include "recompiled/large_enemy/gm_large_enemy.h"

void large_hit_handling(native_mem_t* fm, native_regs_t* r) {
    const uint32_t e = r->a[6];
    const uint32_t quarter = rd16(fm, GM_LARGE_HP_QUARTER);
    zq_set_low16(&r->d[0], quarter);
    const bool weak = get_signed(fm, e, LARGE_HIT_POINTS) < static_cast<int16_t>(quarter);
    set(fm, e, SPR_COLOUR, weak ? LARGE_COLOUR_WEAK : LARGE_COLOUR_NORMAL);
    const uint32_t blink = get(fm, e, LARGE_BLINK);
    if (blink != 0) {
        set(fm, e, LARGE_BLINK, blink - 1);
        set(fm, e, SPR_FLAGS, get(fm, e, SPR_FLAGS) ^ LARGE_FLAGS_SHOWN);
    } else {
        set(fm, e, SPR_FLAGS, get(fm, e, SPR_FLAGS) | LARGE_FLAGS_SHOWN);
    }
    const uint32_t facing = get(fm, e, SPR_FACING);
    if (facing & LARGE_FACING_HIT) {
        if ((get(fm, e, ACT_FLAGS2) & LARGE_F2_INVULNERABLE) == 0) {
            set(fm, e, LARGE_HIT_POINTS, get(fm, e, LARGE_HIT_POINTS) - 1);
            wr16(fm, GM_BOSS_HIT_POINTS, rd16(fm, GM_BOSS_HIT_POINTS) - 1);
        }
        set(fm, e, SPR_FACING, facing & ~LARGE_FACING_HIT);
        // Only a hit outside the blink turns the colour: a second hit keeps it.
        if (get(fm, e, LARGE_BLINK) == 0) set(fm, e, SPR_COLOUR, LARGE_COLOUR_HIT);
        set(fm, e, LARGE_BLINK, LARGE_BLINK_FRAMES);
    }
    if (get_signed(fm, e, LARGE_HIT_POINTS) <= 0) {
        wr32(fm, r->a[4], GM_LARGE_AFTER_DEATH);
        set(fm, e, SPR_STATUS, get(fm, e, SPR_STATUS) | LARGE_STATUS_DEAD);
        large_start_script(fm, e, GM_LARGE_DEATH_SCRIPT);
        set(fm, e, LARGE_STATE, 0);
        set(fm, e, SPR_COLOUR, 0);
    }
}

int32_t Zq_0CCFE2(native_mem_t* fm, native_regs_t* r) {
    large_hit_handling(fm, r);
    zq_rts(r);
    return 0;
}
