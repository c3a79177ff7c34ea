// The start of every enemy kind initialiser, compiled once.
#include "recompiled/enemies/gm_enemy_init.h"

int32_t gm_enemy_start(native_mem_t* fm, native_regs_t* r, uint32_t a6, uint32_t slot, uint32_t long_l,
                       uint32_t lookup_return, uint32_t hitbox) {
    zq_push32(fm, r, long_l);
    zq_push16(fm, r, slot);
    // The kind lookup, with its return address and its saves of D0, D1, D2 and A0.
    zq_push32(fm, r, lookup_return);
    zq_save(fm, r, ZQ_DN(0, 2) | ZQ_A0);
    zq_restore(fm, r, ZQ_DN(0, 2) | ZQ_A0);
    r->a[7] += 4;
    const uint32_t kind = rd8(fm, GM_ENEMY_VARIANT + slot);
    if (kind == 0 && static_cast<int8_t>((rd8(fm, GM_ENEMY_VARIANT_COUNT) - 8) & 0xFF) < 0) return -1;
    wr16(fm, r->a[7], kind);
    r->a[7] += 6;
    if (kind == 0) {
        set(fm, a6, SPR_HEAD, 0); // the slot is freed
        return 0;
    }
    set(fm, a6, ACT_KIND_BYTE, kind);
    set(fm, a6, SPR_SPRITE, GM_ENEMY_START_SPRITE);
    set(fm, a6, SPR_ATTR, 0);
    set(fm, a6, SPR_COLOUR, 0);
    const uint32_t counter = rd16(fm, GM_ENEMY_DEPTH_COUNTER);
    set(fm, a6, SPR_DEPTH, (counter & 0x3F) | 0x100);
    wr16(fm, GM_ENEMY_DEPTH_COUNTER, counter + 2);
    set(fm, a6, ACT_HITBOX_WORD, hitbox);
    return static_cast<int32_t>(kind);
}
