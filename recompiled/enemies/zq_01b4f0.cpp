// Placement of a round's enemies from a list of 4-byte entries (x / 2, rest y, kind with bit 7 =
// mirrored, a byte not read here) ended by a first word of 0xFFFF. Each entry gets a free enemy
// record above the screen; the kinds are rotated through the list from a start the game variant
// chooses. Argument at entry A7 + 4: the list long. D6 ends holding the number placed.
#include "recompiled/enemies/gm_enemy_set.h"
#include "recompiled/zq.h"

namespace {

constexpr uint16_t SAVED = ZQ_DN(0, 4) | ZQ_AN(0, 3) | ZQ_A6;
constexpr uint16_t INIT_SAVED = ZQ_DN(0, 7) | ZQ_AN(0, 5);
constexpr uint32_t ENTRY_SIZE = 4;
constexpr uint32_t LIST_END = 0xFFFF;
constexpr uint8_t PLACED_FLAGS = 0x8C;
constexpr uint8_t PLACED_STATUS = 0x40;
constexpr uint32_t PLACED_Y = 0xFFC00000; // 64 pixels above the screen
constexpr uint8_t ENTRY_MIRRORED = 0x80;
constexpr uint32_t ENTRY_KIND = 0x7F;

// The first free enemy record from record 0 up, its head cleared as the pool allocator clears it.
uint32_t take_record(native_mem_t* fm) {
    for (uint32_t i = 0; i < GM_ENEMY_COUNT; i++) {
        const uint32_t e = gm_actor(i);
        if (eset_live(fm, e)) continue;
        set(fm, e, SPR_HEAD, 0);
        set(fm, e, SPR_TABLE_BYTE, 0);
        return e;
    }
    return 0;
}

} // namespace

int32_t Zq_01B4F0(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t list = a.l(4);
    uint32_t n = 0;
    while (rd16(fm, list + ENTRY_SIZE * n) != LIST_END) {
        if (++n == ZQ_WALK_LIMIT) return -1; // no list of a round comes near this: corrupt data
    }
    zq_save(fm, r, SAVED);
    const bool variant = rd16(fm, GM_GAME_VARIANT) != 0;
    uint32_t placed = 0;
    if (n != 0) {
        uint32_t v = rd16(fm, variant ? GM_ESET_ROM_ROTATION_VARIANT : GM_ESET_ROM_ROTATION) % n;
        for (uint32_t u = 0; u < n; u++) {
            const uint32_t e = take_record(fm);
            if (e == 0) break;
            const uint32_t entry = list + ENTRY_SIZE * u;
            set(fm, e, SPR_FLAGS, PLACED_FLAGS);
            set(fm, e, SPR_STATUS, PLACED_STATUS);
            set(fm, e, SPR_SPRITE, GM_ESET_PLACED_SPRITE);
            set(fm, e, SPR_ATTR, 0);
            set(fm, e, SPR_DEPTH, GM_ESET_DEPTH);
            set(fm, e, SPR_X, (2 * rd8(fm, entry)) << 16);
            set(fm, e, GM_ESET_REST_Y, rd8(fm, entry + 1));
            set(fm, e, SPR_Y, PLACED_Y);
            uint32_t flags = get(fm, e, SPR_FLAGS) & ~(SPR_FLAG_DRAWN_MIRRORED | SPR_FLAG_FRAME_MIRRORED);
            uint32_t facing = get(fm, e, SPR_FACING) & ~SPR_FACING_DIRECTION;
            if (rd8(fm, entry + 2) & ENTRY_MIRRORED) {
                flags |= SPR_FLAG_DRAWN_MIRRORED;
                facing |= SPR_FACING_DIRECTION;
            }
            set(fm, e, SPR_FLAGS, flags);
            set(fm, e, SPR_FACING, facing);
            // The kind comes from the rotated entry, not from the entry that gave the place.
            uint32_t kind = rd8(fm, list + ENTRY_SIZE * v + 2) & ENTRY_KIND;
            if (variant) kind = rd8(fm, GM_ESET_ROM_VARIANT_KIND + kind);
            set(fm, e, ACT_KIND, kind);
            set(fm, e, ACT_ANIM_TABLE, rd32(fm, GM_ESET_ROM_KIND_ANIM + 8 * kind));
            const uint32_t l = rd32(fm, GM_ESET_ROM_KIND_TABLE + 8 * kind);
            set(fm, e, ACT_BEHAVIOUR_TABLE, l + 4);
            const uint32_t init = rd32(fm, l);
            zq_save(fm, r, INIT_SAVED);
            r->d[1] = kind, r->d[2] = n, r->d[3] = u, r->d[4] = v, r->d[6] = u;
            r->a[0] = list, r->a[1] = GM_ESET_ROM_KIND_TABLE, r->a[2] = init, r->a[3] = l + 4, r->a[6] = e;
            if (eset_call_initialiser(fm, r, GM_ESET_INIT_RETURN, init, false) < 0) return -1;
            zq_restore(fm, r, INIT_SAVED);
            set(fm, e, ACT_START_BEHAVIOUR, get(fm, e, ACT_BEHAVIOUR_NUMBER));
            set(fm, e, ACT_VSPEED, 0);
            if ((get(fm, e, SPR_TABLE_BYTE) & GM_ESET_TABLE_KEEP_BEHAVIOUR) == 0) {
                set(fm, e, ACT_HIT_KIND, GM_ESET_HIT_NONE);
                if (bhv_set_behaviour(fm, r, GM_ESET_PLACE_BEHAVIOUR_RETURN, e, 0) < 0) return -1;
            }
            v = (v + 1) % n;
            placed++;
        }
    }
    zq_restore(fm, r, SAVED);
    r->d[6] = placed;
    zq_rts(r);
    return 0;
}
