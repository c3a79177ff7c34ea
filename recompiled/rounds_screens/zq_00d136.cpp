// Stage map load: the stage's packed wall map unpacked and expanded into the map buffer of the
// selected pair, and three 16-colour sets queued for its palette. The game's code goes on after it
// with a word pushed on a stack the hook cannot hand back, so the routine is left to the
// interpreter; its work is Zq_00D136_body.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t UNPACK_RETURN = 0x00D162;
constexpr uint32_t EXPAND_RETURN = 0x00D172;
constexpr uint32_t PALETTE_RETURN = 0x00D182;
constexpr uint32_t MAP_LOAD_TABLE = 0x00D1EC;
constexpr uint32_t PALETTE_POINTERS = 0x00D1F4;
constexpr uint32_t COLOUR_SET_ROW = 24;
constexpr uint32_t COLOUR_SETS = 0x0021FA;
constexpr uint32_t COLOUR_SET_SIZE = 64;
constexpr uint32_t SET_SERVICE_RETURN = 0x0021F0;
constexpr uint32_t SVC_DEFERRED_COPY = 0x1F;
constexpr uint16_t PALETTE_SAVED = ZQ_D0 | ZQ_A0 | ZQ_A1 | ZQ_A2;

struct set_call_t {
    uint32_t offset, return_pc;
};
constexpr set_call_t SET_CALLS[] = {{12, 0x0021B6}, {4, 0x0021BE}, {20, 0x0021C6}};

// One 16-colour set: the set named by the row byte at A2 + D0.w goes to A0, and A0 moves on.
int32_t c_0021CC(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a0 = r->a[0];
    const uint32_t c = rd8(fm, r->a[2] + static_cast<uint32_t>(static_cast<int16_t>(r->d[0] & 0xFFFF)));
    zq_set_low16(&r->d[0], COLOUR_SET_SIZE * c);
    zq_push32(fm, r, COLOUR_SETS + COLOUR_SET_SIZE * c);
    zq_push32(fm, r, a0);
    zq_push16(fm, r, 16);
    for (int i = 0; i < 3; i++) zq_push16(fm, r, 4);
    const uint16_t sr = static_cast<uint16_t>(r->sr & 0xFF00);
    if (aline_call(fm, r, SET_SERVICE_RETURN, sr, SVC_DEFERRED_COPY, ALINE_D0_LOW | ALINE_A0_PC, Zq_0ED85C) <
        0)
        return -1;
    r->a[0] = a0 + COLOUR_SET_SIZE;
    r->sr = sr;
    r->a[7] += GM_ROUNDS_PALETTE_ARGS;
    zq_rts(r);
    return 0;
}

// The palette subroutine: stack +4 the destination, +8 a byte offset into the colour-set row.
int32_t palette(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, PALETTE_SAVED);
    r->a[0] = a.l(4);
    r->a[2] = GM_ROM_PATTERN_POINTERS + COLOUR_SET_ROW * rd16(fm, GM_MAP_DRAW_ROW) +
              2 * rd16(fm, GM_GAME_VARIANT) + a.w(8);
    for (const set_call_t& s : SET_CALLS) {
        zq_set_low16(&r->d[0], s.offset);
        if (zq_call(fm, r, s.return_pc, c_0021CC) < 0) return -1;
    }
    zq_restore(fm, r, PALETTE_SAVED);
    zq_rts(r);
    return 0;
}
} // namespace

int32_t Zq_00D136_body(native_mem_t* fm, native_regs_t* r) {
    const uint32_t i = (rd16(fm, GM_ROUNDS_MAP_SELECT) & 1) * 16;
    zq_set_low16(&r->d[0], i);
    r->a[1] = rd32(fm, MAP_LOAD_TABLE + i);
    r->a[3] = rd32(fm, PALETTE_POINTERS + i);
    r->a[0] = rd32(fm, rd32(fm, GM_ROUND_DATA_PTR));
    zq_push32(fm, r, r->a[0]);
    zq_push32(fm, r, GM_STAGE_MAP);
    if (zq_call(fm, r, UNPACK_RETURN, Zq_001988) < 0) return -1;
    r->a[7] += 4;
    wr32(fm, r->a[7], GM_STAGE_MAP);
    zq_push32(fm, r, r->a[1]);
    if (zq_call(fm, r, EXPAND_RETURN, Zq_001B30) < 0) return -1;
    r->a[7] += 8;
    zq_push16(fm, r, 0);
    zq_push32(fm, r, r->a[3]);
    if (zq_call(fm, r, PALETTE_RETURN, palette) < 0) return -1;
    r->a[7] += 4;
    wr16(fm, r->a[7], 1);
    r->sr &= 0xFF00;
    return 0;
}

int32_t Zq_00D136(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
