// Class method of the boss: a volley of four shots aimed at the target player, sharing one velocity
// and leaving one after another, each with its muzzle flash.
#include "recompiled/bosses/gm_boss.h"

namespace {
constexpr uint16_t SAVED = ZQ_D0 | ZQ_D1 | ZQ_D7 | ZQ_A0 | ZQ_A3;
constexpr uint32_t DIRECTION_RETURN = 0x0B9B8A;
constexpr uint32_t VELOCITY_RETURN = 0x0B9BB8;
constexpr uint32_t RECORD_RETURN = 0x0B9BDA;
constexpr uint32_t FLASH_RETURN = 0x0B9C48;
// One word per eight direction steps, so direction 100 reads entry 12, at byte offset 24.
constexpr uint32_t ROM_SHOT_SPEEDS = 0x0B9CC6;
constexpr uint32_t ROM_SHOT_SPRITES = 0x0B9CBE;
// One byte per shot, counted down by Zq_0B9D08: a delay of 3 lets the shot move on that routine's
// fourth call.
constexpr uint32_t ROM_SHOT_DELAYS = 0x0B9B4E;
constexpr uint32_t SHOTS = 4;
constexpr uint32_t SHOT_KIND = 7;
constexpr uint32_t SHOT_RAISE = 8;
constexpr uint32_t FLASH_RAISE = 16;
constexpr uint32_t DOWNWARD_LIMIT = 128; // aims of 128 or more fly level
} // namespace

int32_t Zq_0B9B54(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    r->a[0] = a.l(18);
    r->a[1] = rd32(fm, GM_TARGET_ACTOR);
    // Without a target nothing is fired and the stored shot velocity keeps its old value.
    if (r->a[1] != GM_TARGET_NONE) {
        uint32_t word = 0;
        if (boss_direction_to(fm, r, r->a[1], DIRECTION_RETURN, &word) < 0) return -1;
        const uint32_t d = word >> 8;
        zq_set_low16(&r->d[0], d);
        zq_set_low16(&r->d[1], rd16(fm, ROM_SHOT_SPEEDS + 2 * (d >> 3)));
        zq_push16(fm, r, d);
        zq_push16(fm, r, r->d[1]);
        // These two zero longs are the result slots: the call leaves vy at the stack top and vx
        // four bytes above it.
        zq_push32(fm, r, 0);
        zq_push32(fm, r, 0);
        if (zq_call(fm, r, VELOCITY_RETURN, Zq_0BDD3E) < 0) return -1;
        const uint32_t vx = rd32(fm, r->a[7] + 4);
        const uint32_t vy = d >= DOWNWARD_LIMIT ? 0 : rd32(fm, r->a[7]);
        // Drops both result longs and the two argument words, 4 + 4 + 2 + 2 bytes.
        r->a[7] += 12;
        wr32(fm, GM_BOSS_SHOT_VX, vx);
        // D2 is not in SAVED, so the restore at the end does not bring back its earlier value.
        r->d[2] = vy;
        wr32(fm, GM_BOSS_SHOT_VY, vy);
        // Counts 3 down to 0, and k also picks the sprite and delay entries, so the tables are
        // used from their last entry.
        for (uint32_t k = SHOTS; k-- > 0;) {
            const uint32_t s = boss_shot_record(fm, r, RECORD_RETURN);
            // A failed allocation loses only this shot and its flash; the remaining table entries
            // are still tried.
            if (s == 0) continue;
            boss_record_head(fm, s, a);
            set(fm, s, SPR_FACING, get(fm, s, SPR_FACING) | BOSS_SHOT_BIT6);
            set(fm, s, SPR_SPRITE, rd16(fm, ROM_SHOT_SPRITES + 2 * k));
            set(fm, s, BOSS_SHOT_DELAY, rd8(fm, ROM_SHOT_DELAYS + k));
            set(fm, s, OBJ_CONTACT_BITS, SHOT_KIND);
            set(fm, s, SPR_COLOUR, 0);
            set(fm, s, SPR_X, a.l(10));
            set(fm, s, SPR_Y, a.l(6));
            set(fm, s, SPR_Y_INT, a.w(6) - SHOT_RAISE);
            set(fm, s, BOSS_SHOT_VY, vy);
            set(fm, s, BOSS_SHOT_VX, vx);
            // Zq_0B9C52 takes its height from D1; the speed held there was already pushed. A boss
            // height of 200 puts the shot at 192 and the flash at 184.
            zq_set_low16(&r->d[1], a.w(6) - FLASH_RAISE);
            if (zq_call(fm, r, FLASH_RETURN, Zq_0B9C52) < 0) return -1;
        }
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
