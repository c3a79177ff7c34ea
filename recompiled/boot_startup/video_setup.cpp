// The video set-up that the game start-up and the scenes call: compiled once for both callers.
#include "recompiled/boot_startup/gm_boot.h"
#include "recompiled/boot_startup/gm_startup.h"

namespace {

constexpr uint32_t SECTIONS_RETURN = 0x006500;
constexpr uint32_t BLOCKS_RETURN = 0x006506;
constexpr uint32_t FIRST_SECTION_RETURN = 0x01C950;
constexpr uint32_t SECOND_SECTION_RETURN = 0x01C96C;
constexpr uint32_t SECTION_WORDS = 224;
constexpr uint32_t LAST_BLOCK = 7;

// A 68000 subroutine that clears a RAM area by longs with `kept` saved around it.
void clear_area(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t kept, uint32_t from,
                uint32_t to) {
    // The return address and the `kept` registers go through emulated stack memory, so each push
    // needs its matching restore or pop below. `to` is exclusive.
    zq_push32(fm, r, return_pc);
    zq_save(fm, r, kept);
    for (uint32_t a = from; a < to; a += 4) wr32(fm, a, 0);
    zq_restore(fm, r, kept);
    r->a[7] += 4;
}

int32_t sections(native_mem_t* fm, native_regs_t* r, bool loop_registers) {
    zq_push32(fm, r, SECTIONS_RETURN);
    const uint32_t row = gs_row_word(fm);
    // Taken after the return address is pushed but before the argument words, and handed to both
    // traps. The closing += 4 drops just the return address, so the argument words must already be
    // gone by then.
    const uint32_t a7 = r->a[7];
    zq_push16(fm, r, 0x201);
    zq_push16(fm, r, row);
    if (trap_a038(fm, r, FIRST_SECTION_RETURN, a7) < 0) return -1;
    // Saved now because the second trap delivers its result in D0 as well.
    const uint32_t s1 = r->d[0];
    zq_push16(fm, r, 0x202);
    zq_push16(fm, r, row);
    if (trap_a038(fm, r, SECOND_SECTION_RETURN, a7) < 0) return -1;
    const uint32_t s2 = r->d[0];
    for (uint32_t i = 0; i < SECTION_WORDS; i++) {
        // The first section is filled with ones, while the second keeps its top seven bits and
        // loses the low nine: 0x13FF becomes 0x1200.
        wr16(fm, s1 + 2 * i, 0xFFFF);
        wr16(fm, s2 + 2 * i, rd16(fm, s2 + 2 * i) & 0xFE00);
    }
    r->a[0] = s1 + 2 * SECTION_WORDS;
    r->a[1] = s2 + 2 * SECTION_WORDS;
    // The low word a DBF counter holds once it has run out; the upper half of D1 stays as it was.
    if (loop_registers) zq_set_low16(&r->d[1], 0xFFFF);
    r->a[7] += 4;
    // Reached only when both traps succeeded; a failure returns earlier and leaves the flag as it
    // was.
    wr8(fm, GM_SCREEN_RESET_FLAG, 0);
    return 0;
}

} // namespace

int32_t gs_video_setup(native_mem_t* fm, native_regs_t* r, uint32_t setup_return, bool loop_registers,
                       native_routine_fn palette_copy) {
    zq_push32(fm, r, setup_return);
    if (sections(fm, r, loop_registers) < 0) return -1;
    zq_push32(fm, r, BLOCKS_RETURN);
    if (gb_line_blocks(fm, r, false) < 0) return -1;
    if (loop_registers) {
        // The loop's registers keep the words of its last block.
        const uint32_t f = rd16(fm, GB_LINE_BLOCKS + 4 * LAST_BLOCK),
                       g = rd16(fm, GB_LINE_BLOCKS + 4 * LAST_BLOCK + 2);
        zq_set_low16(&r->d[1], f);
        zq_set_low16(&r->d[2], g);
        // The block's first word is a signed index into a word table: 3 reads 6 bytes past the
        // base, 0xFFFF reads 2 bytes before it. The low four bits of D3 always end up set.
        zq_set_low16(&r->d[3],
                     g | rd16(fm, GM_ROM_LINE_SECTION_BITS + static_cast<uint32_t>(2 * int32_t(int16_t(f)))) |
                         0x000F);
    }
    r->a[7] += 4;
    if (zq_call(fm, r, 0x00650A, Zq_006554) < 0) return -1;
    if (zq_call(fm, r, 0x006510, Zq_01C63A) < 0) return -1;
    // Clears 0x10000 bytes, 16384 longs, with D0, D1 and A0 preserved for the steps that follow.
    clear_area(fm, r, 0x006514, ZQ_D0 | ZQ_D1 | ZQ_A0, GM_PIVOT_RAM, GM_PIVOT_RAM + 0x10000);
    if (zq_call(fm, r, 0x006518, Zq_006480) < 0) return -1;
    if (zq_call(fm, r, 0x00651E, Zq_01B3FE) < 0) return -1;
    if (zq_call(fm, r, 0x006524, Zq_01B40A) < 0) return -1;
    clear_area(fm, r, 0x00652A, ZQ_D0 | ZQ_A0, 0x616000, 0x618000);
    if (zq_call(fm, r, 0x006530, Zq_045DD2) < 0) return -1;
    return zq_call(fm, r, 0x006536, palette_copy);
}
