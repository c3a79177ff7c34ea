// Line-RAM section from runs: (count, value) pairs written one after another from the section's
// first line, up to a count of 0.
#include "recompiled/rounds_screens/gm_playfield_fill.h"

namespace {
constexpr uint32_t ADDRESS_RETURN = 0x01C744;

// The list must end within the bounds; checked before anything is written.
bool runs_end(native_mem_t* fm, uint32_t list) {
    uint32_t words = 0;
    for (int n = 0; n < PF_RUN_LIMIT; n++, list += 4) {
        const uint32_t count = rd16(fm, list);
        if (count == 0) return true;
        words += count;
        if (words > PF_RUN_WORDS_LIMIT) return false;
    }
    return false;
}
} // namespace

int32_t Zq_01C724(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t list = a.l(4), section = a.w(8);
    if (!runs_end(fm, list)) return -1;
    constexpr uint16_t kept = ZQ_DN(0, 2) | ZQ_AN(0, 1);
    zq_save(fm, r, kept);
    uint32_t at = 0;
    if (pf_section_address(fm, r, ADDRESS_RETURN, section, pf_row_sr(fm, r), &at) < 0) return -1;
    for (uint32_t run = list;; run += 4) {
        const uint32_t count = rd16(fm, run), value = rd16(fm, run + 2);
        if (count == 0) break;
        for (uint32_t i = 0; i < count; i++, at += 2) wr16(fm, at, value);
    }
    zq_restore(fm, r, kept);
    zq_rts(r);
    return 0;
}
