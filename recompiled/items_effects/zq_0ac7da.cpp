// The timed item: blinks in its last frames of each second, is collected like any item while the
// round runs, and ends (kind 14) when its timer, the round timer or the round runs out.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t FRAMES_PER_SECOND = 60;
constexpr uint32_t BLINK_FRAMES = 2; // remainders up to this show the blink colour
constexpr uint8_t BLINK_COLOUR = 120;
constexpr int32_t ROUND_TIME_LEFT = 60; // the round timer must be at least this
constexpr uint32_t ANIM_RETURN = 0x0AC824;
constexpr uint32_t COLLECT_RETURN = 0x0AC834;
constexpr uint32_t END_ANIM_RETURN = 0x0ACA34;
constexpr uint32_t TYPE_NO_END_ANIM = 4;
constexpr uint32_t END_ANIM = 0;

// Item end state: the item plays its end animation (none for type 4) and goes (kind 14).
int32_t h_0ACA12(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    items_set_bits8(fm, a4, SPR_MISC, ITEMS_MISC_SET);
    set(fm, a4, SPR_COLOUR, 0);
    r->a[2] = GM_ROM_ITEM_TABLE;
    const uint32_t code = get(fm, a4, OBJ_EFFECT_CODE);
    zq_set_low16(&r->d[3], code);
    if (items_type_of(fm, code) == TYPE_NO_END_ANIM) {
        zq_set_low16(&r->d[2], TYPE_NO_END_ANIM);
    } else {
        zq_set_low16(&r->d[2], END_ANIM);
        if (zq_call(fm, r, END_ANIM_RETURN, Zq_0ABE70) < 0) return -1;
    }
    set(fm, a4, OBJ_EFFECT_KIND, ITEMS_KIND_ENDING);
    zq_rts(r);
    return 0;
}
} // namespace

int32_t Zq_0AC7DA(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    set(fm, a4, SPR_COLOUR, 0);
    const uint32_t timer = get(fm, a4, OBJ_EFFECT_TIMER);
    const uint32_t rest = timer % FRAMES_PER_SECOND;
    r->d[0] = ((timer / FRAMES_PER_SECOND) << 16) | rest;
    if (rest <= BLINK_FRAMES) set(fm, a4, SPR_COLOUR, BLINK_COLOUR);
    if (rd16s(fm, GM_ROUND_TIMER) >= ROUND_TIME_LEFT && !(rd8(fm, GM_ROUND_END_BITS) & ITEMS_ROUND_CLEARED)) {
        set(fm, a4, OBJ_EFFECT_TIMER, timer - 1);
        if (timer != 0) {
            if ((get(fm, a4, OBJ_EFFECT_FLAGS) & ITEMS_FLAG_ANIMATE) &&
                items_anim_step(fm, r, ANIM_RETURN) < 0)
                return -1;
            if (get(fm, a4, OBJ_EFFECT_FLAGS) & ITEMS_FLAG_COLLECTED) {
                items_clear_bits8(fm, a4, OBJ_EFFECT_FLAGS, ITEMS_FLAG_COLLECTED);
                if (items_collect(fm, r, COLLECT_RETURN, ITEMS_TYPES_8_ONLY) < 0) return -1;
                if (items_stats_step(fm, r, ITEMS_STATS_BY_NUMBER_0_11) < 0) return -1;
            }
            zq_rts(r);
            return 0;
        }
    }
    return zq_tail(fm, r, h_0ACA12);
}
