// The per-frame coin routine: samples the coin and service inputs, counts coins into credits by
// the slots' wiring of the coin mode, gives service credits, steps the coin meters and sets the
// lockouts. A held test switch or a credit counter beyond 9 bails, and so does a jammed switch:
// the game's own handling of those runs on the interpreter.
#include "recompiled/coins_eeprom/gm_coins.h"
#include "recompiled/zq.h"

namespace {

// Return addresses of the calls made from here and from the copy of the insertion; they lie below
// A7, where nothing reads them back.
constexpr uint32_t SOUND_CALL_RETURN = 0x0ECFCA;
constexpr uint32_t SERVICE_QUEUE_RETURN_1 = 0x0ED0F4;
constexpr uint32_t SERVICE_QUEUE_RETURN_2 = 0x0ED0FE;

uint32_t slot_record(uint32_t n) {
    return GM_COIN_SLOTS + COIN_SLOT_SIZE * n;
}
uint32_t slot_credits(uint32_t n) {
    return GM_SLOT_CREDITS + 2 * n;
}

// How one slot counts: its rate, its coin counter (or the long that points at it), the credit
// counter its credits go to and its credited timer.
struct slot_wiring_t {
    uint32_t rate;
    uint32_t units;
    bool units_by_pointer;
    uint32_t counter;
    uint32_t credited;
};
constexpr slot_wiring_t PER_SLOT[] = {
    {GM_COIN_RATE_A, GM_COIN_UNITS, false, GM_SLOT_CREDITS, GM_CREDITED_TIMER},
    {GM_COIN_RATE_A, GM_COIN_UNIT_PTR_B, true, GM_SLOT_CREDITS + 2, GM_CREDITED_TIMER + 2},
    {GM_COIN_RATE_A, GM_COIN_UNITS_C, false, GM_SLOT_CREDITS + 4, GM_CREDITED_TIMER + 4},
    {GM_COIN_RATE_A, GM_COIN_UNIT_PTR_D, true, GM_SLOT_CREDITS + 6, GM_CREDITED_TIMER + 6},
};
constexpr slot_wiring_t PAIRS[] = {
    {GM_COIN_RATE_A, GM_COIN_UNITS, false, GM_SLOT_CREDITS, GM_CREDITED_TIMER},
    {GM_COIN_RATE_A, GM_COIN_UNIT_PTR_B, true, GM_SLOT_CREDITS, GM_CREDITED_TIMER},
    {GM_COIN_RATE_B, GM_COIN_UNITS_C, false, GM_SLOT_CREDITS + 4, GM_CREDITED_TIMER + 4},
    {GM_COIN_RATE_B, GM_COIN_UNIT_PTR_D, true, GM_SLOT_CREDITS + 4, GM_CREDITED_TIMER + 4},
};
constexpr slot_wiring_t COMMON[] = {
    {GM_COIN_RATE_A, GM_COIN_UNITS, false, GM_CREDITS, GM_CREDITED_TIMER},
    {GM_COIN_RATE_B, GM_COIN_UNIT_PTR_B, true, GM_CREDITS, GM_CREDITED_TIMER},
};

// The insertion of one slot without the two return addresses the game's code leaves below A7
// and without loading D0 for the credit hook.
int32_t sED406(native_mem_t* fm, native_regs_t* r) {
    const int32_t credited = gm_coin_insert(fm, r);
    if (credited < 0) return -1;
    if (!credited) zq_set_low16(&r->d[4], 0);
    return 0;
}

bool credits_full(native_mem_t* fm) {
    return rd8(fm, GM_COIN_LOCK_FLAG) != 0 || rd16(fm, GM_CREDIT_WORK) > COIN_CREDIT_MAX - 1;
}

// The lockout of both slots of the shadow at A2.
void sED248(native_mem_t* fm, native_regs_t* r) {
    const uint32_t shadow = rd8(fm, r->a[2]);
    wr8(fm, r->a[2], credits_full(fm) ? shadow & ~COIN_OUT_LOCKS : shadow | COIN_OUT_LOCKS);
}

// The lockout of one slot: bit D0 of the shadow at A2.
void sED204(native_mem_t* fm, native_regs_t* r) {
    const uint32_t bit = 1u << (r->d[0] & 7);
    const uint32_t shadow = rd8(fm, r->a[2]);
    wr8(fm, r->a[2], credits_full(fm) ? shadow & ~bit : shadow | bit);
}

void meter(native_mem_t* fm, native_regs_t* r, uint32_t slot, uint32_t meter_bit, uint32_t shadow) {
    r->a[0] = slot_record(slot);
    r->d[1] = meter_bit;
    r->a[4] = shadow;
    coin_meter_pulse(fm, r);
}

bool has_pulses(native_mem_t* fm, uint32_t slot) {
    return get(fm, slot_record(slot), COIN_SLOT_PULSES) != 0;
}

int32_t service_credit(native_mem_t* fm, native_regs_t* r, uint32_t mode) {
    bool counted;
    if (mode == COIN_MODE_PER_SLOT || mode == COIN_MODE_PAIRS) {
        const uint32_t step = mode == COIN_MODE_PER_SLOT ? 1 : 2;
        for (uint32_t n = 0; n < COIN_SLOT_COUNT; n += step) {
            const uint32_t v = rd16(fm, slot_credits(n));
            if (v < COIN_CREDIT_MAX) {
                wr16(fm, slot_credits(n), v + 1);
                wr8(fm, GM_SERVICE_CREDIT_FLAG, 0xFF);
            }
        }
        counted = rd8(fm, GM_SERVICE_CREDIT_FLAG) != 0;
    } else {
        const uint32_t v = rd16(fm, GM_CREDITS);
        if (v >= COIN_CREDIT_MAX) return 0;
        wr16(fm, GM_CREDITS, v + 1);
        counted = true;
    }
    if (counted) {
        wr16(fm, GM_SERVICE_COUNT, rd16(fm, GM_SERVICE_COUNT) + 1);
        wr8(fm, GM_COIN_SOUND_PENDING, rd8(fm, GM_COIN_SOUND_PENDING) + 1);
        if (gm_coin_queue_serial(fm, r, SERVICE_QUEUE_RETURN_1, SERIAL_CODE_SERVICE) < 0) return -1;
        if (gm_coin_queue_serial(fm, r, SERVICE_QUEUE_RETURN_2, SERIAL_CODE_END) < 0) return -1;
        wr16(fm, GM_SERVICE_COUNT_2, rd16(fm, GM_SERVICE_COUNT_2) + 1);
    }
    wr8(fm, GM_SERVICE_CREDIT_FLAG, 0);
    return 0;
}

void meters(native_mem_t* fm, native_regs_t* r, uint32_t mode) {
    const bool per_slot = mode == COIN_MODE_PER_SLOT;
    if (has_pulses(fm, 0)) meter(fm, r, 0, COIN_OUT_METER_1_BIT, GM_COIN_PORT_A);
    const bool second = has_pulses(fm, 1);
    if (second) meter(fm, r, 1, per_slot ? COIN_OUT_METER_1_BIT : COIN_OUT_METER_2_BIT, GM_COIN_PORT_A);
    // In the modes with four slots a pulse of slot 2 holds back the meters of slots 3 and 4.
    if (second && static_cast<int8_t>(mode) > 2) return;
    const uint32_t shadow = per_slot ? GM_COIN_PORT_A : GM_COIN_PORT_B;
    if (has_pulses(fm, 2)) meter(fm, r, 2, COIN_OUT_METER_1_BIT, shadow);
    if (has_pulses(fm, 3)) meter(fm, r, 3, per_slot ? COIN_OUT_METER_1_BIT : COIN_OUT_METER_2_BIT, shadow);
}

void lockouts(native_mem_t* fm, native_regs_t* r, uint32_t mode) {
    const uint32_t override = rd8(fm, GM_COIN_LOCK_OVERRIDE);
    if (override != 0) {
        const uint32_t a = rd8(fm, GM_COIN_PORT_A), b = rd8(fm, GM_COIN_PORT_B);
        wr8(fm, GM_COIN_PORT_A, (a & ~COIN_OUT_LOCKS) | (~override & COIN_OUT_LOCKS));
        wr8(fm, GM_COIN_PORT_B, (b & ~COIN_OUT_LOCKS) | (~(override >> 2) & COIN_OUT_LOCKS));
        return;
    }
    if (mode == COIN_MODE_PER_SLOT) {
        for (uint32_t n = 0; n < COIN_SLOT_COUNT; n++) {
            wr16(fm, GM_CREDIT_WORK, rd16(fm, slot_credits(n)));
            r->d[0] = n & 1;
            r->a[2] = n < 2 ? GM_COIN_PORT_A : GM_COIN_PORT_B;
            sED204(fm, r);
        }
    } else if (mode == COIN_MODE_PAIRS) {
        wr16(fm, GM_CREDIT_WORK, rd16(fm, slot_credits(0)));
        r->a[2] = GM_COIN_PORT_A;
        sED248(fm, r);
        wr16(fm, GM_CREDIT_WORK, rd16(fm, slot_credits(2)));
        r->a[2] = GM_COIN_PORT_B;
        sED248(fm, r);
    } else {
        wr16(fm, GM_CREDIT_WORK, rd16(fm, GM_CREDITS));
        r->a[2] = GM_COIN_PORT_A;
        sED248(fm, r);
    }
}

} // namespace

