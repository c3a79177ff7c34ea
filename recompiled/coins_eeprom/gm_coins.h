// The coin and credit state of the game: coin inputs and their edges, per-slot switch timers and
// meter pulses, coin rates and counters, the lockout and meter port shadows.
#pragma once

#include "recompiled/game_map.h"
#include "recompiled/zq.h"

#include <cstdint>

// ---- Ports ------------------------------------------------------------------------------------------
constexpr uint32_t GM_PORT_COINS = 0x4A0001;   // bits 4-7 coin slots 1-4, active low
constexpr uint32_t GM_PORT_SERVICE = 0x4A0002; // bits 0-3 test switch and service buttons, active low
constexpr uint32_t GM_PORT_COIN_A = 0x4A0004;  // lockouts and meters of slots 1-2
constexpr uint32_t GM_PORT_COIN_B = 0x4A0014;  // lockouts and meters of slots 3-4

// ---- Game RAM ---------------------------------------------------------------------------------------
constexpr uint32_t GM_COIN_LOCK_OVERRIDE = 0x400198; // byte: bits 0-3 lock slots 1-4 directly
constexpr uint32_t GM_CREDIT_WORK = 0x400220;        // word: the credit counter being updated
constexpr uint32_t GM_SLOT_CREDITS = 0x400224;       // 4 words: the counters of coin modes 3 and 4
constexpr uint32_t GM_COIN_UNITS_B = 0x40022E;
constexpr uint32_t GM_COIN_UNITS_C = 0x400230;
constexpr uint32_t GM_COIN_UNITS_D = 0x400232;
constexpr uint32_t GM_CREDITED_TIMER = 0x400234; // 4 words
constexpr uint32_t GM_COIN_PORT_NOW = 0x40023C;
constexpr uint32_t GM_COIN_PORT_PREV = 0x40023D;
constexpr uint32_t GM_COIN_PORT_PRESSED = 0x40023E;
constexpr uint32_t GM_COIN_PORT_RELEASED = 0x40023F;
constexpr uint32_t GM_COIN_MODE = 0x400240;       // byte: game_settings bits 3-5
constexpr uint32_t GM_COIN_SLOTS = 0x400242;      // 4 x coin_slot_t
constexpr uint32_t GM_COIN_UNIT_PTR_B = 0x400252; // long: slot 2's coin counter
constexpr uint32_t GM_COIN_UNIT_PTR_D = 0x400256; // long: slot 4's coin counter
// Rate A of coin_rate, word coins and word credits (low byte written); the shared map views its first
// word as GM_CREDIT_PRICE_B.
constexpr uint32_t GM_COIN_RATE_A = 0x40025C;
constexpr uint32_t GM_COIN_RATE_B = 0x400260;
constexpr uint32_t GM_COIN_RATE_C = 0x400264;
constexpr uint32_t GM_COIN_RATE_D = 0x400268;
constexpr uint32_t GM_SERVICE_COUNT = 0x40026C;   // word
constexpr uint32_t GM_SERVICE_COUNT_2 = 0x40026E; // word
constexpr uint32_t GM_COIN_TOTAL = 0x400270;      // word
constexpr uint32_t GM_COIN_SOUND_PENDING = 0x400272;
constexpr uint32_t GM_COIN_SOUND_PHASE = 0x400273; // 0-4
constexpr uint32_t GM_COIN_LOCK_FLAG = 0x400274;   // nonzero: every slot locked
constexpr uint32_t GM_COIN_PORT_A = 0x400276;      // shadow of GM_PORT_COIN_A
constexpr uint32_t GM_COIN_PORT_B = 0x400277;      // shadow of GM_PORT_COIN_B
constexpr uint32_t GM_SERVICE_CREDIT_FLAG = 0x400279;
constexpr uint32_t GM_CREDIT_HOOK_FLAG = 0x40027A;

// coin_slot_t (4 bytes, slot n at GM_COIN_SLOTS + 4n).
constexpr Field<uint8_t> COIN_SLOT_TIMER{0};  // byte: frames the switch has been held
constexpr Field<uint8_t> COIN_SLOT_PULSES{1}; // byte: meter pulses still to give
constexpr Field<uint8_t> COIN_SLOT_PHASE{2};  // byte: 0-15 within the pulse
constexpr uint32_t COIN_SLOT_SIZE = 4;
constexpr uint32_t COIN_SLOT_COUNT = 4;
// A rate: a word of coins per credit, then a word of credits given.
constexpr Field<uint16_t> COIN_RATE_COINS{0};
constexpr Field<uint16_t> COIN_RATE_CREDITS{2};
constexpr Field<uint8_t> COIN_RATE_CREDITS_LOW{3}; // byte: the low byte of the credits word

