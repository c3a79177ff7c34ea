// Scene set-up from a descriptor (A0): playfields 2-4 cleared, the scroll positions of layers 1-3
// reset, the scene routine, the line-RAM program, the colour block, the animated layers and the
// tile maps.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t CLEAR_2_RETURN = 0x00CFEA;
constexpr uint32_t CLEAR_3_RETURN = 0x00CFF0;
constexpr uint32_t CLEAR_4_RETURN = 0x00CFFC;
constexpr uint32_t PROGRAM_RETURN = 0x00D03E;
constexpr uint32_t COLOUR_RETURN = 0x00D062;
constexpr uint32_t MAPS_RETURN = 0x00D0B2;
constexpr Field<uint32_t> DESC_PROGRAM{4};
constexpr Field<uint32_t> DESC_COLOURS{8};
constexpr uint32_t DESC_LAYERS = 12;
} // namespace

int32_t Zq_00CFE6(native_mem_t* fm, native_regs_t* r) {
    // Kept because arguments stay stacked above the restore: the 14 saved longs are found again at
    // this value less 56.
    const uint32_t entry_a7 = r->a[7];
    zq_save(fm, r, GM_ROUNDS_SCENE_SAVED);
    const uint32_t desc = r->a[0];
    if (rounds_playfield_clears(fm, r, CLEAR_2_RETURN, CLEAR_3_RETURN, CLEAR_4_RETURN) < 0) return -1;
    // Layer 0 keeps its scroll position; only the three playfields cleared above start again from
    // 0.
    for (uint32_t i = 1; i <= 3; i++) {
        wr32(fm, GM_SCROLL_X + 4 * i, 0);
        wr32(fm, GM_SCROLL_Y + 4 * i, 0);
    }
    // A null routine is allowed: scene_step in Zq_00EBA0 then does nothing.
    wr32(fm, GM_SCENE_LAYER_PTR, rd32(fm, desc));
    wr16(fm, GM_RASTER_PHASE, 0);
    r->a[0] = field_addr(desc, DESC_COLOURS);
    if (rounds_line_program(fm, r, PROGRAM_RETURN, get(fm, desc, DESC_PROGRAM)) < 0) return -1;

    const uint32_t colours = get(fm, desc, DESC_COLOURS);
    zq_push32(fm, r, colours + 2);
    zq_push32(fm, r, GM_PALETTE_SCENE_COLOURS);
    // The block's first word is one less than its number of 32-colour groups: 3 gives 128 colours.
    zq_push16(fm, r, 32 * (rd16(fm, colours) + 1));
    for (int i = 0; i < 3; i++) zq_push16(fm, r, 4);
    if (sLineA_a01f(fm, r, COLOUR_RETURN) < 0) return -1;
    r->a[7] += GM_ROUNDS_PALETTE_ARGS;

    uint32_t next = desc + DESC_LAYERS;
    // A null ends the list early and is itself consumed, so next then points at the tile maps; a
    // full list has no null to skip.
    for (uint32_t row = 0; row < GM_ROUNDS_LAYER_ROWS; row++) {
        const uint32_t f = rd32(fm, next);
        next += 4;
        if (f == 0) {
            // Rows left from the previous scene would go on animating, as layer_step skips only
            // null ones.
            for (uint32_t k = row; k < GM_ROUNDS_LAYER_ROWS; k++)
                wr32(fm, GM_SCENE_LAYER_TABLE + GM_ROUNDS_LAYER_ROW * k, 0);
            break;
        }
        const uint32_t at = GM_SCENE_LAYER_TABLE + GM_ROUNDS_LAYER_ROW * row;
        // The first word at f is the wait before frame 0: layer_step adds 1 to index 0xFFFF, which
        // wraps to 0.
        wr32(fm, at, f);
        set(fm, at, GM_ROUNDS_LAYER_DURATION, rd16(fm, f));
        set(fm, at, GM_ROUNDS_LAYER_TICK, 0);
        set(fm, at, GM_ROUNDS_LAYER_INDEX, 0xFFFF);
    }
    zq_push32(fm, r, next);
    if (zq_call(fm, r, MAPS_RETURN, Zq_01B4A0) < 0) return -1;
    // The two arguments lie below the save area and go with it.
    r->a[7] = entry_a7 - 4 * 14;
    zq_restore(fm, r, GM_ROUNDS_SCENE_SAVED);
    zq_rts(r);
    return 0;
}
