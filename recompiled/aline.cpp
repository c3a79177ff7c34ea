// A-line call sites of recompiled code: the frame the game's line-1010 handler builds and undoes.
#include "recompiled/aline.h"

#include "recompiled/game_map.h"
#include "recompiled/zq_routines.h"
#include "recompiled/zq_stack.h"

// Runs a service routine inside a hand-built exception frame on the emulated stack. Control goes
// from aline_enter through the loads of D0 and A0 and the epilogue push to the service, then to
// aline_leave. A6 marks the frame throughout, so a service must return with A6 unchanged. The
// named call sites further down mostly just choose the SR word, number and flags for aline_call.
uint32_t aline_enter(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t sr_word) {
    r->a[7] -= 8;
    wr16(fm, r->a[7], sr_word);
    wr32(fm, r->a[7] + 2, return_pc);
    wr16(fm, r->a[7] + 6, GM_ALINE_FORMAT_VECTOR);
    zq_push32(fm, r, r->a[6]);
    r->a[6] = r->a[7];
    // Entered with A7 = 0x1000, the exception frame starts at 0xFF8, the old A6 and the new A6 are
    // at 0xFF4, and D0 and A0 go to 0xFEC and 0xFF0.
    r->a[7] -= 8;
    wr32(fm, r->a[7], r->d[0]);
    wr32(fm, r->a[7] + 4, r->a[0]);
    return r->a[6];
}

void aline_push_epilogue(native_mem_t* fm, native_regs_t* r) {
    zq_push32(fm, r, GM_ALINE_EPILOGUE);
}

// D0 and A0 are reloaded from their slots, so a service hands back a result by writing the slot,
// not the register. Without ALINE_RESTORE_SR the flags stay as the service left them.
void aline_leave(native_mem_t* fm, native_regs_t* r, uint32_t flags) {
    const uint32_t frame = r->a[6];
    r->d[0] = rd32(fm, frame + ALINE_SAVED_D0);
    r->a[0] = rd32(fm, frame + ALINE_SAVED_A0);
    r->a[6] = rd32(fm, frame);
    if (flags & ALINE_RESTORE_SR) r->sr = static_cast<uint16_t>(rd16(fm, frame + ALINE_SR));
    // Computed from the frame, so whatever the service left in A7 does not matter; parameters
    // pushed before the frame remain on the stack.
    r->a[7] = frame + ALINE_PARAM;
}

