// Animation step: counts down the shown frame's delay and takes the next pair of the script when
// it has run out; a script's end marker goes on with the pairs after it. Argument at entry A7 + 4:
// the actor long.
#include "recompiled/actors/gm_behaviour.h"
#include "recompiled/zq.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 1) | ZQ_A0 | ZQ_A6;
} // namespace

int32_t Zq_01B34E(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t actor = a.l(4);
    // Only one follow-up of an ended script is known; decide before anything is written.
    const uint32_t delay = get(fm, actor, ACT_ANIM_DELAY);
    const uint32_t cursor = get(fm, actor, ACT_ANIM_CURSOR);
    const bool take = delay == 0;
    const uint32_t frame = take ? rd16(fm, cursor) : 0xFFFF;
    if (take && frame == GM_FRAME_END &&
        rd32(fm, GM_BHV_ROM_FOLLOW_UP + 4 * rd16(fm, cursor + 2)) != GM_BHV_FOLLOW_UP_NEXT)
        return -1;
    zq_save(fm, r, SAVED);
    set(fm, actor, SPR_STATUS, get(fm, actor, SPR_STATUS) & ~SPR_STATUS_SCRIPT_END);
    set(fm, actor, ACT_ANIM_DELAY, delay - 1);
    if (take && frame != GM_FRAME_END) {
        const gm_frame_t f = gm_frame_decode(static_cast<uint16_t>(frame));
        set(fm, actor, SPR_FLAGS, (get(fm, actor, SPR_FLAGS) & ~SPR_FLAGS_OF_FRAME) | f.flags);
        set(fm, actor, SPR_SPRITE, f.code);
        uint32_t shown = rd16(fm, cursor + 2);
        // The fast class runs its scripts at about twice the speed.
        if (get(fm, actor, ACT_CLASS) == GM_BHV_CLASS_FAST) shown = shown / 2 + 1;
        set(fm, actor, ACT_ANIM_DELAY, shown);
        set(fm, actor, ACT_ANIM_CURSOR, cursor + 4);
    } else if (take) {
        set(fm, actor, SPR_STATUS, get(fm, actor, SPR_STATUS) | SPR_STATUS_SCRIPT_END);
        set(fm, actor, ACT_ANIM_SCRIPT, cursor + 4);
        set(fm, actor, ACT_ANIM_CURSOR, cursor + 4);
        set(fm, actor, ACT_ANIM_DELAY, 0);
    }
    const uint32_t flags = get(fm, actor, SPR_FLAGS);
    const bool drawn_mirrored = ((get(fm, actor, SPR_FACING) & SPR_FACING_DIRECTION) != 0) !=
                                ((flags & SPR_FLAG_FRAME_MIRRORED) != 0);
    set(fm, actor, SPR_FLAGS,
        (flags & ~SPR_FLAG_DRAWN_MIRRORED) | (drawn_mirrored ? SPR_FLAG_DRAWN_MIRRORED : 0));
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
