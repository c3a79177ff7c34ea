// Set behaviour: the actor takes behaviour n of its behaviour table as its frame routine, starts
// the behaviour's animation and, where the behaviour names one, its movement kind. Arguments from
// entry A7 + 4: the behaviour number word, the actor long.
#include "recompiled/actors/gm_behaviour.h"
#include "recompiled/zq.h"

namespace {
constexpr uint16_t SAVED = ZQ_D0 | ZQ_A0 | ZQ_A6;
constexpr uint16_t MOVE_KIND_KEEP = 0xFFFF;
} // namespace

int32_t Zq_01BE54(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    const uint32_t n = a.w(4), actor = a.l(6);
    const uint32_t behaviour = rd32(fm, bhv_index4(get(fm, actor, ACT_BEHAVIOUR_TABLE), n));
    set(fm, actor, ACT_BEHAVIOUR, behaviour);
    set(fm, actor, ACT_FRAME_ROUTINE, behaviour);
    set(fm, actor, ACT_BEHAVIOUR_NUMBER, n);
    const uint32_t anim = rd16(fm, bhv_index2(GM_ROM_BEHAVIOUR_ANIM, n));
    if (bhv_start_anim(fm, r, GM_BHV_SET_ANIM_RETURN, actor, anim) < 0) return -1;
    const uint32_t move_kind = rd16(fm, bhv_index2(GM_ROM_BEHAVIOUR_MOVE, n));
    if (move_kind != MOVE_KIND_KEEP) set(fm, actor, ACT_MOVE_KIND, move_kind);
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
