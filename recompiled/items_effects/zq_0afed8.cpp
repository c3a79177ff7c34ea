// Set pieces of a stage: the decorations and fixed items of the current stage area, each an
// effect spawned at positions from ROM, with the palettes of the sign pieces sent as deferred
// copies.
#include "recompiled/aline.h"
#include "recompiled/items_effects/gm_items.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 4) | ZQ_A1 | ZQ_A2;

constexpr uint32_t CODE_POST = 250;
constexpr uint32_t CODE_SIGN = 310;
constexpr uint32_t CODE_SIGN_BASE = 284;
constexpr uint32_t CODE_GATE = 309;
constexpr uint32_t CODE_STAND = 264;
constexpr uint32_t CODE_FACE = 312;
constexpr uint32_t MIDDLE_X = 160;

// Stage area 1.
constexpr uint32_t AREA_ONE = 1;
constexpr uint32_t ONE_POSTS = 3;
constexpr uint32_t ROM_ONE_POST_X = 0x0B034A; // word per post
constexpr uint32_t ROM_ONE_POST_Y = 0x0B0352;
constexpr uint32_t ONE_POST_RETURN = 0x0B02FE;
constexpr uint32_t ONE_SIGN_Y = 48;
constexpr uint32_t ONE_SIGN_RETURN = 0x0B0320;
constexpr uint8_t ONE_SIGN_COLOUR = 52;
constexpr uint32_t ONE_SIGN_PARAM = 2;
constexpr uint32_t ONE_BASE_Y = 72;
constexpr uint32_t ONE_BASE_RETURN = 0x0B0342;

// Stage areas 11-17.
constexpr uint32_t GATE_FIRST_AREA = 11;
constexpr uint32_t GATE_LAST_AREA = 17;
constexpr uint32_t ROM_GATE_POSITIONS = 0x0B02C0; // x, y words per area
constexpr uint32_t GATE_RETURN = 0x0B00C4;

// Every other area: two stands, each with two faces, then the sign and its base.
constexpr uint32_t ROM_STAND_POSITIONS = 0x0AFD98; // 16 bytes per area: x, y words per pass
constexpr uint32_t ROM_STAND_OFFSETS = 0x0B0224;   // word per pass
constexpr uint32_t ROM_FACE_CHOICE = 0x0B0270;     // word per area and pass
constexpr uint32_t ROM_FACE_SPRITES = 0x0B022C;    // two words per face choice
constexpr uint32_t ROM_FACE_X_A = 0x0B0214;        // word per pass
constexpr uint32_t ROM_FACE_X_B = 0x0B021C;        // word per pass
constexpr uint32_t ROM_FACE_COLOURS = 0x0B0210;    // word per pass, low byte
constexpr uint32_t ROM_FACE_PALETTES = 0x0B00CA;   // long per face choice
constexpr uint32_t POST_RETURN = 0x0AFF2A;
constexpr uint32_t STAND_RETURN = 0x0AFF4E;
constexpr uint32_t FACE_A_RETURN = 0x0AFF74;
constexpr uint32_t FACE_B_RETURN = 0x0AFFB6;
constexpr uint32_t FACE_PALETTE_RETURN = 0x0B0024;
constexpr uint32_t STAND_DROP = 40;
constexpr uint32_t FACE_DROP = 32;
constexpr uint32_t FACE_DEPTH = 1927;
constexpr uint8_t MIRRORED = 0x02;
constexpr uint32_t SIGN_Y = 56;
constexpr uint32_t SIGN_RETURN = 0x0B0040;
constexpr uint32_t SIGN_DEPTH = 2000;
constexpr uint8_t SIGN_COLOUR = 174;
constexpr uint32_t SIGN_PARAM = 3;
constexpr uint32_t SIGN_PALETTE = 0x0B0182;
constexpr uint32_t SIGN_PALETTE_TARGET = 0x446B80;
constexpr uint32_t SIGN_PALETTE_RETURN = 0x0B0078;
constexpr uint32_t SIGN_CYCLE = 0x0B0202;
constexpr uint32_t SIGN_CYCLE_RETURN = 0x0B0086;
constexpr uint32_t BASE_Y = 80;
constexpr uint32_t BASE_RETURN = 0x0B0096;

