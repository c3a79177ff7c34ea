// The two title sprites of a page scene, facing each other in records 48 and 49.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {
constexpr uint32_t TITLE_SPRITE = 3655;
constexpr uint32_t TITLE_Y = 63;

void title_sprite(native_mem_t* fm, uint32_t rec, uint32_t flags, uint32_t x) {
    set(fm, rec, SPR_FLAGS, flags);
    set(fm, rec, SPR_SPRITE, TITLE_SPRITE);
    set(fm, rec, SPR_X_INT, x);
    set(fm, rec, SPR_Y_INT, TITLE_Y);
    set(fm, rec, SPR_COLOUR, rd8(fm, GM_SCENE_PAGE_TITLE_COLOUR));
    set(fm, rec, SPR_DEPTH, 0);
}
} // namespace

int32_t Zq_0A5BEC(native_mem_t* fm, native_regs_t* r) {
    title_sprite(fm, gm_display_record(48), 0x84, 80);
    title_sprite(fm, gm_display_record(49), 0x84 | SPR_FLAG_DRAWN_MIRRORED, 240);
    r->a[2] = gm_display_record(49);
    zq_rts(r);
    return 0;
}
