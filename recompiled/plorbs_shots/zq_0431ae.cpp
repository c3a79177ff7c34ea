// Animation step of the object whose address is on the stack: the next frame of its script when the
// frame's delay has run out, the end of the script marked in status, and the drawn-mirrored flag
// kept as the facing bit crossed with the frame's own mirroring. Every register is kept.
#include "recompiled/plorbs_shots/gm_plorb.h"

namespace {

constexpr uint16_t SAVED = ZQ_DN(0, 2) | ZQ_A0 | ZQ_A6;
constexpr uint32_t FRAME_BYTES = 4; // frame word, delay word

} // namespace

int32_t Zq_0431AE(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    const uint32_t o = a.l(4);
    set(fm, o, SPR_STATUS, get(fm, o, SPR_STATUS) & ~SPR_STATUS_SCRIPT_END);
    const uint32_t delay = (get(fm, o, OBJ_FRAME_DELAY) - 1) & 0xFFFF;
    set(fm, o, OBJ_FRAME_DELAY, delay);
    if (delay & 0x8000) {
        const int32_t j = static_cast<int16_t>(get(fm, o, OBJ_FRAME_INDEX) + 1);
        const uint32_t at =
            get(fm, o, OBJ_SCRIPT) + static_cast<uint32_t>(j * static_cast<int32_t>(FRAME_BYTES));
        const uint16_t f = static_cast<uint16_t>(rd16(fm, at));
        if (f != GM_FRAME_END) {
            const gm_frame_t frame = gm_frame_decode(f);
            set(fm, o, OBJ_FRAME_INDEX, static_cast<uint32_t>(j));
            set(fm, o, SPR_FLAGS, (get(fm, o, SPR_FLAGS) & ~SPR_FLAGS_OF_FRAME) | frame.flags);
            set(fm, o, SPR_SPRITE, frame.code);
            set(fm, o, OBJ_FRAME_DELAY, rd16(fm, at + 2));
        } else {
            set(fm, o, SPR_STATUS, get(fm, o, SPR_STATUS) | SPR_STATUS_SCRIPT_END);
            set(fm, o, OBJ_FRAME_INDEX, 0xFFFF);
            set(fm, o, OBJ_FRAME_DELAY, 0);
        }
    }
    const uint32_t flags = get(fm, o, SPR_FLAGS);
    const bool mirrored =
        ((get(fm, o, SPR_FACING) & SPR_FACING_DIRECTION) != 0) != ((flags & SPR_FLAG_FRAME_MIRRORED) != 0);
    set(fm, o, SPR_FLAGS, (flags & ~SPR_FLAG_DRAWN_MIRRORED) | (mirrored ? SPR_FLAG_DRAWN_MIRRORED : 0));
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
