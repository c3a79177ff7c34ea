// Scene animation: each animated layer counts its frame's duration and steps to its next frame,
// whose tile maps it draws, and the scene routine of the current scene runs. Every scene routine
// but the wave of raster phase 1 is left to the game's code.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t LAYER_STEP_RETURN = 0x00EBA4;
constexpr uint32_t SCENE_STEP_RETURN = 0x00EBA8;
constexpr uint32_t SCENE_CALL_RETURN = 0x00D130;
constexpr uint32_t MAPS_RETURN = 0x00D10C;
constexpr uint32_t FRAME_BYTES = 8;
constexpr Field<uint16_t> FRAME_DURATION{2};
constexpr Field<uint32_t> FRAME_MAPS{4};
constexpr uint16_t LAYER_SAVED = ZQ_D0 | ZQ_D7 | ZQ_A0 | ZQ_A1;
constexpr uint16_t SCENE_SAVED = ZQ_DN(0, 7) | ZQ_AN(0, 4) | ZQ_A6;
constexpr uint32_t WAVE_LINES = 56;
constexpr uint32_t WAVE_STEP = 0x2000;
constexpr uint32_t WAVE_PHASE = 1;

int32_t layer_step(native_mem_t* fm, native_regs_t* r) {
    zq_push32(fm, r, LAYER_STEP_RETURN);
    zq_save(fm, r, LAYER_SAVED);
    for (uint32_t row = 0; row < GM_ROUNDS_LAYER_ROWS; row++) {
        const uint32_t at = GM_SCENE_LAYER_TABLE + GM_ROUNDS_LAYER_ROW * row;
        if (rd32(fm, at) == 0) continue;
        const uint32_t tick = (get(fm, at, GM_ROUNDS_LAYER_TICK) + 1) & 0xFFFF;
        set(fm, at, GM_ROUNDS_LAYER_TICK, tick);
        if (static_cast<int16_t>(tick) < get(fm, at, GM_ROUNDS_LAYER_DURATION)) continue;
        // The next frame, or frame 0 again after the last one (a duration of 0 ends the list).
        const uint32_t frames = rd32(fm, at);
        uint32_t i = (get(fm, at, GM_ROUNDS_LAYER_INDEX) + 1) & 0xFFFF;
        if (get(fm, frames + FRAME_BYTES * i, FRAME_DURATION) == 0) i = 0;
        const uint32_t frame = frames + FRAME_BYTES * i;
        set(fm, at, GM_ROUNDS_LAYER_INDEX, i);
        set(fm, at, GM_ROUNDS_LAYER_DURATION, get(fm, frame, FRAME_DURATION));
        set(fm, at, GM_ROUNDS_LAYER_TICK, 0);
        zq_push32(fm, r, get(fm, frame, FRAME_MAPS));
        if (zq_call(fm, r, MAPS_RETURN, Zq_01B4A0) < 0) return -1;
        r->a[7] += 4;
    }
    zq_restore(fm, r, LAYER_SAVED);
    r->a[7] += 4;
    return 0;
}

int32_t scene_step(native_mem_t* fm, native_regs_t* r) {
    zq_push32(fm, r, SCENE_STEP_RETURN);
    zq_save(fm, r, SCENE_SAVED);
    const uint32_t scene = rd32(fm, GM_SCENE_LAYER_PTR);
    if (scene != 0) {
        if (scene != GM_ROUNDS_WAVE_SCENE || rd16(fm, GM_RASTER_PHASE) != WAVE_PHASE) return -1;
        r->a[4] = scene;
        zq_push32(fm, r, SCENE_CALL_RETURN);
        const uint32_t w = rd16(fm, GM_ROUNDS_WAVE_SCROLL);
        wr32(fm, GM_ROUNDS_WAVE_SCROLL, rd32(fm, GM_ROUNDS_WAVE_SCROLL) + WAVE_STEP);
        const uint32_t line = rd32(fm, GM_ROUNDS_WAVE_LINE);
        for (uint32_t i = 0; i < WAVE_LINES; i++) wr16(fm, line + 2 * i, (w & 0x03FF) << 6);
        r->a[7] += 4;
    }
    zq_restore(fm, r, SCENE_SAVED);
    r->a[7] += 4;
    return 0;
}
} // namespace

int32_t Zq_00EBA0(native_mem_t* fm, native_regs_t* r) {
    if (layer_step(fm, r) < 0) return -1;
    if (scene_step(fm, r) < 0) return -1;
    zq_rts(r);
    return 0;
}
