// State choice of a special object: the colour and script of its state, and the move to the next
// state when the state's animation (or, while chasing, the meeting with its player) is over.
#include "recompiled/enemies/gm_enemy_manager.h"

namespace {
constexpr uint32_t ANIMATION_RETURN = 0x0BFEB8;

struct state_look_t {
    uint8_t colour_first, colour_second;
    uint32_t script_first, script_second;
};
// By state, for special_style 0 (first) and otherwise (second).
constexpr state_look_t LOOKS[4] = {{118, 214, 0x0BFF06, 0x0BFF4E},
                                   {182, 214, 0x0BFF1A, 0x0BFF5E},
                                   {182, 182, 0x0BFF2E, 0x0BFF72},
                                   {118, 214, 0x0BFF3A, 0x0BFF7E}};
constexpr int32_t CHASE_STATE = 2;
} // namespace

int32_t Zq_0BFDEC(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const bool first = rd8(fm, GM_EMGR_SPECIAL_STYLE) == 0;
    const int32_t g = get(fm, a6, EMGR_SOBJ_STATE);
    if (g >= 0 && g <= EMGR_SOBJ_LAST_STATE) {
        const state_look_t& look = LOOKS[g];
        set(fm, a6, SPR_COLOUR, first ? look.colour_first : look.colour_second);
        r->a[0] = first ? look.script_first : look.script_second;
    }
    if (g == EMGR_SOBJ_LAST_STATE) {
        // The end script is over: the record is freed, and its animation still steps this frame.
        if (get(fm, a6, EMGR_SOBJ_ENDED) != 0) {
            set(fm, a6, SPR_HEAD, 0);
            set(fm, a6, EMGR_SOBJ_STATE, 0);
            set(fm, a6, EMGR_SOBJ_ENDED, 0);
        }
    } else {
        bool advance;
        if (g == CHASE_STATE) {
            advance = get(fm, a6, EMGR_SOBJ_REACHED) != 0;
            if (advance) set(fm, a6, EMGR_SOBJ_FRAME_LEFT, 0);
        } else {
            advance = get(fm, a6, EMGR_SOBJ_ENDED) != 0;
        }
        if (advance) {
            set(fm, a6, EMGR_SOBJ_ENDED, 0);
            // The next state as a signed byte: 127 wraps to -128, which is below the cap.
            int32_t next = static_cast<int8_t>(static_cast<uint8_t>(g + 1));
            if (next > EMGR_SOBJ_LAST_STATE) next = EMGR_SOBJ_LAST_STATE;
            set(fm, a6, EMGR_SOBJ_STATE, static_cast<uint32_t>(next));
            zq_rts(r);
            return 0;
        }
    }
    if (zq_call(fm, r, ANIMATION_RETURN, Zq_0BFEBA) < 0) return -1;
    zq_rts(r);
    return 0;
}
