// Item set-up: gives a newly allocated item its visibility, kind 5 and hit box, then runs the
// set-up case of its item type with the item-table entry's look word in D2.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t CASE_RETURN = 0x0ABA4C;
constexpr uint32_t ROM_CASES = 0x0AC0AC; // long per item type

constexpr uint8_t FLOOR_KIND = 13;
constexpr uint32_t FLOOR_DELAY = 9;
constexpr uint32_t FLOOR_DROP = 5;

constexpr uint8_t SET_PIECE_KIND = 1;
constexpr uint32_t ROM_SET_PIECE_SPRITES = 0x0AC304; // word per parameter
constexpr uint32_t SET_PIECE_DEPTH = 1928;

// The item that waits on the floor; only a static look is carried here.
int32_t case_floor(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    if (get(fm, items_entry(r->d[0]), ITEMS_ENTRY_ANIMATED) != 0) return -1;
    set(fm, a4, OBJ_EFFECT_KIND, FLOOR_KIND);
    set(fm, a4, ITEMS_TIMER_LO, FLOOR_DELAY);
    set(fm, a4, ITEMS_TIMER_HI, 0);
    set(fm, a4, SPR_Y_INT, get(fm, a4, SPR_Y_INT) + FLOOR_DROP);
    set(fm, a4, SPR_SPRITE, r->d[2]);
    zq_rts(r);
    return 0;
}

int32_t case_set_piece(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    zq_set_low16(&r->d[2], get(fm, a4, OBJ_EFFECT_PARAM));
    const uint32_t d2 = static_cast<uint32_t>(static_cast<int16_t>(r->d[2]));
    set(fm, a4, SPR_SPRITE, rd16(fm, ROM_SET_PIECE_SPRITES + 2 * d2));
    set(fm, a4, SPR_DEPTH, get(fm, a4, SPR_DEPTH) + SET_PIECE_DEPTH + d2);
    items_set_bits8(fm, a4, SPR_MISC, ITEMS_MISC_SET);
    set(fm, a4, OBJ_HITBOX_WORD, ITEMS_HITBOX_WORD);
    set(fm, a4, OBJ_EFFECT_KIND, SET_PIECE_KIND);
    zq_rts(r);
    return 0;
}

constexpr zq_target_t CASES[] = {zq_target(0x0ABB4E, case_floor), zq_target(0x0ABD1A, case_set_piece),
                                 zq_target(0x0ABD60, Zq_0ABD60), zq_target(0x0ABD68, Zq_0ABD68)};
} // namespace

int32_t Zq_0ABA22(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    items_set_bits8(fm, a4, SPR_FLAGS, SPR_FLAG_VISIBLE);
    r->a[3] = GM_ROM_ITEM_TABLE;
    const uint32_t code = get(fm, a4, OBJ_EFFECT_CODE);
    zq_set_low16(&r->d[0], code);
    zq_set_low16(&r->d[2], get(fm, items_entry(code), ITEMS_ENTRY_LOOK));
    set(fm, a4, OBJ_MOVE_KIND, 0);
    set(fm, a4, OBJ_EFFECT_KIND, ITEMS_KIND_ANIMATED);
    set(fm, a4, OBJ_HITBOX_WORD, ITEMS_HITBOX_WORD);
    const uint32_t type = items_type_of(fm, code);
    zq_set_low16(&r->d[1], type);
    const uint32_t target = rd32(fm, ROM_CASES + 4 * type);
    if (zq_call_indirect(fm, r, CASE_RETURN, target, CASES) < 0) return -1;
    zq_rts(r);
    return 0;
}
