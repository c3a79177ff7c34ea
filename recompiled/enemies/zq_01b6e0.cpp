// Enemy driver, once a frame: each live enemy takes its class and runs its behaviour step, an
// idle one gets its colour back, and a flash counter lights the enemy in cycles of lit and dark
// frames.
#include "recompiled/enemies/gm_enemy_set.h"
#include "recompiled/zq.h"

namespace {

constexpr uint16_t SAVED = ZQ_DN(0, 1) | ZQ_AN(0, 1);

// enemy_flash: bits 24-31 cycles left, 18-23 lit reload, 12-17 lit frames left, 6-11 dark reload,
// 0-5 dark frames left.
constexpr uint32_t FLASH_FIELD = 0x3F;
constexpr int FLASH_LIT = 12, FLASH_LIT_RELOAD = 18, FLASH_DARK = 0, FLASH_DARK_RELOAD = 6, FLASH_CYCLES = 24;

uint32_t field(uint32_t v, int at) {
    return (v >> at) & FLASH_FIELD;
}
uint32_t with_field(uint32_t v, int at, uint32_t f) {
    return (v & ~(FLASH_FIELD << at)) | ((f & FLASH_FIELD) << at);
}

void flash(native_mem_t* fm, uint32_t enemy, uint32_t i) {
    const uint32_t slot = GM_ESET_FLASH + 4 * i;
    if (get(fm, enemy, ACT_BEHAVIOUR_NUMBER) == 0) {
        wr8(fm, slot, 0);
        return;
    }
    uint32_t v = rd32(fm, slot);
    // Each pass either counts a frame or uses up a cycle, so at most 256 passes.
    while ((v >> FLASH_CYCLES) != 0) {
        if (field(v, FLASH_LIT) != 0) {
            v = with_field(v, FLASH_LIT, field(v, FLASH_LIT) - 1);
            set(fm, enemy, SPR_COLOUR, GM_ESET_COLOUR_FLASH);
            break;
        }
        if (field(v, FLASH_DARK) != 0) {
            v = with_field(v, FLASH_DARK, field(v, FLASH_DARK) - 1);
            break;
        }
        v -= 1u << FLASH_CYCLES;
        if ((v >> FLASH_CYCLES) == 0) break;
        v = with_field(v, FLASH_LIT, field(v, FLASH_LIT_RELOAD));
        v = with_field(v, FLASH_DARK, field(v, FLASH_DARK_RELOAD));
    }
    wr32(fm, slot, v);
}

} // namespace

int32_t Zq_01B6E0(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    const bool hold = rd8(fm, GM_ENEMY_HOLD_FLAG) != 0, stall = rd8(fm, GM_ENEMY_STALL_FLAG) != 0;
    for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
        const uint32_t e = gm_actor(i);
        if (!eset_live(fm, e)) continue;
        const bool last = (get(fm, e, SPR_MISC) & GM_ESET_MISC_LAST) != 0;
        if (!(hold && get(fm, e, ACT_BEHAVIOUR_NUMBER) != 0)) {
            set(fm, e, ACT_CLASS,
                stall  ? GM_ESET_CLASS_STALLED
                : last ? GM_ESET_CLASS_LAST
                       : rd16(fm, GM_SPEED_CLASS));
            r->a[0] = e;
            zq_push32(fm, r, e);
            if (zq_call(fm, r, GM_ESET_DRIVER_STEP_RETURN, Zq_01BEAC) < 0) return -1;
            r->a[7] += 4;
        }
        const int32_t hit = get_signed(fm, e, ACT_HIT_KIND);
        if (get(fm, e, ACT_BEHAVIOUR_NUMBER) == 0 &&
            (hit < GM_ESET_HIT_KNOCKED || hit == GM_ESET_HIT_RESTING) &&
            (get(fm, e, SPR_FACING) & GM_ESET_FACING_MARKED) == 0) {
            const bool now_last = (get(fm, e, SPR_MISC) & GM_ESET_MISC_LAST) != 0;
            set(fm, e, SPR_COLOUR, now_last ? GM_ESET_COLOUR_LAST : get(fm, e, ACT_KIND_BYTE));
        }
        flash(fm, e, i);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
