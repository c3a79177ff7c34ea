// Bonus item taken: its side marker goes, the reward of its colour step is given, and it flies off
// the screen away from the middle.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr int32_t MIDDLE_X = 160;
constexpr uint32_t SIDE_BIT = 4; // bits 4 and 5 of round_end_bits: the side markers
constexpr uint32_t MARKER_RETURN = 0x0AEF86;
constexpr uint32_t STEP_RETURN = 0x0AEF8C;
constexpr uint32_t REWARD_RETURN = 0x0AEF92;
constexpr uint32_t ROM_REWARDS = 0x0AF1C4; // long per colour step
constexpr uint8_t FACING_NO_WRAP = 0x40;
constexpr uint8_t KIND_FLYING_OFF = 80;
constexpr uint32_t FLY_HSPEED = 0x7FFF;
constexpr uint32_t FLY_VSPEED = 0xFFFE0002; // -0x1FFFE

// The side marker clear: the side word pushed, D0 kept around it.
void clear_marker(native_mem_t* fm, native_regs_t* r, uint32_t side) {
    zq_push16(fm, r, side);
    zq_push32(fm, r, MARKER_RETURN);
    zq_push32(fm, r, r->d[0]);
    items_clear_bits8(fm, GM_ROUND_END_BITS, static_cast<uint8_t>(1u << (SIDE_BIT + side)));
    r->d[0] = zq_pop32(fm, r);
    zq_rts(r);
    r->a[7] += 2;
}

int32_t reward_ability(native_mem_t* fm, native_regs_t* r, uint32_t index) {
    zq_set_low16(&r->d[3], index);
    return zq_tail(fm, r, Zq_0AE7D8);
}
int32_t reward_1(native_mem_t* fm, native_regs_t* r) {
    return reward_ability(fm, r, 1);
}
int32_t reward_0(native_mem_t* fm, native_regs_t* r) {
    return reward_ability(fm, r, 0);
}
// The row-3 level raised by one.
int32_t reward_row_3(native_mem_t* fm, native_regs_t* r) {
    zq_set_low16(&r->d[5], 1);
    items_row3_level(fm, r);
    zq_rts(r);
    return 0;
}
constexpr zq_target_t REWARDS[] = {zq_target(0x0AEFBC, Zq_0AEFBC), zq_target(0x0AEFCA, reward_1),
                                   zq_target(0x0AEFD2, reward_0), zq_target(0x0AEFC4, reward_row_3)};
} // namespace

int32_t Zq_0AEF70(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    const uint32_t side = get_signed(fm, a4, SPR_X_INT) >= MIDDLE_X ? 1 : 0;
    zq_set_low16(&r->d[5], side);
    clear_marker(fm, r, side);
    if (zq_call(fm, r, STEP_RETURN, Zq_0AF058) < 0) return -1;
    const uint32_t reward = rd32(fm, ROM_REWARDS + 4 * (r->d[5] & 0xFFFF));
    if (zq_call_indirect(fm, r, REWARD_RETURN, reward, REWARDS) < 0) return -1;
    items_set_bits8(fm, a4, SPR_FACING, FACING_NO_WRAP);
    set(fm, a4, OBJ_EFFECT_KIND, KIND_FLYING_OFF);
    // An item at exactly the middle counts as the right side but flies left.
    set(fm, a4, ITEMS_HSPEED, get_signed(fm, a4, SPR_X_INT) > MIDDLE_X ? FLY_HSPEED : 0u - FLY_HSPEED);
    set(fm, a4, ITEMS_VSPEED, FLY_VSPEED);
    zq_rts(r);
    return 0;
}
