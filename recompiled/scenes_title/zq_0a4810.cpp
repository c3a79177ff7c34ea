// Script step of a scene record: its sprite and mirror flag follow a ROM script of timed entries,
// and a script of type 1 also moves the record by a table of height steps on every frame.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/zq.h"

namespace {
// Height steps and sprite entries run at different rates from one script. A height step is taken
// on each call of a type 1 script, a sprite entry only when the time of the current one is up. The
// record itself holds the script pointer, the entry's byte offset, the calls counted on it and the
// height offset, so each call picks up where the last one left off.
constexpr uint16_t SCRIPT_PLAIN = 0;
constexpr uint16_t SCRIPT_WITH_HEIGHT = 1;
constexpr uint16_t SCRIPT_RESTART = 0xFFFF;
} // namespace

int32_t Zq_0A4810(native_mem_t* fm, native_regs_t* r) {
    const uint32_t rec = r->a[2];
    r->a[3] = get(fm, rec, SCENE_SCRIPT);
    const uint32_t type = rd16(fm, r->a[3]);
    if (type == SCRIPT_WITH_HEIGHT) {
        const uint32_t w = rd16(fm, r->a[3] + 2);
        // Skipping the table word leaves the first entry at base + 2 for both script types.
        r->a[3] += 2;
        const uint32_t step_at = get(fm, rec, SCENE_HEIGHT_STEP);
        r->a[0] = rd32(fm, GM_SCENE_HEIGHT_TABLES + w) + step_at;
        zq_set_low16(&r->d[0], rd16(fm, r->a[0]));
        set(fm, rec, SPR_Y_INT, get(fm, rec, SPR_Y_INT) + r->d[0]);
        set(fm, rec, SCENE_HEIGHT_STEP, step_at + 2);
    } else if (type != SCRIPT_PLAIN) {
        zq_rts(r);
        return 0;
    }
    const uint32_t base = r->a[3];
    const uint32_t e = base + static_cast<uint32_t>(get_signed(fm, rec, SCENE_SCRIPT_OFFSET));
    zq_set_low8(&r->d[2], rd8(fm, e + 2));
    const uint32_t shown = get(fm, rec, SCENE_SCRIPT_SHOWN);
    // An entry is a sprite word, a time byte and a mirror byte. A time of 3 is counted up over
    // three calls and the fourth moves on, so the entry lasts four.
    if ((r->d[2] & 0xFF) != shown) {
        set(fm, rec, SCENE_SCRIPT_SHOWN, shown + 1);
        zq_rts(r);
        return 0;
    }
    const uint32_t s = rd16(fm, e + 4);
    zq_set_low16(&r->d[2], s);
    uint32_t mirror;
    // The height table has no end test of its own; this restart is what takes its offset back to
    // 0.
    if (s == SCRIPT_RESTART) {
        set(fm, rec, SPR_SPRITE, rd16(fm, base + 2));
        set(fm, rec, SCENE_SCRIPT_OFFSET, 2);
        set(fm, rec, SCENE_SCRIPT_SHOWN, 0);
        set(fm, rec, SCENE_HEIGHT_STEP, 0);
        mirror = rd8(fm, base + 5);
    } else {
        set(fm, rec, SPR_SPRITE, s);
        set(fm, rec, SCENE_SCRIPT_OFFSET, get(fm, rec, SCENE_SCRIPT_OFFSET) + 4);
        set(fm, rec, SCENE_SCRIPT_SHOWN, 0);
        mirror = rd8(fm, e + 7);
    }
    const uint32_t flags = get(fm, rec, SPR_FLAGS) & ~static_cast<uint32_t>(SPR_FLAG_DRAWN_MIRRORED);
    set(fm, rec, SPR_FLAGS, flags | (mirror == 1 ? SPR_FLAG_DRAWN_MIRRORED : 0));
    zq_rts(r);
    return 0;
}
