// Sprite-page flip: on a timed ROM sequence the scene alternates between two sprite pages.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {
constexpr uint32_t PAGE_LISTS = 0x0A6178; // two list pointers, by page_select 0 and 4
constexpr uint32_t BUILD_RETURN = 0x0A5EB8;
constexpr uint32_t COUNTDOWN_STOPPED = 255;
} // namespace

int32_t Zq_0A5E8C(native_mem_t* fm, native_regs_t* r) {
    uint32_t count = rd8(fm, GM_SCENE_PAGE_COUNTDOWN);
    if (count == COUNTDOWN_STOPPED) {
        zq_rts(r);
        return 0;
    }
    const uint32_t select = rd16(fm, GM_SCENE_PAGE_SELECT);
    const uint32_t list = rd32(fm, PAGE_LISTS + select);
    // A flip onto a list without its end word bails before the countdown is touched.
    if (count <= 1 && scene_page_entries(fm, list) == 0) return -1;
    if (count != 0) {
        --count;
        wr8(fm, GM_SCENE_PAGE_COUNTDOWN, count);
    }
    if (count == 0) {
        r->a[1] = list;
        r->a[2] = GM_DISPLAY_RECORD_50;
        if (scene_page_build(fm, r, BUILD_RETURN) < 0) return -1;
        wr16(fm, GM_SCENE_PAGE_SELECT, (select + 4) & 7);
        const uint32_t p = rd32(fm, GM_SCENE_PAGE_SEQUENCE_PTR);
        wr8(fm, GM_SCENE_PAGE_COUNTDOWN, rd8(fm, p));
        wr32(fm, GM_SCENE_PAGE_SEQUENCE_PTR, p + 1);
        r->a[4] = p + 1;
    }
    zq_rts(r);
    return 0;
}