constexpr uint32_t PALETTE_BYTES_PER_COLOUR = 64; // one palette of 32 colours
constexpr uint32_t PALETTE_COLOURS = 32;
constexpr uint32_t PALETTE_FACTOR = 4;
constexpr uint32_t PALETTE_TAIL_BYTES = 12; // destination, count and factors

void push_palette_copy(native_mem_t* fm, native_regs_t* r, uint32_t source, uint32_t target) {
    zq_push32(fm, r, source);
    zq_push32(fm, r, target);
    zq_push16(fm, r, PALETTE_COLOURS);
    for (int i = 0; i < 3; i++) zq_push16(fm, r, PALETTE_FACTOR);
}

uint32_t rom_word_at(native_mem_t* fm, uint32_t table, int32_t byte_offset) {
    return rd16(fm, table + static_cast<uint32_t>(byte_offset));
}

void area_one(native_mem_t* fm, native_regs_t* r) {
    uint32_t k = 0;
    for (uint32_t pass = 0; pass < ONE_POSTS; pass++) {
        // A failed spawn keeps k, so the next pass tries the same position.
        if (effect_allocate(fm, r, ONE_POST_RETURN, CODE_POST, rd16(fm, ROM_ONE_POST_X + 2 * k),
                            rd16(fm, ROM_ONE_POST_Y + 2 * k))) {
            set(fm, r->a[3], ITEMS_INDEX_BYTE, k);
            k++;
        }
    }
    if (effect_allocate(fm, r, ONE_SIGN_RETURN, CODE_SIGN, MIDDLE_X, ONE_SIGN_Y)) {
        set(fm, r->a[3], SPR_COLOUR, ONE_SIGN_COLOUR);
        set(fm, r->a[3], OBJ_EFFECT_PARAM, ONE_SIGN_PARAM);
    }
    (void)effect_allocate(fm, r, ONE_BASE_RETURN, CODE_SIGN_BASE, MIDDLE_X, ONE_BASE_Y);
}

// One stand pass n: a failed spawn ends the pass early; -1 only when a call bails.
int32_t stand_pass(native_mem_t* fm, native_regs_t* r, int32_t area, int32_t n, uint32_t index) {
    const int32_t pos = 16 * (area - 1) + 4 * n;
    const uint32_t x0 = rom_word_at(fm, ROM_STAND_POSITIONS, pos);
    const uint32_t y0 = rom_word_at(fm, ROM_STAND_POSITIONS, pos + 2);
    if (!effect_allocate(fm, r, POST_RETURN, CODE_POST, x0, y0)) return 0;
    set(fm, r->a[3], ITEMS_INDEX_BYTE, index);
    const uint32_t x1 = (x0 + rd16(fm, ROM_STAND_OFFSETS + 2 * static_cast<uint32_t>(n))) & 0xFFFF;
    if (!effect_allocate(fm, r, STAND_RETURN, CODE_STAND, x1, y0 + STAND_DROP)) return 0;
    const uint32_t stand = r->a[3];
    set(fm, stand, OBJ_EFFECT_PARAM, 1);
    if (n == 1) items_set_bits8(fm, stand, SPR_FLAGS, MIRRORED);
    const uint32_t w = rom_word_at(fm, ROM_FACE_CHOICE, 2 * (2 * area + n - 2));
    const uint32_t depth = get(fm, stand, SPR_DEPTH) + FACE_DEPTH;

    if (!effect_allocate(fm, r, FACE_A_RETURN, CODE_FACE, x1, y0 + FACE_DROP)) return 0;
    set(fm, r->a[3], SPR_DEPTH, depth);
    set(fm, r->a[3], SPR_SPRITE, rd16(fm, ROM_FACE_SPRITES + 4 * w));
    set(fm, r->a[3], SPR_X_INT,
        get(fm, r->a[3], SPR_X_INT) + rd16(fm, ROM_FACE_X_A + 2 * static_cast<uint32_t>(n)));

    if (!effect_allocate(fm, r, FACE_B_RETURN, CODE_FACE, x1, y0 + FACE_DROP)) return 0;
    set(fm, r->a[3], SPR_DEPTH, depth);
    set(fm, r->a[3], SPR_SPRITE, rd16(fm, ROM_FACE_SPRITES + 2 + 4 * w));
    set(fm, r->a[3], SPR_X_INT,
        get(fm, r->a[3], SPR_X_INT) + rd16(fm, ROM_FACE_X_B + 2 * static_cast<uint32_t>(n)));
    const uint32_t c = rd16(fm, ROM_FACE_COLOURS + 2 * static_cast<uint32_t>(n)) & 0xFF;
    set(fm, r->a[3], SPR_COLOUR, c);
    zq_push32(fm, r, r->d[0]);
    push_palette_copy(fm, r, rd32(fm, ROM_FACE_PALETTES + 4 * w),
                      GM_PALETTE_BLOCK_AREA + PALETTE_BYTES_PER_COLOUR * c);
    if (sLineA_a01f(fm, r, FACE_PALETTE_RETURN) < 0) return -1;
    r->a[7] += PALETTE_TAIL_BYTES + 4;
    r->d[0] = zq_pop32(fm, r);
    return 0;
}

