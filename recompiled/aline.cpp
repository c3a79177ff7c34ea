// A-line call sites of recompiled code: the frame the game's line-1010 handler builds and undoes.
#include "recompiled/aline.h"

#include "recompiled/game_map.h"
#include "recompiled/zq_stack.h"

uint32_t aline_enter(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t sr_word) {
    r->a[7] -= 8;
    wr16(fm, r->a[7], sr_word);
    wr32(fm, r->a[7] + 2, return_pc);
    wr16(fm, r->a[7] + 6, GM_ALINE_FORMAT_VECTOR);
    zq_push32(fm, r, r->a[6]);
    r->a[6] = r->a[7];
    r->a[7] -= 8;
    wr32(fm, r->a[7], r->d[0]);
    wr32(fm, r->a[7] + 4, r->a[0]);
    return r->a[6];
}

void aline_push_epilogue(native_mem_t* fm, native_regs_t* r) {
    zq_push32(fm, r, GM_ALINE_EPILOGUE);
}

void aline_leave(native_mem_t* fm, native_regs_t* r, uint32_t flags) {
    const uint32_t frame = r->a[6];
    r->d[0] = rd32(fm, frame + ALINE_SAVED_D0);
    r->a[0] = rd32(fm, frame + ALINE_SAVED_A0);
    r->a[6] = rd32(fm, frame);
    if (flags & ALINE_RESTORE_SR) r->sr = static_cast<uint16_t>(rd16(fm, frame + ALINE_SR));
    r->a[7] = frame + ALINE_PARAM;
}

int32_t aline_call(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t sr_word, uint32_t number,
                   uint32_t flags, native_routine_fn service) {
    aline_enter(fm, r, return_pc, sr_word);
    if (flags & ALINE_D0_WHOLE)
        r->d[0] = number;
    else if (flags & ALINE_D0_LOW)
        zq_set_low16(&r->d[0], number);
    if (flags & ALINE_A0_PC) r->a[0] = return_pc;
    aline_push_epilogue(fm, r);
    if (service(fm, r) < 0) return -1;
    aline_leave(fm, r, flags);
    return 0;
}
