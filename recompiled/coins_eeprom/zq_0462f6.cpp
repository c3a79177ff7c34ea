// The input-sequence detectors while the code window is open: the sequences are loaded on the frame
// it opens and stepped on every frame; a completed sequence is left to the interpreter, which
// carries out its action.
#include "recompiled/coins_eeprom/gm_demo_input.h"

namespace {
constexpr uint32_t LOAD_RETURN = 0x04632A;
constexpr uint32_t STEP_RETURN = 0x04632E;
constexpr uint16_t STEP_SAVED = ZQ_DN(0, 4) | ZQ_D7 | ZQ_A3 | ZQ_A4;
} // namespace

int32_t Zq_0462F6(native_mem_t* fm, native_regs_t* r) {
    const uint32_t prev = rd8(fm, GM_DEMO_CODE_WINDOW_PREV);
    zq_set_low8(&r->d[0], prev);
    const uint32_t window = rd8(fm, GM_DEMO_CODE_WINDOW);
    wr8(fm, GM_DEMO_CODE_WINDOW_PREV, window);
    if (window != 0) {
        if (prev == 0) {
            r->a[0] = GM_DEMO_CODE_LIST;
            wr32(fm, r->a[7] - 4, LOAD_RETURN);
            demo_code_load(fm, GM_DEMO_CODE_LIST);
        }
        // The step is a subroutine that saves and restores what it uses.
        zq_push32(fm, r, STEP_RETURN);
        zq_save(fm, r, STEP_SAVED);
        r->a[7] += 36;
        if (demo_code_step(fm) >= 0) return -1;
    }
    zq_rts(r);
    return 0;
}
