// Scene records 48-53 from a compiled-in table: the four flying figures with their headings and
// speeds, and the two title sprites, which keep their own heading and speed bytes.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {

struct figure_t {
    uint16_t sprite, x, y;
    bool moves;
    uint8_t heading;
    uint16_t speed;
};
constexpr figure_t FIGURES[] = {
    {0x0FE3, 0, 192, true, 16, 80}, {0x0FE3, 288, 48, true, 160, 80},     {0x0F03, 288, 192, true, 112, 64},
    {0x0FE2, 0, 48, true, 224, 64}, {1, uint16_t(-80), 111, false, 0, 0}, {1, 80, 111, false, 0, 0},
};

} // namespace

int32_t Zq_0A408C(native_mem_t* fm, native_regs_t* r) {
    uint32_t rec = GM_DISPLAY_RECORD_48;
    for (const figure_t& f : FIGURES) {
        set(fm, rec, SPR_SPRITE, f.sprite);
        set(fm, rec, SPR_X_INT, f.x);
        set(fm, rec, SPR_Y_INT, f.y);
        if (f.moves) {
            set(fm, rec, SCENE_HEADING, f.heading);
            set(fm, rec, SCENE_SPEED, f.speed);
        }
        rec += DISPLAY_RECORD_SIZE;
    }
    zq_rts(r);
    return 0;
}
