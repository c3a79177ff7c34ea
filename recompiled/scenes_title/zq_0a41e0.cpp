// Heading mover: the record at A2 moves by the velocity of its heading and speed.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {
constexpr uint32_t VELOCITY_RETURN = 0x0A41FE;
} // namespace

int32_t Zq_0A41E0(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = r->a[2];
    const uint32_t heading = get(fm, rec, SCENE_HEADING);
    r->d[0] = heading;
    zq_push16(fm, r, heading);
    zq_push16(fm, r, get(fm, rec, SCENE_SPEED));
    zq_push32(fm, r, 0); // x result
    zq_push32(fm, r, 0); // y result
    if (zq_call(fm, r, VELOCITY_RETURN, Zq_0BDD3E) < 0) return -1;
    r->d[0] = rd32(fm, r->a[7] + 4);
    r->d[1] = rd32(fm, r->a[7]);
    r->a[7] += 12;
    set(fm, rec, SPR_X, get(fm, rec, SPR_X) + r->d[0]);
    set(fm, rec, SPR_Y, get(fm, rec, SPR_Y) + r->d[1]);
    zq_rts(r);
    return 0;
}
