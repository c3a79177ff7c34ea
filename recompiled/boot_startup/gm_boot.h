// The boot sequence and the hardware start values: its ROM tables, the list of boot steps, and the
// pieces that more than one step runs (block-copy fills, the scroll registers, the line-RAM blocks
// and program, the sprite banks). Each piece is inline so every step carries its own copy.
#pragma once

#include "recompiled/zq.h"

// ---- ROM tables -------------------------------------------------------------------------------------
constexpr uint32_t GB_BOOT_LIST = 0x0E904E;        // longs: boot step addresses, ended by 0
constexpr uint32_t GB_BOOT_STEP_RETURN = 0x0E904A; // where each step returns to in the runner
constexpr uint32_t GB_FILL_WORD = 0x0E926E;        // the word every boot fill copies
constexpr uint32_t GB_PALETTE_IMAGE = 0x0F505A;    // 0x8000 bytes
constexpr uint32_t GB_LINE_BLOCKS = 0x0EE298;      // 8 x (section word, value word)
constexpr uint32_t GB_LINE_PROGRAM = 0x0EE2B8;     // triples of words, ended by a negative first word
constexpr uint32_t GB_SPRITE_BANKS = 0x0EF246;     // 48 bytes, unflipped screen
constexpr uint32_t GB_SPRITE_BANKS_FLIPPED = 0x0EF276;
constexpr uint32_t GB_BLANK_SPRITE = 0x0EF2A6;       // 16 bytes
constexpr uint32_t GB_SOUND_TABLE_SWITCH = 0x000324; // long: nonzero asks for the RAM sound table

// The line-RAM program list's walk: bit 15 of a triple's first word ends the list, and a list with
// more triples than this is not a line-RAM program.
constexpr uint32_t GB_LINE_PROGRAM_END_BIT = 0x8000;
constexpr int GB_LINE_PROGRAM_LIMIT = 256;

// ---- RAM and ports ------------------------------------------------------------------------------------
constexpr uint32_t GB_WATCHDOG = 0x4A0000;
constexpr uint32_t GB_SOUND_RESET_RELEASE = 0xC80000;
constexpr uint32_t GB_SPRITE_BANK_1 = 0x608000;
constexpr uint32_t GB_LINE_PROGRAM_END = 0x626000; // the word 0x0800 after the line-RAM program
constexpr uint32_t GB_LINE_PROGRAM_END_FLIPPED = 0x6261C2;

// ---- Service call sites --------------------------------------------------------------------------
constexpr uint32_t GB_SVC_BLOCK_COPY = 0x1B;
constexpr uint32_t GB_SVC_LINE_RAM_ADDRESS = 0x38;
constexpr uint32_t GB_SVC_LINE_RAM_PROGRAM = 0x3A;
constexpr uint16_t GB_SR_BOOT = 0x2700; // boot code runs with interrupts masked
// The block loop's two line-RAM fill calls and the line-RAM program's address call.
constexpr uint32_t GB_LINE_FILL_FIRST_OPCODE = 0x0EE206;
constexpr uint32_t GB_LINE_FILL_SECOND_OPCODE = 0x0EE218;
constexpr uint32_t GB_LINE_PROGRAM_RETURN = 0x0EE228;
constexpr uint32_t GB_LINE_ADDRESS_RETURN = 0x0EE0F6;

// svc_block_copy with its 16 bytes of parameters, removed again afterwards: count + 1 items.
inline int32_t gb_block_copy(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t src,
                             uint32_t dst, uint32_t count, uint32_t src_stride, uint32_t dst_stride,
                             uint32_t size) {
    zq_push32(fm, r, src);
    zq_push32(fm, r, dst);
    zq_push16(fm, r, count);
    zq_push16(fm, r, src_stride);
    zq_push16(fm, r, dst_stride);
    zq_push16(fm, r, size);
    if (aline_call(fm, r, return_pc, GB_SR_BOOT, GB_SVC_BLOCK_COPY, ALINE_D0_LOW | ALINE_A0_PC, Zq_0ED962) <
        0)
        return -1;
    r->a[7] += 16;
    return 0;
}

// A fill of count + 1 words with the boot fill word.
inline int32_t gb_fill(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t dst, uint32_t count) {
    return gb_block_copy(fm, r, return_pc, GB_FILL_WORD, dst, count, 0, 2, 2);
}

