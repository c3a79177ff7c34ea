// Scene with the orbiting players: the scene descriptor, the centre sprite, and a figure on its
// orbit for each player in play. The game's code goes on with a word pushed on a stack the hook
// cannot hand back, so the routine is left to the interpreter; its work is Zq_09D6FC_body.
#include "recompiled/scenes_title/gm_scene.h"

namespace {

constexpr uint32_t DESCRIPTOR = 0x04B5E2;
constexpr uint32_t SETUP_RETURN = 0x09D708;
constexpr uint32_t ORBIT_LISTS = 0x09DABA; // ROM longs by character

void figure(native_mem_t* fm, native_regs_t* r, uint32_t rec, uint32_t player, uint32_t cx, uint32_t colour) {
    set(fm, rec, SPR_FLAGS, 0);
    if (rd8(fm, GM_PLAYER_STATE + player) != GM_PLAYER_IN_PLAY) return;
    set(fm, rec, SPR_FLAGS, 0x84);
    set(fm, rec, SPR_ATTR, 0);
    set(fm, rec, SCENE_ORBIT_CENTRE_X, cx);
    set(fm, rec, SCENE_ORBIT_CENTRE_Y, 128);
    set(fm, rec, SPR_SPRITE, 0);
    set(fm, rec, SPR_COLOUR, colour);
    const uint32_t c = get(fm, GM_PLAYER_TABLE + ACTOR_SIZE * player, ACT_CHARACTER_BASE);
    zq_set_low16(&r->d[0], c);
    set(fm, rec, SCENE_ORBIT_LIST, rd32(fm, ORBIT_LISTS + 4 * static_cast<uint32_t>(int32_t(int16_t(c)))));
    set(fm, rec, SCENE_ORBIT_FRAME, 0);
    set(fm, rec, SPR_DEPTH, 0);
}

} // namespace

int32_t Zq_09D6FC_body(native_mem_t* fm, native_regs_t* r) {
    if (scene_descriptor_setup(fm, r, DESCRIPTOR, SETUP_RETURN) < 0) return -1;
    set(fm, GM_DISPLAY_RECORD_48, SPR_FLAGS, 0x84);
    set(fm, GM_DISPLAY_RECORD_48, SPR_ATTR, 0);
    set(fm, GM_DISPLAY_RECORD_48, SPR_X_INT, 0);
    set(fm, GM_DISPLAY_RECORD_48, SPR_Y_INT, 0);
    set(fm, GM_DISPLAY_RECORD_48, SPR_SPRITE, 0x1142);
    set(fm, GM_DISPLAY_RECORD_48, SPR_COLOUR, 0);
    set(fm, GM_DISPLAY_RECORD_48, SPR_DEPTH, 0);
    figure(fm, r, GM_DISPLAY_RECORD_49, 0, 80, 64);
    figure(fm, r, GM_DISPLAY_RECORD_50, 1, 240, 68);
    r->a[6] = GM_DISPLAY_RECORD_50;
    zq_push16(fm, r, 1);
    return 0;
}

int32_t Zq_09D6FC(native_mem_t* fm, native_regs_t* r) {
    (void)fm;
    (void)r;
    return -1;
}
