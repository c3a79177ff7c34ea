// An item that sinks two pixels a frame until it lands (then kind 5); collected on the way down.
#include "recompiled/items_effects/gm_items.h"

namespace {
// Runs one frame of a sinking item: a landed one changes kind, one flagged as collected goes
// through collection, and one with neither moves down by 2.0 in 16.16 fixed point.
constexpr uint32_t SINK = 0x20000;
constexpr uint32_t COLLECT_RETURN = 0x0AC834;
} // namespace

namespace {
bool stats_carried(native_mem_t* fm, uint32_t a4) {
    return items_stats_carried(fm, items_type_of(fm, get(fm, a4, OBJ_EFFECT_CODE)), ITEMS_STATS_ROM_TABLE);
}
} // namespace

int32_t Zq_0ACB68(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a4 = r->a[4];
    const uint8_t status = get(fm, a4, SPR_STATUS);
    if (status & SPR_STATUS_LANDED) {
        set(fm, a4, SPR_STATUS,
            (status & static_cast<uint8_t>(~SPR_STATUS_LANDED)) | SPR_STATUS_NO_MOVE_TEST);
        set(fm, a4, OBJ_EFFECT_KIND, ITEMS_KIND_ANIMATED);
    } else {
        // The old value stays in flags, so the test below still sees the collection after the
        // stored bit is cleared.
        const uint8_t flags = get(fm, a4, OBJ_EFFECT_FLAGS);
        set(fm, a4, OBJ_EFFECT_FLAGS, flags & static_cast<uint8_t>(~ITEMS_FLAG_COLLECTED));
        if (flags & ITEMS_FLAG_COLLECTED) {
            // Tested before Zq_0AE492 runs, so a -1 here leaves no collection half done.
            if (!stats_carried(fm, a4)) return -1;
            if (zq_call(fm, r, COLLECT_RETURN, Zq_0AE492) < 0) return -1;
            if (items_stats_step(fm, r, ITEMS_STATS_ROM_TABLE) < 0) return -1;
        } else {
            set(fm, a4, SPR_Y, get(fm, a4, SPR_Y) + SINK);
        }
    }
    zq_rts(r);
    return 0;
}