// The four video RAM fills of the boot list's clear step.
inline int32_t gb_clear_video(native_mem_t* fm, native_regs_t* r) {
    static constexpr uint32_t areas[] = {GM_SPRITE_RAM, GM_PLAYFIELD_RAM, GM_LINE_RAM, GM_PIVOT_RAM};
    static constexpr uint32_t returns[] = {0x0E910A, 0x0E912A, 0x0E914A, 0x0E916A};
    for (int i = 0; i < 4; i++)
        if (gb_fill(fm, r, returns[i], areas[i], 0x8000) < 0) return -1;
    return 0;
}

inline bool gb_flipped(native_mem_t* fm) {
    return rd16(fm, GM_SCREEN_FLIP) != 0;
}

// Scroll positions cleared and the scroll registers at their start values.
inline void gb_scroll_setup(native_mem_t* fm) {
    for (uint32_t i = 0; i < 5; i++) {
        wr32(fm, GM_SCROLL_X + 4 * i, 0);
        wr32(fm, GM_SCROLL_Y + 4 * i, 0);
    }
    const bool f = gb_flipped(fm);
    wr16(fm, GM_VIDEO_CTRL + 0x18, f ? 158 : 41);
    wr16(fm, GM_VIDEO_CTRL + 0x1A, f ? 257 : 31);
    for (uint32_t i = 0; i < 4; i++) {
        wr16(fm, GM_VIDEO_CTRL + 2 * i, f ? 0x5A00 - 256 * i : 256 * i - 0x0A00);
        wr16(fm, GM_VIDEO_CTRL + 8 + 2 * i, f ? 0x7080 : 0xFF80);
    }
}

// The eight 512-byte line-RAM blocks at their start words, each followed by its two line-RAM fill
// calls. Leaves D0's low word 0xFFFF, A0 past the table and A1 past the blocks. The boot step calls
// the fill with its own frame form (SR 0x2700, the number in D0's low word, the frame's return PC
// rewritten); the scene set-up with the record's SR and the number in the whole of D0.
inline int32_t gb_line_blocks(native_mem_t* fm, native_regs_t* r, bool boot_form) {
    for (uint32_t k = 0; k < 8; k++) {
        const uint32_t f = rd16(fm, GB_LINE_BLOCKS + 4 * k);
        const uint32_t g = rd16(fm, GB_LINE_BLOCKS + 4 * k + 2);
        const uint32_t h =
            rd16(fm, GM_ROM_LINE_SECTION_BITS + static_cast<uint32_t>(2 * rd16s(fm, GB_LINE_BLOCKS + 4 * k)));
        const uint32_t word = g | h | 0x000F;
        for (uint32_t i = 0; i < 256; i++) wr16(fm, GM_LINE_RAM + 512 * k + 2 * i, word);
        zq_set_low16(&r->d[0], 0xFFFF);
        r->a[0] = GB_LINE_BLOCKS + 4 * (k + 1);
        r->a[1] = GM_LINE_RAM + 512 * (k + 1);
        // Section f, position 0, one line of value 15; then lines 1 to 223 of value g.
        const uint32_t calls[2][4] = {{f, 15, 0, 1}, {f, g, 1, 223}};
        const uint32_t opcodes[2] = {GB_LINE_FILL_FIRST_OPCODE, GB_LINE_FILL_SECOND_OPCODE};
        for (int c = 0; c < 2; c++) {
            const uint32_t a7 = r->a[7];
            for (uint32_t w : calls[c]) zq_push16(fm, r, w);
            if (boot_form) {
                if (line_a_039_rewrite(fm, r, opcodes[c]) < 0) return -1;
            } else if (trap_a039(fm, r, opcodes[c] + 4, a7 - 8) < 0) {
                return -1;
            }
            r->a[7] = a7;
        }
    }
    return 0;
}