int32_t other_area(native_mem_t* fm, native_regs_t* r, int32_t area) {
    uint32_t index = 0;
    for (int32_t n = 1; n >= 0; n--) {
        if (stand_pass(fm, r, area, n, index) < 0) return -1;
        index = (index + 1) & 0xFF;
    }
    if (effect_allocate(fm, r, SIGN_RETURN, CODE_SIGN, MIDDLE_X, SIGN_Y)) {
        const uint32_t sign = r->a[3];
        set(fm, sign, SPR_DEPTH, get(fm, sign, SPR_DEPTH) - SIGN_DEPTH);
        set(fm, sign, SPR_COLOUR, SIGN_COLOUR);
        set(fm, sign, OBJ_EFFECT_PARAM, SIGN_PARAM);
        push_palette_copy(fm, r, SIGN_PALETTE, SIGN_PALETTE_TARGET);
        if (sLineA_a01f(fm, r, SIGN_PALETTE_RETURN) < 0) return -1;
        r->a[7] += PALETTE_TAIL_BYTES;
        wr32(fm, r->a[7], SIGN_CYCLE); // the source long left on the stack becomes the argument
        if (zq_call(fm, r, SIGN_CYCLE_RETURN, Zq_045DDA) < 0) return -1;
    }
    if (effect_allocate(fm, r, BASE_RETURN, CODE_SIGN_BASE, MIDDLE_X, BASE_Y))
        set(fm, r->a[3], SPR_DEPTH, get(fm, r->a[3], SPR_DEPTH) - SIGN_DEPTH);
    return 0;
}
} // namespace

int32_t Zq_0AFED8(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    wr8(fm, GM_ITEMS_OFF_FLAG, 0);
    const int32_t area = rd16s(fm, GM_STAGE_AREA);
    if (area == static_cast<int32_t>(AREA_ONE)) {
        area_one(fm, r);
    } else if (area >= static_cast<int32_t>(GATE_FIRST_AREA) &&
               area <= static_cast<int32_t>(GATE_LAST_AREA)) {
        const uint32_t j = static_cast<uint32_t>(area) - GATE_FIRST_AREA;
        (void)effect_allocate(fm, r, GATE_RETURN, CODE_GATE, rd16(fm, ROM_GATE_POSITIONS + 4 * j),
                              rd16(fm, ROM_GATE_POSITIONS + 2 + 4 * j));
    } else if (other_area(fm, r, area) < 0) {
        return -1;
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