int32_t Zq_0ECF58(native_mem_t* fm, native_regs_t* r) {
    const uint32_t now = (rd8(fm, GM_PORT_COINS) & 0xF0) | (rd8(fm, GM_PORT_SERVICE) & 0x0F);
    const bool inhibit = rd8(fm, GM_COIN_INHIBIT) != 0;
    // Decided before the lockout ports are written: the interpreter then writes them only once.
    if (!inhibit) {
        if (!(now & COIN_IN_TEST)) return -1;
        if (rd16(fm, GM_CREDITS) > COIN_CREDIT_MAX) return -1;
        for (uint32_t n = 0; n < COIN_SLOT_COUNT; n++)
            if (rd16(fm, slot_credits(n)) > COIN_CREDIT_MAX) return -1;
    }
    const uint32_t prev = rd8(fm, GM_COIN_PORT_NOW);
    const uint32_t released = now & ~prev;
    wr8(fm, GM_COIN_PORT_PREV, prev);
    wr8(fm, GM_COIN_PORT_NOW, now);
    wr8(fm, GM_PORT_COIN_A, rd8(fm, GM_COIN_PORT_A));
    wr8(fm, GM_PORT_COIN_B, rd8(fm, GM_COIN_PORT_B));
    wr8(fm, GM_COIN_PORT_PRESSED, prev & ~now);
    wr8(fm, GM_COIN_PORT_RELEASED, released);
    zq_set_low8(&r->d[1], now);
    zq_set_low8(&r->d[3], released);

    if (zq_call(fm, r, SOUND_CALL_RETURN, Zq_0ED54C) < 0) return -1;
    const uint32_t mode = rd8(fm, GM_COIN_MODE);
    if (!inhibit) {
        const slot_wiring_t* wiring = COMMON;
        uint32_t slots = 2;
        if (mode == COIN_MODE_PER_SLOT || mode == COIN_MODE_PAIRS) {
            wiring = mode == COIN_MODE_PER_SLOT ? PER_SLOT : PAIRS;
            slots = COIN_SLOT_COUNT;
        }
        for (uint32_t n = 0; n < slots; n++) {
            const slot_wiring_t& w = wiring[n];
            r->a[0] = slot_record(n);
            r->d[2] = COIN_IN_SLOT1_BIT + n;
            r->a[2] = w.rate;
            r->a[4] = w.units_by_pointer ? rd32(fm, w.units) : w.units;
            r->a[3] = w.credited;
            wr16(fm, GM_CREDIT_WORK, rd16(fm, w.counter));
            if (sED406(fm, r) < 0) return -1;
            wr16(fm, w.counter, rd16(fm, GM_CREDIT_WORK));
        }
        if (released & COIN_IN_SERVICE)
            if (service_credit(fm, r, mode) < 0) return -1;
        meters(fm, r, mode);
    }
    lockouts(fm, r, mode);
    zq_rts(r);
    return 0;
}
