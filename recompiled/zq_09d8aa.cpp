// Sparkle emitter: on every third call an effect record is thrown out from the screen centre
// along the turning emission angle.
#include "recompiled/gm_scene.h"
#include "recompiled/zq.h"

namespace {

constexpr uint32_t ANGLE_STEP = 0x1800;
constexpr uint32_t TIMER_STEP = 96;
constexpr uint32_t TIMER_DUE = 160;
constexpr uint32_t SEARCH_RETURN = 0x09D8F2;
constexpr uint16_t SEARCH_SAVED = ZQ_DN(0, 2) | ZQ_A0;
constexpr int32_t SEARCH_RESULT = 4, SEARCH_COUNT = 8, SEARCH_STRIDE = 10, SEARCH_FIRST = 12;
constexpr uint32_t SEARCH_FRAME = 12;
constexpr uint32_t CLEARED_HEAD = 4; // bytes 0-3 of a record taken, and its table byte

// The effect pool's search, the game's own: the first record whose live bit is clear has its head
// and table byte cleared, its address in the result slot and its index over the count word.
void h_pool_search(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SEARCH_SAVED);
    const uint32_t count = a.w(SEARCH_COUNT);
    const uint32_t stride = static_cast<uint32_t>(a.sw(SEARCH_STRIDE));
    uint32_t record = a.l(SEARCH_FIRST);
    for (uint32_t index = 0; index <= count; index++, record += stride) {
        if (rd8(fm, record + SPR_FLAGS) & SPR_FLAG_LIVE) continue;
        for (uint32_t i = 0; i < CLEARED_HEAD; i++) wr8(fm, record + i, 0);
        wr8(fm, record + SPR_TABLE_BYTE, 0);
        a.set_l(SEARCH_RESULT, record);
        a.set_w(SEARCH_COUNT, index);
        break;
    }
    zq_restore(fm, r, SEARCH_SAVED);
    zq_rts(r);
}

} // namespace

int32_t Zq_09D8AA(native_mem_t* fm, native_regs_t* r) {
    const uint32_t angle = (rd16(fm, GM_SCENE_SPARKLE_ANGLE) - ANGLE_STEP) & 0xFFFF;
    wr16(fm, GM_SCENE_SPARKLE_ANGLE, angle);
    const uint32_t t = rd16(fm, GM_SCENE_SPARKLE_TIMER);
    wr16(fm, GM_SCENE_SPARKLE_TIMER, t + TIMER_STEP);
    if (((t - TIMER_DUE) & 0x8000) != 0) {
        zq_rts(r);
        return 0;
    }
    wr16(fm, GM_SCENE_SPARKLE_TIMER, 0);
    zq_push32(fm, r, GM_EFFECT_POOL);
    zq_push16(fm, r, SCENE_EFFECT_RECORD_SIZE);
    zq_push16(fm, r, SCENE_EFFECT_RECORDS - 1);
    zq_push32(fm, r, 0);
    zq_push32(fm, r, SEARCH_RETURN);
    h_pool_search(fm, r);
    r->a[6] = rd32(fm, r->a[7]);
    r->a[7] += SEARCH_FRAME;
    const uint32_t rec = r->a[6];
    if (rec != 0) {
        wr8(fm, rec + SPR_FLAGS, 0x8C);
        wr16(fm, rec + SPR_ATTR, 0xEEEE);
        wr8(fm, rec + SCENE_SPARKLE_FADE, 238);
        wr16(fm, rec + SPR_X_INT, 160);
        wr16(fm, rec + SPR_Y_INT, 112);
        wr16(fm, rec + SPR_SPRITE, 0x505);
        wr8(fm, rec + SPR_COLOUR, 0);
        wr16(fm, rec + SPR_DEPTH, 0);
        const uint32_t k = angle >> 8;
        zq_set_low16(&r->d[0], k);
        wr32(fm, rec + SCENE_SPARKLE_SPEED_X, static_cast<uint32_t>(scene_sine3(fm, GM_SCENE_SINE_B, k)));
        r->d[1] = static_cast<uint32_t>(scene_sine3(fm, GM_SCENE_SINE_A, k));
        wr32(fm, rec + SCENE_SPARKLE_SPEED_Y, r->d[1]);
    }
    zq_rts(r);
    return 0;
}
