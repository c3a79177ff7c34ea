// The class method call, compiled once for every caller that runs it natively.
#include "recompiled/plorbs_shots/gm_class_method.h"

namespace {

constexpr Field<uint32_t> PARAM{0};   // within a row: the parameter long
constexpr Field<uint32_t> ROUTINE{4}; // and the routine after it
// These are the registers loaded below before the method runs, so the caller never sees those
// values.
constexpr uint16_t SAVED = ZQ_DN(0, 4) | ZQ_AN(0, 2) | ZQ_A6;
constexpr uint32_t METHOD_FRAME_BYTES = 18; // m, y, x, the parameter long and the actor
constexpr uint32_t BLOCK_BYTES = 16;        // the caller's m, actor, y, x and count word
constexpr uint32_t WORDS_AT = 20;           // the argument words, from the call's entry A7

// Only the low word of m counts: m = 5 gives the row 40 bytes into the table, whatever the high
// word holds.
uint32_t row_of(uint32_t m) {
    return GM_ROM_CLASS_METHOD_TABLE + GM_CLASS_METHOD_ROW * (m & 0xFFFF);
}

const zq_target_t* find(uint32_t addr, std::span<const zq_target_t> known) {
    for (const zq_target_t& t : known)
        if (t.addr == addr) return &t;
    return nullptr;
}

} // namespace

uint32_t class_method_routine(native_mem_t* fm, uint32_t m) {
    return get(fm, row_of(m), ROUTINE);
}

bool class_method_known(native_mem_t* fm, uint32_t m, std::span<const zq_target_t> known) {
    return find(class_method_routine(fm, m), known) != nullptr;
}

int32_t class_method_call(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t m, uint32_t actor,
                          uint32_t x, uint32_t y, std::span<const zq_target_t> known,
                          std::span<const uint16_t> words) {
    const uint32_t routine = class_method_routine(fm, m);
    const zq_target_t* target = find(routine, known);
    if (!target) return -1;
    const uint32_t n = static_cast<uint32_t>(words.size());
    // The stack grows downwards, so pushing the last word first leaves words[0] directly above the
    // count and the rest in list order.
    for (size_t i = words.size(); i > 0; i--) zq_push16(fm, r, words[i - 1]);
    zq_push16(fm, r, n);
    zq_push32(fm, r, x);
    zq_push32(fm, r, y);
    zq_push32(fm, r, actor);
    zq_push16(fm, r, m);
    zq_push32(fm, r, return_pc);
    const uint32_t call_a7 = r->a[7];
    zq_save(fm, r, SAVED);
    const uint32_t row = row_of(m);
    r->a[6] = actor;
    zq_set_low16(&r->d[0], m);
    r->d[1] = x;
    r->d[2] = y;
    r->a[0] = field_addr(row, ROUTINE);
    r->a[1] = get(fm, row, PARAM);
    r->a[2] = call_a7 + WORDS_AT;
    zq_set_low16(&r->d[3], 0xFFFF);
    zq_set_low16(&r->d[4], 2 * n + METHOD_FRAME_BYTES);
    // A second frame, for the method itself, goes below the saved registers. From its entry A7 the
    // method finds m at 4, y at 6, x at 10, the parameter long at 14, the actor at 18 and the
    // words from 22.
    for (size_t i = words.size(); i > 0; i--) zq_push16(fm, r, words[i - 1]);
    zq_push32(fm, r, r->a[6]);
    zq_push32(fm, r, r->a[1]);
    zq_push32(fm, r, r->d[1]);
    zq_push32(fm, r, r->d[2]);
    zq_push16(fm, r, m);
    zq_push32(fm, r, GM_CLASS_METHOD_RETURN);
    const int32_t rc = target->fn ? target->fn(fm, r) : target->at(fm, r, routine);
    if (rc < 0) return -1;
    // The frame has to go before the restore, because the saved registers lie under it; with two
    // words it is 18 + 4 = 22 bytes.
    r->a[7] += METHOD_FRAME_BYTES + 2 * n;
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    // The return has already taken return_pc, so dropping the block puts A7 back where it was
    // before the first push.
    r->a[7] += BLOCK_BYTES + 2 * n;
    return 0;
}

int32_t class_method_call_own(native_mem_t* fm, native_regs_t* r, uint32_t return_pc, uint32_t m,
                              std::span<const zq_target_t> known) {
    const uint32_t actor = r->a[6];
    return class_method_call(fm, r, return_pc, m, actor, get(fm, actor, SPR_X), get(fm, actor, SPR_Y), known);
}
