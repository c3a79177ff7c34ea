// Insertion of one coin slot: the switch timer, then for a coin (the switch released this frame)
// a meter pulse, a coin sound, the serial coin report and the count toward a credit; credits are
// given by the slot's rate and stop at 9. Registers as the coin routine sets them for a slot: A0
// the coin_slot_t, D2 the input bit, D1 the inputs, D3 the released edges, A2 the rate, A4 the
// coin counter word, A3 the credited timer word; credit_work holds the credit counter.
#include "recompiled/gm_coins.h"
#include "recompiled/zq.h"

namespace {

constexpr uint32_t TIMER_CALL_RETURN = 0x0ED40A;
// Return addresses of the two serial queue calls, and the two return addresses the game's code
// leaves below A7 on its ways out (the second that of the credit hook's call). Nothing reads any of
// them back.
constexpr uint32_t QUEUE_CALL_RETURN_1 = 0x0ED41C;
constexpr uint32_t QUEUE_CALL_RETURN_2 = 0x0ED426;
constexpr uint32_t CREDITED_TRACE = 0x0ED44A;
constexpr uint32_t HOOK_TRACE = 0x0ED45A;

// MOVE.B #code,-(A7) and the call: the byte lies in the high half of the pushed word.
int32_t queue_serial(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint8_t code) {
    r->a[7] -= 2;
    wr8(fm, r->a[7], code);
    if (zq_call(fm, r, return_pc, Zq_0F4F8A) < 0) return -1;
    r->a[7] += 2;
    return 0;
}

} // namespace

int32_t Zq_0ED406(native_mem_t* fm, native_regs_t* r) {
    if (zq_call(fm, r, TIMER_CALL_RETURN, Zq_0ED4D6) < 0) return -1;
    if ((r->d[3] >> (r->d[2] & 31)) & 1) {
        const uint32_t pulses = r->a[0] + COIN_SLOT_PULSES;
        wr8(fm, pulses, rd8(fm, pulses) + 1);
        wr8(fm, GM_COIN_SOUND_PENDING, rd8(fm, GM_COIN_SOUND_PENDING) + 1);
        if (queue_serial(fm, r, QUEUE_CALL_RETURN_1, SERIAL_CODE_COIN) < 0) return -1;
        if (queue_serial(fm, r, QUEUE_CALL_RETURN_2, SERIAL_CODE_END) < 0) return -1;
        wr16(fm, GM_COIN_TOTAL, rd16(fm, GM_COIN_TOTAL) + 1);
        const uint32_t units = (rd16(fm, r->a[4]) + 1) & 0xFFFF;
        wr16(fm, r->a[4], units);
        if (units == rd16(fm, r->a[2] + COIN_RATE_COINS)) {
            wr16(fm, r->a[4], 0);
            const int32_t credits =
                static_cast<int16_t>(rd16(fm, GM_CREDIT_WORK) + rd16(fm, r->a[2] + COIN_RATE_CREDITS));
            wr16(fm, GM_CREDIT_WORK,
                 credits > int32_t(COIN_CREDIT_MAX) ? COIN_CREDIT_MAX : uint32_t(credits));
            wr16(fm, r->a[3], COIN_CREDITED_FRAMES);
            wr32(fm, r->a[7] - 4, CREDITED_TRACE);
            zq_rts(r);
            return 0;
        }
    }
    if (rd8(fm, GM_CREDIT_HOOK_FLAG) != 0) {
        zq_set_low16(&r->d[0], rd16(fm, GM_CREDIT_WORK));
        wr32(fm, r->a[7] - 4, HOOK_TRACE);
    }
    zq_set_low16(&r->d[4], 0);
    zq_rts(r);
    return 0;
}
