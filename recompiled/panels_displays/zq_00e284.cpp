// The countdown panel: the countdown runs (a press of button 2 cuts it to the last frame of the
// previous second), a start press that needs no more coins and the end of the countdown are the
// game code's (both bail); otherwise the panel's script, sprites, label and seconds follow.
#include "recompiled/panels_displays/gm_panels.h"

namespace {
constexpr uint32_t SUB_STATES = 0x00E292;
constexpr uint32_t COUNT_STEP = 0x00E3DE;
constexpr uint32_t COINS_RETURN = 0x00E418;
constexpr uint32_t FRAMES_PER_SECOND = 60;
constexpr uint8_t CUT_BIT = 0x10;
constexpr uint8_t START_BIT = 0x80;
} // namespace

int32_t Zq_00E284(native_mem_t* fm, native_regs_t* r) {
    const uint32_t a6 = r->a[6];
    const uint32_t p = r->d[7] & 0xFFFF;
    const uint32_t sub = rd8(fm, panel_sub_addr(p));
    if (rd32(fm, SUB_STATES + 4 * sub) != COUNT_STEP) return -1;
    r->d[0] = sub;
    r->d[1] = 0;
    uint32_t count = (get(fm, a6, PANEL_COUNTDOWN) - 1) & 0xFFFF;
    set(fm, a6, PANEL_COUNTDOWN, count);
    if (count & 0x8000) return -1;
    const uint32_t in = rd32(fm, GM_ROM_COUNT_INPUTS + 4 * p);
    r->a[0] = in;
    if (rd8(fm, in + 2) & CUT_BIT) {
        count = (count / FRAMES_PER_SECOND * FRAMES_PER_SECOND - 1) & 0xFFFF;
        set(fm, a6, PANEL_COUNTDOWN, count);
        r->d[1] = count;
    }
    if (rd8(fm, in + 2) & START_BIT) {
        if (zq_call(fm, r, COINS_RETURN, Zq_0ED5CC) < 0) return -1;
        if ((r->d[0] & 0xFF) == 0) return -1;
    }
    if (zq_call(fm, r, 0x00E4B8, Zq_00E824) < 0) return -1;
    if (zq_call(fm, r, 0x00E4BC, Zq_00E4CA) < 0) return -1;
    if (zq_call(fm, r, 0x00E4C0, Zq_00E596) < 0) return -1;
    if (zq_call(fm, r, 0x00E4C4, Zq_00E648) < 0) return -1;
    if (zq_call(fm, r, 0x00E4C8, Zq_00E60A) < 0) return -1;
    zq_rts(r);
    return 0;
}
