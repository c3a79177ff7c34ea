// One frame of the input-sequence detectors with their actions: the first completed sequence runs
// its action (the option it switches, with a confirming sound under the attract sound gate) and
// every detector is freed.
#include "recompiled/coins_eeprom/gm_demo_input.h"
#include "recompiled/sound_serial/gm_sound_gate.h"

namespace {
constexpr uint16_t SAVED = ZQ_DN(0, 4) | ZQ_D7 | ZQ_A3 | ZQ_A4;
constexpr uint32_t ACTION_RETURN = 0x0462E2;
constexpr uint32_t CLEAR_RETURN = 0x0462E6;
constexpr uint32_t ROUND_SOUND_RETURN = 0x046362;
constexpr uint32_t VARIANT_SOUND_RETURN = 0x04639C;
constexpr uint8_t ROUND_SETTING_ALL = 0xFF;
constexpr uint32_t VARIANT_ALTERNATE = 1;
} // namespace

int32_t Zq_046282(native_mem_t* fm, native_regs_t* r) {
    zq_save(fm, r, SAVED);
    const int n = demo_code_step(fm);
    if (n >= 0) {
        const uint32_t slot = demo_code_slot(static_cast<uint32_t>(n));
        r->a[3] = get(fm, slot, CODE_SEQUENCE);
        r->a[4] = slot;
        r->d[0] = get(fm, slot, CODE_STEPS);
        zq_set_low16(&r->d[1], GM_DEMO_CODE_END);
        zq_set_low16(&r->d[7], GM_DEMO_CODE_SLOT_COUNT - 1 - static_cast<uint32_t>(n));
        const uint32_t action = rd32(fm, r->a[3]);
        if (action == GM_DEMO_ACTION_ROUND_SETTING) {
            zq_push32(fm, r, ACTION_RETURN);
            if (gm_gated_sound(fm, r, ROUND_SOUND_RETURN, GM_DEMO_ACTION_SOUND,
                               GateClause::lets_139_through) < 0)
                return -1;
            wr8(fm, GM_ROUND_SETTING, ROUND_SETTING_ALL);
            r->a[7] += 4;
        } else if (action == GM_DEMO_ACTION_VARIANT) {
            zq_push32(fm, r, ACTION_RETURN);
            if (gm_gated_sound(fm, r, VARIANT_SOUND_RETURN, GM_DEMO_ACTION_SOUND,
                               GateClause::lets_139_through) < 0)
                return -1;
            wr16(fm, GM_GAME_VARIANT, VARIANT_ALTERNATE);
            r->a[7] += 4;
        } else {
            return -1;
        }
        // The clearing is a subroutine that keeps D7 and A4 below the stack.
        zq_push32(fm, r, CLEAR_RETURN);
        zq_save(fm, r, ZQ_D7 | ZQ_A4);
        r->a[7] += 12;
        for (uint32_t k = 0; k < GM_DEMO_CODE_SLOT_COUNT; k++) set(fm, demo_code_slot(k), CODE_ACTIVE, 0);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
