// Kind 21, the kicked item: touches during its start countdown do not count; a touch afterwards
// sends it flying away from the player who kicked it; a cleared round takes it away.
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint32_t KICK_HSPEED = 0x10000;
constexpr uint32_t KICK_VSPEED = 0xFFFC0000; // -4 pixels a frame
constexpr uint8_t KIND_FLYING = 24;
} // namespace

int32_t Zq_0ACA3C(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    const uint32_t countdown = get(fm, a4, OBJ_EFFECT_PARAM);
    if (!(countdown & 0x8000)) {
        set(fm, a4, OBJ_EFFECT_PARAM, countdown - 1);
        if (countdown != 0) {
            items_clear_bits8(fm, a4, OBJ_EFFECT_FLAGS, ITEMS_FLAG_COLLECTED);
            zq_rts(r);
            return 0;
        }
    }
    if (rd8(fm, GM_ROUND_END_BITS) & ITEMS_ROUND_CLEARED) {
        items_free(fm, a4);
    } else if (get(fm, a4, OBJ_EFFECT_FLAGS) & ITEMS_FLAG_COLLECTED) {
        items_clear_bits8(fm, a4, OBJ_EFFECT_FLAGS, ITEMS_FLAG_COLLECTED);
        items_set_bits8(fm, a4, SPR_FLAGS, SPR_FLAG_VISIBLE);
        set(fm, a4, SPR_COLOUR, 0);
        const uint32_t p = (get(fm, a4, OBJ_EFFECT_FLAGS) & ITEMS_FLAG_PLAYER_BIT) ? 1 : 0;
        zq_set_low16(&r->d[1], p);
        r->a[1] = items_player_actor(fm, p);
        const bool mirrored = get(fm, r->a[1], SPR_FLAGS) & SPR_FLAG_DRAWN_MIRRORED;
        set(fm, a4, ITEMS_HSPEED, mirrored ? KICK_HSPEED : 0u - KICK_HSPEED);
        set(fm, a4, OBJ_MOVE_KIND, 0);
        set(fm, a4, ITEMS_VSPEED, KICK_VSPEED);
        set(fm, a4, OBJ_EFFECT_KIND, KIND_FLYING);
    }
    zq_rts(r);
    return 0;
}
