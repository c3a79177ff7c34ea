// Sprite sequence of the title: the entries of a timed ROM list appear one by one in records
// 56-85, the marker blinking with each; a 0 sprite starts the cross-fade and the end word hands
// over to the drop.
#include "recompiled/scenes_title/gm_scene.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {

// Each call either counts down the delay of the last entry or takes the next one. An entry is a
// sprite word and a delay word, and it fills one of the 30 records that Zq_0A5140 slides to the
// left. The fade flag set here lets Zq_0A54A4 and Zq_0A5594 begin, and title state 1 does the same
// for Zq_0A55D0.
constexpr uint32_t FIRST_RECORD = 0x401548; // record 56
constexpr uint32_t LIST = 0x0A522A, LIST_REGION_1 = 0x0A517C;
constexpr uint32_t FADE_SOUND = 118, FADE_SOUND_RETURN = 0x0A506A;
constexpr uint32_t LAST_RECORD_INDEX = 29;
constexpr uint16_t LIST_END = 0xFFFF;

// The marker drawn as a subroutine whose caller's return address it removes itself.
int32_t draw_marker(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    zq_push32(fm, r, return_pc);
    if (scene_marker_copy(fm, r) < 0) return -1;
    // The pushed return address is still on the stack after the copy; left there, it would be
    // taken by the zq_rts that follows.
    r->a[7] += 4;
    return 0;
}

void marker_bit(native_mem_t* fm, bool set) {
    const uint32_t bits = rd8(fm, GM_TITLE_MARKER_BITS);
    wr8(fm, GM_TITLE_MARKER_BITS, set ? bits | TITLE_MARKER_ALT : bits & ~uint32_t(TITLE_MARKER_ALT));
}

int32_t done(native_regs_t* r) {
    zq_rts(r);
    return 0;
}

} // namespace

int32_t Zq_0A4FEE(native_mem_t* fm, native_regs_t* r) {
    const bool r1 = scene_region_is_1(fm);
    const uint32_t delay = rd16(fm, GM_TITLE_DELAY);
    if (delay != 0) {
        wr16(fm, GM_TITLE_DELAY, delay - 1);
        const uint32_t marker = (rd16(fm, GM_TITLE_MARKER_DELAY) - 1) & 0xFFFF;
        wr16(fm, GM_TITLE_MARKER_DELAY, marker);
        // The marker delay starts 2 below the entry's delay: with 10 it starts at 8 and reaches 0
        // on the eighth call, two before the delay does. An entry delay of 2 starts it at 0, so it
        // wraps to 0xFFFF and does not match.
        if (marker == 0 && r1) {
            marker_bit(fm, false);
            if (draw_marker(fm, r, 0x0A5112) < 0) return -1;
        }
        return done(r);
    }
    r->a[2] = FIRST_RECORD;
    r->a[3] = GM_DISPLAY_RECORD_49;
    const uint32_t entry = (r1 ? LIST_REGION_1 : LIST) + 4 * rd16(fm, GM_TITLE_LIST_INDEX);
    const uint32_t s = rd16(fm, entry);
    zq_set_low16(&r->d[5], s);
    r->a[4] = entry + 2;
    const uint32_t index = rd16(fm, GM_TITLE_RECORD_INDEX);
    zq_set_low16(&r->d[4], index);
    if (s == LIST_END) {
        // The list index stays on the end word, so later calls come back here; the state test lets
        // the hand-over happen once.
        if (rd8(fm, GM_TITLE_STATE) != 0) return done(r);
        wr8(fm, GM_TITLE_STATE, 1);
        marker_bit(fm, false);
        if (draw_marker(fm, r, 0x0A50EC) < 0) return -1;
        return done(r);
    }
    // The 0 entry is not skipped: it also fills a record and its delay is waited out.
    if (s == 0) {
        wr8(fm, GM_FADE_ACTIVE, 1);
        if (gm_gated_sound(fm, r, FADE_SOUND_RETURN, FADE_SOUND) < 0) return -1;
    }
    zq_set_low16(&r->d[4], DISPLAY_RECORD_SIZE * index);
    const uint32_t rec = r->a[2] + (r->d[4] & 0xFFFF);
    set(fm, rec, SPR_SPRITE, s);
    set(fm, rec, SPR_FLAGS, SPR_FLAGS_DRAWN);
    set(fm, rec, SPR_X_INT, 320);
    set(fm, rec, SPR_Y_INT, 224);
    set(fm, rec, SPR_COLOUR, rd8(fm, GM_TITLE_COLOURS + 3));
    set(fm, rec, SPR_DEPTH, 0xFFFF & uint32_t(-5));
    const uint32_t d = rd16(fm, r->a[4]);
    wr16(fm, GM_TITLE_DELAY, d);
    wr16(fm, GM_TITLE_MARKER_DELAY, d - 2);
    if (r1) {
        marker_bit(fm, true);
        if (draw_marker(fm, r, 0x0A50BC) < 0) return -1;
    } else {
        // Outside region 1 the bit flips with each entry, as the countdown above does not clear it
        // there.
        marker_bit(fm, (rd8(fm, GM_TITLE_MARKER_BITS) & TITLE_MARKER_ALT) == 0);
        if (draw_marker(fm, r, 0x0A50B0) < 0) return -1;
    }
    wr16(fm, GM_TITLE_LIST_INDEX, rd16(fm, GM_TITLE_LIST_INDEX) + 1);
    wr16(fm, GM_TITLE_RECORD_INDEX, index >= LAST_RECORD_INDEX ? 0 : index + 1);
    return done(r);
}
