// The name entry's next-letter routine as an entry of its own: the player's click, then the letter
// in D2.w one on, 63 wrapping to 33.
#include "recompiled/hiscores/gm_name_entry.h"

namespace {
constexpr uint32_t OWN_RETURN = 0x0B63D4;
constexpr uint32_t SOUND_RETURN = 0x0B641A;
} // namespace

int32_t Zq_0B63D0(native_mem_t* fm, native_regs_t* r) {
    zq_push32(fm, r, OWN_RETURN);
    zq_set_low16(&r->d[5], name_entry_step_sound(r->d[7]));
    if (name_entry_sound(fm, r, SOUND_RETURN, r->d[5] & 0xFFFF, GateClause::plain) < 0) return -1;
    name_entry_next_letter(r);
    r->a[7] += 4;
    zq_rts(r);
    return 0;
}