// The line-RAM program (service 0x3A, compiled in) of the list at `list`: each triple (h, l, v)
// fills the 224 words of section h << 8 | l and the 224 words 2048 bytes further with v, downward
// on a flipped screen; then the end word. D0, A0 and A6 come back from the frame, D1, D2 and A1
// are kept, and the flags are those of the last value. The walk is bounded by the line-RAM
// sections there are.
inline int32_t gb_line_program(native_mem_t* fm, native_regs_t* r, uint32_t list, uint32_t return_pc) {
    zq_push32(fm, r, list);
    aline_enter(fm, r, return_pc, static_cast<uint16_t>(r->sr | 0x2000));
    zq_set_low16(&r->d[0], GB_SVC_LINE_RAM_PROGRAM);
    r->a[0] = return_pc;
    aline_push_epilogue(fm, r);
    zq_save(fm, r, ZQ_D1 | ZQ_D2 | ZQ_A1);
    const bool f = gb_flipped(fm);
    uint32_t at = list;
    for (int n = 0;; n++) {
        if (n == GB_LINE_PROGRAM_LIMIT) return -1; // no end marker: not a line-RAM program
        const uint32_t h = rd16(fm, at);
        if (h & GB_LINE_PROGRAM_END_BIT) break;
        const uint32_t l = rd16(fm, at + 2), v = rd16(fm, at + 4);
        at += 6;
        zq_cc_put(r, CC_NZVC, zq_cc_nz_of<16>(v));
        zq_push32(fm, r, ((h << 8) | l) & 0xFFFF);
        if (sLineA(fm, r, GB_LINE_ADDRESS_RETURN, static_cast<uint16_t>(r->sr | 0x2000), Zq_0EE180) < 0)
            return -1;
        r->a[7] += 4;
        const uint32_t k = r->d[0];
        for (uint32_t i = 0; i < 224; i++) {
            const uint32_t off = f ? 0u - 2 * i : 2 * i;
            wr16(fm, k + off, v);
            wr16(fm, k + 2048 + off, v);
        }
        r->a[0] = f ? k - 448 : k + 448;
    }
    zq_restore(fm, r, ZQ_D1 | ZQ_D2 | ZQ_A1);
    aline_leave(fm, r, 0);
    r->a[7] += 4; // the list address
    wr16(fm, f ? GB_LINE_PROGRAM_END_FLIPPED : GB_LINE_PROGRAM_END, 0x0800);
    return 0;
}

// Sprite RAM cleared and both banks given their start entries: the bank template, the control
// word, 46 blank entries, the control word again in the template, the list end pointers.
constexpr uint32_t GB_SPRITE_CONTROL_RETURN = 0x0E92F8; // the instruction after the control-word call
inline int32_t gb_sprite_banks(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t i = 0; i < 0x8000; i++) wr16(fm, GM_SPRITE_RAM + 2 * i, 0);
    const uint32_t tpl = gb_flipped(fm) ? GB_SPRITE_BANKS_FLIPPED : GB_SPRITE_BANKS;
    for (uint32_t i = 0; i < 12; i++) {
        const uint32_t v = rd32(fm, tpl + 4 * i);
        wr32(fm, GM_SPRITE_RAM + 4 * i, v);
        wr32(fm, GB_SPRITE_BANK_1 + 4 * i, v);
    }
    if (zq_call(fm, r, GB_SPRITE_CONTROL_RETURN, Zq_0EF230) < 0) return -1;
    for (uint32_t i = 0; i < 46; i++)
        for (uint32_t b = 0; b < 16; b++) {
            const uint32_t v = rd8(fm, GB_BLANK_SPRITE + b);
            wr8(fm, GM_SPRITE_RAM + 0x30 + 16 * i + b, v);
            wr8(fm, GB_SPRITE_BANK_1 + 0x30 + 16 * i + b, v);
        }
    const uint32_t ctl = rd16(fm, GM_SPRITE_CONTROL_WORD);
    wr16(fm, GM_SPRITE_RAM + 0x2A, ctl);
    wr16(fm, GB_SPRITE_BANK_1 + 0x2A, ctl);
    wr32(fm, GM_SPRITE_BANK_LOW, 0x603420);
    wr32(fm, GM_SPRITE_BANK_LOW + 4, 0x60B420);
    return 0;
}

// The palette image copied long by long; A0 and A1 end behind the source and the palette.
inline void gb_palette(native_mem_t* fm, native_regs_t* r) {
    for (uint32_t i = 0; i < 0x2000; i++)
        wr32(fm, GM_PALETTE_BASE + 4 * i, rd32(fm, GB_PALETTE_IMAGE + 4 * i));
    r->a[0] = GB_PALETTE_IMAGE + 0x8000;
    r->a[1] = GM_PALETTE_BASE + 0x8000;
    zq_set_low16(&r->d[0], 0xFFFF);
}

// The character image: 0x1001 words, which reach the first word of line RAM.
constexpr uint32_t GB_CHAR_COPY_RETURN = 0x0E9206;
inline int32_t gb_char_copy(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    return gb_block_copy(fm, r, return_pc, GM_ROM_GLYPHS, GM_CHAR_RAM, 0x1000, 2, 2, 2);
}
