// A falling item with gravity: it cannot be picked up while rising, lands as kind 5 (kind 7 for
// type 34), and is kept between the side walls.
#include "recompiled/items_effects/gm_items.h"

namespace {
// Moves a falling item one frame: the vertical speed picks the rising or falling rules, a landing
// ends the frame at once, and otherwise position, gravity, animation and collection follow in that
// order. The flags byte carries state between these steps and from frame to frame.
constexpr int32_t RISING_BELOW = 2; // vertical speed words below this: still rising
constexpr uint32_t DEPTH_STEP = 1536;
constexpr uint32_t TYPE_SLOW_LANDING = 34;
constexpr uint8_t KIND_SLOW_LANDING = 7;
constexpr int32_t LEFT_WALL = 24;
constexpr int32_t RIGHT_WALL = 296;
constexpr int32_t GRAVITY = 0x4000;
constexpr int32_t TOP_SPEED = 0x70000;
constexpr uint32_t ANIM_RETURN = 0x0ACEF6;
constexpr uint32_t COLLECT_RETURN = 0x0AC834;
} // namespace

namespace {
bool stats_carried(native_mem_t* fm, uint32_t a4) {
    return items_stats_carried(fm, items_type_of(fm, get(fm, a4, OBJ_EFFECT_CODE)),
                               ITEMS_STATS_ROM_NO_RETURN);
}
} // namespace

int32_t Zq_0ACE70(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    if (get(fm, a4, ITEMS_VSPEED_INT) < RISING_BELOW) {
        // Drops a pickup flagged during the rise, so the collection test at the end does not act
        // on it.
        items_clear_bits8(fm, a4, OBJ_EFFECT_FLAGS, ITEMS_FLAG_COLLECTED);
    } else {
        // Once set, this flag keeps later frames from subtracting DEPTH_STEP again.
        if (!(get(fm, a4, OBJ_EFFECT_FLAGS) & ITEMS_FLAG_FALLING)) {
            items_set_bits8(fm, a4, OBJ_EFFECT_FLAGS, ITEMS_FLAG_FALLING);
            set(fm, a4, SPR_DEPTH, get(fm, a4, SPR_DEPTH) - DEPTH_STEP);
        }
        items_clear_bits8(fm, a4, SPR_STATUS, SPR_STATUS_NO_MOVE_TEST);
        if (get(fm, a4, SPR_STATUS) & SPR_STATUS_LANDED) {
            const bool slow = items_type_of(fm, get(fm, a4, OBJ_EFFECT_CODE)) == TYPE_SLOW_LANDING;
            set(fm, a4, OBJ_EFFECT_KIND, slow ? KIND_SLOW_LANDING : ITEMS_KIND_ANIMATED);
            zq_rts(r);
            return 0;
        }
    }
    set(fm, a4, SPR_X, get(fm, a4, SPR_X) + get(fm, a4, ITEMS_HSPEED));
    const int32_t x = get_signed(fm, a4, SPR_X_INT);
    if (x < LEFT_WALL) set(fm, a4, SPR_X_INT, LEFT_WALL);
    if (x > RIGHT_WALL) set(fm, a4, SPR_X_INT, RIGHT_WALL);
    // The old speed moves the item; the gravity added below counts from the next frame.
    const uint32_t v = get(fm, a4, ITEMS_VSPEED);
    set(fm, a4, SPR_Y, get(fm, a4, SPR_Y) + v);
    int32_t nv = static_cast<int32_t>(v + GRAVITY);
    // The compare is signed, so upward speeds pass: 0x6E000 + 0x4000 = 0x72000 is cut to 0x70000,
    // while -0x4000 becomes 0.
    if (nv > TOP_SPEED) nv = TOP_SPEED;
    r->d[0] = static_cast<uint32_t>(nv);
    set(fm, a4, ITEMS_VSPEED, r->d[0]);

    if ((get(fm, a4, OBJ_EFFECT_FLAGS) & ITEMS_FLAG_ANIMATE) && items_anim_step(fm, r, ANIM_RETURN) < 0)
        return -1;
    if (get(fm, a4, OBJ_EFFECT_FLAGS) & ITEMS_FLAG_COLLECTED) {
        // Tested before the flag is cleared, so on -1 the collection is still pending.
        if (!stats_carried(fm, a4)) return -1;
        items_clear_bits8(fm, a4, OBJ_EFFECT_FLAGS, ITEMS_FLAG_COLLECTED);
        if (items_collect(fm, r, COLLECT_RETURN, ITEMS_TYPES_FREE_ONLY) < 0) return -1;
        if (items_stats_step(fm, r, ITEMS_STATS_ROM_NO_RETURN) < 0) return -1;
    }
    zq_rts(r);
    return 0;
}
