// Line-RAM program (A-line service 0x3A, compiled in): each entry of the ROM list fills two spans
// of line RAM with its value; a mark word follows.
#include "recompiled/text_hud/gm_screen_text.h"
#include "recompiled/zq.h"

namespace {

constexpr uint32_t PROGRAM_RETURN = 0x00655E;
constexpr uint32_t PROGRAM_OPCODE_WORD = 0x00655A;
constexpr uint32_t ADDRESS_RETURN = 0x0EE0F6;
constexpr uint32_t ADDRESS_OPCODE_WORD = 0x0EE0F2;
constexpr uint16_t SR_SUPERVISOR = 0x2000;
constexpr uint32_t MARK_WORD = 0x0800;
// Entries of the program list; past this it has lost its terminator.
constexpr int MAX_ENTRIES = 1024;

} // namespace

int32_t Zq_006554(native_mem_t* fm, native_regs_t* r) {
    zq_push32(fm, r, GM_ROM_LINE_PROGRAM);
    const uint16_t sr = static_cast<uint16_t>(r->sr | SR_SUPERVISOR);
    const uint32_t frame = aline_enter(fm, r, PROGRAM_RETURN, sr);
    zq_set_low16(&r->d[0], rd16(fm, PROGRAM_OPCODE_WORD) & GM_ALINE_NUMBER_MASK);
    r->a[0] = PROGRAM_RETURN;
    aline_push_epilogue(fm, r);
    constexpr uint16_t kept = ZQ_D1 | ZQ_D2 | ZQ_A1;
    zq_save(fm, r, kept);

    const bool flipped = rd16(fm, GM_SCREEN_FLIP) != 0;
    uint32_t entry = rd32(fm, frame + ALINE_PARAM);
    for (int n = 0;; n++, entry += 6) {
        if (n == MAX_ENTRIES) return -1;
        const uint32_t h = rd16(fm, entry), l = rd16(fm, entry + 2), v = rd16(fm, entry + 4);
        if (h & 0x8000) break;
        // One pushed long: the row word 0 above the section word.
        zq_push32(fm, r, ((h << 8) | l) & 0xFFFF);
        const uint16_t sr_v = static_cast<uint16_t>((sr & ~CC_NZVC) | zq_cc_nz_of<16>(v));
        if (aline_call(fm, r, ADDRESS_RETURN, sr_v, rd16(fm, ADDRESS_OPCODE_WORD) & GM_ALINE_NUMBER_MASK,
                       ALINE_D0_LOW | ALINE_A0_PC | ALINE_RESTORE_SR, Zq_0EE180) < 0)
            return -1;
        r->a[7] += 4;
        const uint32_t k = r->d[0];
        const uint32_t step = flipped ? 0xFFFFFFFEu : 2u;
        uint32_t at = k;
        for (uint32_t i = 0; i < GM_LINE_PROGRAM_SPAN; i++, at += step) {
            wr16(fm, at, v);
            wr16(fm, at + GM_LINE_PROGRAM_MIRROR, v);
        }
        r->a[0] = at;
    }

    zq_restore(fm, r, kept);
    r->a[7] += 4; // the service's return address
    aline_leave(fm, r, 0);
    r->a[7] += 4; // the list address
    wr16(fm, flipped ? GM_LINE_PROGRAM_MARK_FLIPPED : GM_LINE_PROGRAM_MARK, MARK_WORD);
    zq_rts(r);
    return 0;
}
