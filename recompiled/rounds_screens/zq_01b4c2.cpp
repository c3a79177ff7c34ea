// Line-RAM program and tile maps: the descriptor's program list fills line-RAM sections (the
// line-RAM program service, compiled in), then its tile-map list is drawn.
#include "recompiled/rounds_screens/gm_playfield_fill.h"
#include "recompiled/text_hud/gm_screen_text.h"

namespace {

constexpr uint32_t PROGRAM_CALL_RETURN = 0x01B4D2; // after the BSR to the service call
constexpr uint32_t PROGRAM_RETURN = 0x01C76C;      // after the service's A-line instruction
constexpr uint32_t ADDRESS_RETURN = 0x0EE0F6;
constexpr uint32_t ADDRESS_OPCODE = 0x0EE0F2;
constexpr uint32_t COPY_RETURN = 0x01B4E2;
constexpr uint32_t MARK_WORD = 0x0800;
constexpr uint32_t DESCRIPTOR_TILE_LIST = 4;

int32_t program(native_mem_t* fm, native_regs_t* r, uint32_t list) {
    zq_push32(fm, r, list);
    zq_push32(fm, r, PROGRAM_CALL_RETURN);
    const uint32_t frame = aline_enter(fm, r, PROGRAM_RETURN, r->sr);
    zq_set_low16(&r->d[0], rd16(fm, PROGRAM_RETURN - 4) & GM_ALINE_NUMBER_MASK);
    r->a[0] = PROGRAM_RETURN;
    aline_push_epilogue(fm, r);
    constexpr uint16_t kept = ZQ_D1 | ZQ_D2 | ZQ_A1;
    zq_save(fm, r, kept);

    const bool flipped = rd16(fm, GM_SCREEN_FLIP) != 0;
    uint32_t entry = rd32(fm, frame + ALINE_PARAM + 4);
    for (int n = 0;; n++, entry += 6) {
        if (n == PF_PROGRAM_LIMIT) return -1; // the list has lost its end
        const uint32_t first = rd16(fm, entry), second = rd16(fm, entry + 2), v = rd16(fm, entry + 4);
        if (first & 0x8000) break;
        const uint32_t section = ((first << 8) | second) & 0xFFFF;
        // The pushed section word's flags are the ones the A-line exception stacks.
        zq_tst<16>(r, section);
        zq_push32(fm, r, section);
        if (aline_call(fm, r, ADDRESS_RETURN, r->sr, rd16(fm, ADDRESS_OPCODE) & GM_ALINE_NUMBER_MASK,
                       ALINE_D0_LOW | ALINE_A0_PC | ALINE_RESTORE_SR, Zq_0EE180) < 0)
            return -1;
        r->a[7] += 4;
        const uint32_t step = flipped ? 0xFFFFFFFEu : 2u;
        uint32_t at = r->d[0];
        for (uint32_t i = 0; i < GM_LINE_PROGRAM_SPAN; i++, at += step) {
            wr16(fm, at, v);
            wr16(fm, at + GM_LINE_PROGRAM_MIRROR, v);
        }
        r->a[0] = at;
    }
    wr16(fm, flipped ? GM_LINE_PROGRAM_MARK_FLIPPED : GM_LINE_PROGRAM_MARK, MARK_WORD);

    zq_restore(fm, r, kept);
    r->a[7] += 4; // the service's return address
    aline_leave(fm, r, 0);
    zq_rts(r);    // back from the service call's subroutine
    r->a[7] += 4; // the list address
    return 0;
}

} // namespace

int32_t Zq_01B4C2(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t descriptor = a.l(4);
    zq_save(fm, r, ZQ_D0 | ZQ_A0);
    if (program(fm, r, rd32(fm, descriptor)) < 0) return -1;
    if (pf_copy_list(fm, r, COPY_RETURN, descriptor + DESCRIPTOR_TILE_LIST) < 0) return -1;
    zq_restore(fm, r, ZQ_D0 | ZQ_A0);
    zq_rts(r);
    return 0;
}
