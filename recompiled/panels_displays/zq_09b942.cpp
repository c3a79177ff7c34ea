// Palette loader: each palette of a list gets a free block from the first block given and its
// colours, from a source or the ROM defaults. The game's step stops the whole load at its first
// transfer with a word pushed on a stack the hook cannot hand back, so a load that reaches one is
// left to the interpreter; Zq_09B942_body holds both endings.
#include "recompiled/panels_displays/gm_palette_blocks.h"

namespace {

constexpr uint32_t STEP_RETURN = 0x09B966;
constexpr uint32_t TRANSFER_RETURN = 0x09B9E8;
constexpr uint16_t LOADER_SAVED = ZQ_D0 | ZQ_D1 | ZQ_A0 | ZQ_A1;
constexpr uint16_t STEP_SAVED = ZQ_DN(0, 2) | ZQ_A0;
constexpr uint32_t STEP_ARGS = 8;
constexpr uint32_t TRANSFER_ARGS = 16;
constexpr uint32_t FACTOR = 4;

uint32_t sext16(uint32_t v) {
    return static_cast<uint32_t>(int32_t(int16_t(v & 0xFFFF)));
}

// The per-palette step, entered with its return address pushed. True when it ended the load with
// a transfer (the stack then as the game leaves it); false when it returned.
bool h_load_step(native_mem_t* fm, native_regs_t* r, int32_t* bail) {
    const ZqArgs a(fm, r);
    const uint32_t base = a.w(4), n = a.w(6), source = a.l(8);
    zq_save(fm, r, STEP_SAVED);
    *bail = 0;
    const uint32_t f = base / 64;
    const int32_t j = palblock_free_index(fm, n, f);
    if (j < 0) {
        zq_restore(fm, r, STEP_SAVED);
        zq_rts(r);
        return false;
    }
    const uint32_t i = (base + 2 * static_cast<uint32_t>(j)) & 0xFFFF;
    wr8(fm, GM_PALBLOCK_USE + i, 1);
    wr8(fm, GM_PALBLOCK_OF + sext16(n), i);
    zq_set_low16(&r->d[2], PALBLOCK_TRIES - 1 - static_cast<uint32_t>(j));
    // The ROM default palettes are indexed by the number as a signed 9-bit value.
    const uint32_t n9 = static_cast<uint32_t>(int32_t(n << 23) >> 23);
    zq_set_low16(&r->d[1], source ? n : PALBLOCK_BYTES * n);
    r->a[0] = source ? source : GM_PALBLOCK_DEFAULTS + PALBLOCK_BYTES * n9;
    zq_set_low16(&r->d[0], 64 * i);
    zq_push32(fm, r, r->a[0]);
    zq_push32(fm, r, GM_PALETTE_BLOCK_AREA + 64 * i);
    zq_push16(fm, r, PALBLOCK_COLOURS);
    for (int k = 0; k < 3; k++) zq_push16(fm, r, FACTOR);
    if (line_a_a01f(fm, r, TRANSFER_RETURN) < 0) {
        *bail = -1;
        return true;
    }
    r->a[7] += TRANSFER_ARGS - 2;
    wr16(fm, r->a[7], 1);
    return true;
}

} // namespace

// The whole load. At the list end the registers are restored and the routine returns to its
// caller; after a transfer it ends with the word 1 pushed 46 bytes below its entry A7.
int32_t Zq_09B942_body(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t f = a.w(4), list = a.l(10);
    const int32_t length = palblock_list_length(fm, list);
    if (length < 0) return -1;
    zq_save(fm, r, LOADER_SAVED);
    zq_set_low16(&r->d[1], 64 * f);
    r->a[1] = a.l(6);
    r->a[0] = list;
    for (int32_t k = 0; k < length; k++) {
        const uint32_t n = rd16(fm, r->a[0]);
        r->a[0] += 2;
        zq_set_low16(&r->d[0], n);
        zq_push32(fm, r, r->a[1]);
        zq_push16(fm, r, n);
        zq_push16(fm, r, r->d[1]);
        zq_push32(fm, r, STEP_RETURN);
        int32_t bail = 0;
        if (h_load_step(fm, r, &bail)) return bail;
        r->a[7] += STEP_ARGS;
        if (r->a[1] != 0) r->a[1] += PALBLOCK_BYTES;
    }
    zq_restore(fm, r, LOADER_SAVED);
    zq_rts(r);
    return 0;
}

int32_t Zq_09B942(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    const uint32_t list = a.l(10);
    const int32_t length = palblock_list_length(fm, list);
    if (length < 0 || palblock_load_transfers(fm, a.w(4), list, static_cast<uint32_t>(length))) return -1;
    return Zq_09B942_body(fm, r);
}
