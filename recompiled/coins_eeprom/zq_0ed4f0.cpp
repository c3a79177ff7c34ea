// Meter pulse step of one coin slot (A0 its coin_slot_t, D1 the meter bit, A4 the port shadow): a
// pulse is 16 frames, the meter on for 7 and off for 9; the last frame counts the pulse done.
#include "recompiled/coins_eeprom/gm_coins.h"
#include "recompiled/zq.h"

void coin_meter_pulse(native_mem_t* fm, native_regs_t* r) {
    const uint32_t slot = r->a[0];
    const uint32_t c = get(fm, slot, COIN_SLOT_PHASE);
    set(fm, slot, COIN_SLOT_PHASE, c + 1);
    const uint32_t bit = 1u << (r->d[1] & 7);
    const uint32_t shadow = rd8(fm, r->a[4]);
    if (c < COIN_METER_ON_PHASES) {
        wr8(fm, r->a[4], shadow | bit);
        zq_set_low8(&r->d[0], c - COIN_METER_ON_PHASES);
    } else {
        wr8(fm, r->a[4], shadow & ~bit);
        if (c >= COIN_METER_LAST_PHASE) {
            set(fm, slot, COIN_SLOT_PHASE, 0);
            set(fm, slot, COIN_SLOT_PULSES, get(fm, slot, COIN_SLOT_PULSES) - 1);
        }
        zq_set_low8(&r->d[0], c - COIN_METER_LAST_PHASE);
    }
}

int32_t Zq_0ED4F0(native_mem_t* fm, native_regs_t* r) {
    coin_meter_pulse(fm, r);
    zq_rts(r);
    return 0;
}
