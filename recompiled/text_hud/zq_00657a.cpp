// The game's xorshift generator: one step of its state in RAM (callers read the state).
#include "recompiled/zq.h"

namespace {
constexpr uint32_t XORSHIFT_SEED = 0x0012002D; // what a state of 0 becomes
}

int32_t Zq_00657A(native_mem_t* fm, native_regs_t* r) {
    // The 68000 code saves D0-D2 around its work; the saves stay below the stack.
    zq_save(fm, r, ZQ_DN(0, 2));
    zq_restore(fm, r, ZQ_DN(0, 2));
    const uint32_t x = rd32(fm, GM_XORSHIFT_STATE);
    uint32_t next = XORSHIFT_SEED;
    if (x != 0) {
        const uint32_t t = x ^ (x << 17);
        next = t ^ (t >> 15);
    }
    wr32(fm, GM_XORSHIFT_STATE, next);
    zq_rts(r);
    return 0;
}
