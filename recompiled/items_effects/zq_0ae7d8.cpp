// Ability reward D3.w for the player D1.w: the reward's counter is raised and its ability row
// byte becomes the smaller of the reward's level and the byte + 7.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t ROM_REWARDS = 0x0AE82C; // three longs
constexpr uint32_t TARGET_RETURN = 0x0AE7DE;
constexpr uint32_t ROW_2_STAT_RETURN = 0x0AE7FA;
constexpr uint32_t ROW_1_STAT_RETURN = 0x0AE80E;
constexpr uint32_t LEVEL_3 = 3;

int32_t reward_row_2(native_mem_t* fm, native_regs_t* r) {
    items_stat_routine(fm, r, ITEMS_STAT_ROW_2, ROW_2_STAT_RETURN);
    r->a[3] = ITEMS_ROW_2;
    zq_set_low16(&r->d[5], LEVEL_3);
    zq_rts(r);
    return 0;
}
int32_t reward_row_1(native_mem_t* fm, native_regs_t* r) {
    items_stat_routine(fm, r, ITEMS_STAT_ROW_1, ROW_1_STAT_RETURN);
    r->a[3] = ITEMS_ROW_1;
    zq_set_low16(&r->d[5], LEVEL_3);
    zq_rts(r);
    return 0;
}
constexpr zq_target_t REWARDS[] = {zq_target(0x0AE7F0, reward_row_2), zq_target(0x0AE804, reward_row_1),
                                   zq_target(0x0AE818, Zq_0AE818)};
} // namespace

int32_t Zq_0AE7D8(native_mem_t* fm, native_regs_t* r) {
    const uint32_t target = rd32(fm, ROM_REWARDS + 4 * (r->d[3] & 0xFFFF));
    if (zq_call_indirect(fm, r, TARGET_RETURN, target, REWARDS) < 0) return -1;
    items_reward_level(fm, r);
    zq_rts(r);
    return 0;
}