// Input bits of coin_port_now.
constexpr uint8_t COIN_IN_TEST = 0x01;
constexpr uint8_t COIN_IN_SERVICE = 0x0E;
constexpr uint32_t COIN_IN_SLOT1_BIT = 4; // slot n is bit 3 + n
// Bits of a port shadow: lockouts (set = coins accepted) and meters.
constexpr uint8_t COIN_OUT_LOCK_1 = 0x01;
constexpr uint8_t COIN_OUT_LOCKS = 0x03;
constexpr uint32_t COIN_OUT_METER_1_BIT = 2;
constexpr uint32_t COIN_OUT_METER_2_BIT = 3;

// Credits stop at this count; a counter above it stops the coin routine.
constexpr uint32_t COIN_CREDIT_MAX = 9;
// A switch held longer than this many frames is a jam.
constexpr uint8_t COIN_JAM_FRAMES = 30;
constexpr uint32_t COIN_CREDITED_FRAMES = 240;
// One meter pulse: on for phases 0-6, off for 7-14, phase 15 ends it.
constexpr uint8_t COIN_METER_ON_PHASES = 7;
constexpr uint8_t COIN_METER_LAST_PHASE = 15;
// One frame of a slot's meter pulse (A0 the slot, D1 the meter bit, A4 the port shadow), without
// the stack: D0's low byte is left as the phase against the on or last phase.
void coin_meter_pulse(native_mem_t* fm, native_regs_t* r);
// A coin sound every fifth frame while coins are pending.
constexpr uint8_t COIN_SOUND_LAST_PHASE = 4;
constexpr uint32_t COIN_SOUND_CODE = 139;

// Coin modes (game_settings bits 3-5).
constexpr uint32_t COIN_MODE_SHIFT = 3;
constexpr uint32_t COIN_MODE_MASK = 7;
constexpr uint8_t COIN_MODE_PAIRS = 3;    // slots 1-2 and 3-4 share a counter each
constexpr uint8_t COIN_MODE_PER_SLOT = 4; // every slot has its own counter

// Serial codes of the coin events; every message ends with the end code.
constexpr uint8_t SERIAL_CODE_COIN = 0xE4;
constexpr uint8_t SERIAL_CODE_SERVICE = 0xE5;
constexpr uint8_t SERIAL_CODE_END = 0xFF;

// ---- The insertion of one coin, shared by the slot routine and the coin routine's own copy ----

constexpr uint32_t GM_COIN_TIMER_CALL_RETURN = 0x0ED40A;
constexpr uint32_t GM_COIN_QUEUE_CALL_RETURN_1 = 0x0ED41C;
constexpr uint32_t GM_COIN_QUEUE_CALL_RETURN_2 = 0x0ED426;

// MOVE.B #code,-(A7) and the call of the serial queue: the byte lies in the high half of the
// pushed word.
inline int32_t gm_coin_queue_serial(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint8_t code) {
    r->a[7] -= 2;
    wr8(fm, r->a[7], code);
    if (zq_call(fm, r, return_pc, Zq_0F4F8A) < 0) return -1;
    r->a[7] += 2;
    return 0;
}

// The switch timer, then for a coin (the switch released this frame) a meter pulse, a coin sound,
// the serial coin report and the count toward a credit, with credits given by the slot's rate up
// to 9. Registers as the coin routine sets them for a slot (A0 the slot, D2 its bit, D3 the
// released edges, A2 the rate, A4 the coin counter, A3 the credited timer). Returns 1 when the
// count reached the rate and credits were given, 0 otherwise, -1 on a bail.
inline int32_t gm_coin_insert(native_mem_t* fm, native_regs_t* r) {
    if (zq_call(fm, r, GM_COIN_TIMER_CALL_RETURN, Zq_0ED4D6) < 0) return -1;
    if (!((r->d[3] >> (r->d[2] & 31)) & 1)) return 0;
    set(fm, r->a[0], COIN_SLOT_PULSES, get(fm, r->a[0], COIN_SLOT_PULSES) + 1);
    wr8(fm, GM_COIN_SOUND_PENDING, rd8(fm, GM_COIN_SOUND_PENDING) + 1);
    if (gm_coin_queue_serial(fm, r, GM_COIN_QUEUE_CALL_RETURN_1, SERIAL_CODE_COIN) < 0) return -1;
    if (gm_coin_queue_serial(fm, r, GM_COIN_QUEUE_CALL_RETURN_2, SERIAL_CODE_END) < 0) return -1;
    wr16(fm, GM_COIN_TOTAL, rd16(fm, GM_COIN_TOTAL) + 1);
    const uint32_t units = (rd16(fm, r->a[4]) + 1) & 0xFFFF;
    wr16(fm, r->a[4], units);
    if (units != get(fm, r->a[2], COIN_RATE_COINS)) return 0;
    wr16(fm, r->a[4], 0);
    const int32_t credits =
        static_cast<int16_t>(rd16(fm, GM_CREDIT_WORK) + get(fm, r->a[2], COIN_RATE_CREDITS));
    wr16(fm, GM_CREDIT_WORK, credits > int32_t(COIN_CREDIT_MAX) ? COIN_CREDIT_MAX : uint32_t(credits));
    wr16(fm, r->a[3], COIN_CREDITED_FRAMES);
    return 1;
}