int32_t aline_call(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t sr_word, uint32_t number,
                   uint32_t flags, native_routine_fn service) {
    // The frame must be built before D0 and A0 are loaded, or the caller's values would be lost.
    aline_enter(fm, r, return_pc, sr_word);
    // If both D0 flags are given, the whole-register form wins.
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

namespace {

constexpr uint16_t SR_MASKED = 0x2700;
constexpr uint32_t SVC_END_TASK = 0x13;
constexpr uint32_t SVC_RANDOM = 0x14;
constexpr uint32_t SVC_DEFERRED_COPY = 0x1F;
constexpr uint32_t SVC_LINE_RAM_ADDRESS = 0x38;
constexpr uint32_t SVC_LINE_RAM_FILL = 0x39;

// Reads the opcode from emulated memory, so the address must be that of the instruction itself.
uint32_t opcode_number(native_mem_t* fm, uint32_t opcode_addr) {
    return rd16(fm, opcode_addr) & GM_ALINE_NUMBER_MASK;
}

} // namespace

int32_t linea_a023(native_mem_t* fm, native_regs_t* r, uint32_t addr) {
    // The number is not loaded: D0 and A0 go into the frame as they are.
    return aline_call(fm, r, addr + 2, SR_MASKED, 0, 0, Zq_0EF440);
}

uint32_t line_a_frame(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    const uint32_t frame = aline_enter(fm, r, return_pc, SR_MASKED);
    zq_set_low16(&r->d[0], opcode_number(fm, return_pc - 4));
    r->a[0] = return_pc;
    aline_push_epilogue(fm, r);
    return frame;
}

// a7_after overrides the A7 that aline_leave computed, so it can also drop parameters.
// gb_line_blocks pushes four words and passes its old A7 - 8, which keeps them. A bail skips this
// step.
int32_t trap_a038(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t a7_after) {
    if (aline_call(fm, r, return_pc, r->sr, SVC_LINE_RAM_ADDRESS, ALINE_D0_WHOLE, Zq_0EE180) < 0) return -1;
    r->a[7] = a7_after;
    return 0;
}

int32_t trap_a039(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t a7_after) {
    if (aline_call(fm, r, return_pc, r->sr, SVC_LINE_RAM_FILL, ALINE_D0_WHOLE, Zq_0EE11C) < 0) return -1;
    r->a[7] = a7_after;
    return 0;
}

int32_t aline_text_cell(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t w1, uint32_t w2,
                        uint16_t sr_word, bool a0_pc, uint32_t* cell) {
    // The two words take four bytes: A7 = 0x1000 comes back as 0xFFC. On a bail *cell is not
    // written.
    zq_push16(fm, r, w1);
    zq_push16(fm, r, w2);
    if (aline_call(fm, r, return_pc, sr_word, SVC_LINE_RAM_ADDRESS,
                   ALINE_D0_WHOLE | (a0_pc ? uint32_t(ALINE_A0_PC) : 0u), Zq_0EE180) < 0)
        return -1;
    *cell = r->d[0];
    return 0;
}

int32_t h_trap(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    // The mask keeps the high byte and X but clears N, Z, V and C: 0x2015 is stacked as 0x2010.
    return aline_call(fm, r, return_pc, static_cast<uint16_t>(r->sr & 0xFF10), SVC_END_TASK,
                      ALINE_D0_LOW | ALINE_A0_PC | ALINE_RESTORE_SR, Zq_0E96A2);
}

int32_t line_a_14(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint8_t sr_low) {
    // The restore makes sr_low the caller's condition codes, unless the service changes the
    // stacked word: SR 0x2715 with sr_low 0x04 stacks 0x2704.
    return aline_call(fm, r, return_pc, static_cast<uint16_t>((r->sr & 0xFF00) | sr_low), SVC_RANDOM,
                      ALINE_D0_LOW | ALINE_A0_PC | ALINE_RESTORE_SR, Zq_0E9B1E);
}

int32_t sLineA_a01f(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    return aline_call(fm, r, return_pc, r->sr, SVC_DEFERRED_COPY, 0, Zq_0ED85C);
}

int32_t line_a_a01f(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    return aline_call(fm, r, return_pc, SR_MASKED, SVC_DEFERRED_COPY, ALINE_D0_WHOLE, Zq_0ED85C);
}

int32_t line_a_a038(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    return aline_call(fm, r, return_pc, 0x2004, SVC_LINE_RAM_ADDRESS, ALINE_D0_WHOLE, Zq_0EE180);
}

int32_t sLineA(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint16_t sr_word,
               native_routine_fn service) {
    // Subtracting 4 assumes an opcode followed by one more word.
    return aline_call(fm, r, return_pc, sr_word, opcode_number(fm, return_pc - 4), ALINE_D0_LOW | ALINE_A0_PC,
                      service);
}

int32_t sLineA_at(native_mem_t* fm, native_regs_t* r, uint32_t opcode_addr, native_routine_fn service) {
    return aline_call(fm, r, opcode_addr + 4, SR_MASKED, opcode_number(fm, opcode_addr),
                      ALINE_D0_LOW | ALINE_A0_PC, service);
}

int32_t line_a_038_low(native_mem_t* fm, native_regs_t* r, uint32_t return_pc) {
    // The upper half of D0 reaches the service unchanged: 0x12345678 becomes 0x12340038, where
    // trap_a038 would give 0x00000038.
    return aline_call(fm, r, return_pc, r->sr, SVC_LINE_RAM_ADDRESS, ALINE_D0_LOW, Zq_0EE180);
}

int32_t line_a_039_rewrite(native_mem_t* fm, native_regs_t* r, uint32_t opcode_addr) {
    const uint32_t return_pc = opcode_addr + 4;
    const uint32_t frame = aline_enter(fm, r, return_pc, SR_MASKED);
    zq_set_low16(&r->d[0], SVC_LINE_RAM_FILL);
    aline_push_epilogue(fm, r);
    if (Zq_0EE11C(fm, r) < 0) return -1;
    // This needs a step between service and restore, which aline_call does not offer. aline_leave
    // never reads this slot, so the write only settles the bytes left in RAM below A7.
    wr32(fm, frame + ALINE_RETURN_PC, return_pc);
    aline_leave(fm, r, 0);
    return 0;
}
