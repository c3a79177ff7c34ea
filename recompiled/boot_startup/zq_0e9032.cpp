// Boot list runner: kicks the watchdog and runs each boot step of the ROM list in turn. The list
// is checked against the steps there are before anything is written, so a foreign entry bails
// without a port write.
#include "recompiled/boot_startup/gm_boot.h"

namespace {

constexpr uint32_t VIDEO_CLEAR_STEP = 0x0E90EE; // the runner carries this step out itself
// A list longer than the steps there are is not the boot list.
constexpr int LIST_LIMIT = 32;

int32_t video_clear_step(native_mem_t* fm, native_regs_t* r) {
    if (gb_clear_video(fm, r) < 0) return -1;
    zq_rts(r);
    return 0;
}

constexpr zq_target_t STEPS[] = {
    zq_target(0x0E907E, Zq_0E907E), zq_target(0x0E90A6, Zq_0E90A6),
    zq_target(0x0E90AE, Zq_0E90AE), zq_target(0x0E90B6, Zq_0E90B6),
    zq_target(0x0E90E6, Zq_0E90E6), zq_target(VIDEO_CLEAR_STEP, video_clear_step),
    zq_target(0x0E9170, Zq_0E9170), zq_target(0x0E9198, Zq_0E9198),
    zq_target(0x0E91EC, Zq_0E91EC), zq_target(0x0E9214, Zq_0E9214),
    zq_target(0x0E921C, Zq_0E921C),
};

} // namespace

int32_t Zq_0E9032(native_mem_t* fm, native_regs_t* r) {
    const uint32_t pc = r->pc;
    for (int n = 0;; n++) {
        if (n == LIST_LIMIT) return -1;
        const uint32_t step = rd32(fm, GB_BOOT_LIST + 4 * n);
        if (step == 0) break;
        if (!zq_find_target(step, STEPS)) return -1;
    }
    r->a[0] = GB_BOOT_LIST;
    for (;;) {
        wr8(fm, GB_WATCHDOG, 0);
        r->d[0] = rd32(fm, r->a[0]);
        r->a[0] += 4;
        zq_tst<32>(r, r->d[0]);
        if (r->d[0] == 0) break;
        zq_push32(fm, r, r->a[0]);
        if (zq_call_indirect(fm, r, GB_BOOT_STEP_RETURN, r->d[0], STEPS) < 0) return -1;
        r->a[0] = zq_pop32(fm, r);
    }
    r->pc = pc; // whatever a step's services left there
    zq_rts(r);
    return 0;
}
