// Start-up clean-up: ends task 1's tree, gives the input channels their start values, clears text,
// timers, deferred copies, layers and areas, and sets the service parameter.
#include "recompiled/boot_startup/gm_startup.h"

namespace {

constexpr uint32_t END_TREE_RETURN = 0x0004C2;
constexpr uint32_t CHANNELS_RETURN = 0x0004CA;
constexpr uint32_t CLEAR_TEXT_RETURN = 0x0004CE;
constexpr uint32_t CLEAR_TIMERS_RETURN = 0x0004D2;
constexpr uint32_t CLEAR_COPIES_RETURN = 0x0004D6;
constexpr uint32_t CLEAR_LAYERS_RETURN = 0x0004DE;
constexpr uint32_t CLEAR_AREAS_RETURN = 0x0004E8;
constexpr uint32_t SET_PARAM_RETURN = 0x0004F2;

// Builds the line-A opcode from the service number, so 0x42 gives 0xA042. The status word passed
// along has all three interrupt mask bits set, while r->sr itself is not written here.
int32_t service(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t number,
                native_routine_fn fn) {
    return line_a(fm, r, return_pc, static_cast<uint16_t>(0xA000 | number),
                  static_cast<uint16_t>(r->sr | 0x0700), fn);
}

} // namespace

int32_t Zq_0004BA(native_mem_t* fm, native_regs_t* r) {
    // Kept across the service calls and put back only on success; a failing service returns -1 at
    // once, with PC and stack left as they stand.
    const uint32_t pc = r->pc;
    zq_push16(fm, r, 1);
    if (service(fm, r, END_TREE_RETURN, 0x42, h_0E975E) < 0) return -1;
    r->a[7] += 2;

    // The input channel copy, a subroutine of its own.
    wr32(fm, r->a[7] - 4, CHANNELS_RETURN);
    // Declared outside the loop because the condition flags are set from the final byte copied.
    uint32_t last = 0;
    for (uint32_t i = 0; i < GS_INPUT_CHANNEL_BYTES; i++) {
        last = rd8(fm, GM_ROM_INPUT_CHANNEL_INIT + i);
        wr8(fm, GM_INPUT_CHANNEL + i, last);
    }
    // The registers end as the copy loop leaves them: both pointers 80 bytes on, and the D1
    // counter run out.
    r->a[0] = GM_INPUT_CHANNEL + GS_INPUT_CHANNEL_BYTES;
    r->a[1] = GM_ROM_INPUT_CHANNEL_INIT + GS_INPUT_CHANNEL_BYTES;
    zq_set_low16(&r->d[1], 0xFFFF);
    zq_tst<8>(r, last);

    if (service(fm, r, CLEAR_TEXT_RETURN, 0x02, Zq_0EEA46) < 0) return -1;
    if (service(fm, r, CLEAR_TIMERS_RETURN, 0x1C, Zq_0ED7D8) < 0) return -1;
    if (service(fm, r, CLEAR_COPIES_RETURN, 0x1D, Zq_0ED838) < 0) return -1;
    zq_push16(fm, r, 15);
    if (service(fm, r, CLEAR_LAYERS_RETURN, 0x0B, Zq_0EEBBA) < 0) return -1;
    // Overwrites the argument word still on the stack instead of pushing another, so the last
    // three services share one slot.
    wr16(fm, r->a[7], 15);
    if (service(fm, r, CLEAR_AREAS_RETURN, 0x20, Zq_0EF08C) < 0) return -1;
    wr16(fm, r->a[7], 256);
    if (service(fm, r, SET_PARAM_RETURN, 0x40, Zq_0E9740) < 0) return -1;
    // Two bytes for that shared argument word and four for this routine's own return address,
    // which is why no separate return step follows.
    r->a[7] += 6;
    r->pc = pc;
    return 0;
}
