// The A-line call-site forms, each once: the SR word it stacks, what it loads into D0 and A0, which
// service it calls, the frame the service finds and what is restored afterwards. The services are
// stand-ins that record what they found, so each form is seen on its own.
#include "recompiled/zq.h"
#include "support/recompiled_fixture/recompiled_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace recfix;

namespace {

constexpr uint32_t GENERIC = 0xFF; // the routine handed to the generic forms
constexpr uint32_t OPCODE_AT = 0x0C1000;
constexpr uint16_t OPCODE = 0xA0C5; // service number 0x45
constexpr uint32_t RET = OPCODE_AT + 4;
constexpr uint32_t RESULT = 0x5EED0001;
constexpr uint16_t SERVICE_SR = 0x201F; // what the stand-ins leave in SR
constexpr uint32_t CLOBBERED_PC = 0x00BAD0;

constexpr uint32_t ENTRY_D0 = 0x11112222, ENTRY_A0 = 0x33334444, ENTRY_A6 = 0x41F900;
constexpr uint16_t ENTRY_SR = 0x2319;

struct seen_t {
    int calls;
    uint32_t service;
    native_regs_t regs;
    uint32_t epilogue, saved_d0, saved_a0, saved_a6;
    uint16_t sr_word, format;
    uint32_t return_pc;
    uint32_t params; // the long at A6+12
};
seen_t seen;
int32_t stand_in_result;
bool stand_in_answers = true; // writes RESULT into the D0 slot

// A service: records its frame, answers RESULT in the D0 slot, leaves other values in D0, A0, SR and
// the frame's return PC, and returns through the epilogue address.
int32_t stand_in(uint32_t service, native_mem_t* fm, native_regs_t* r) {
    seen.calls++;
    seen.service = service;
    seen.regs = *r;
    const uint32_t a6 = r->a[6];
    seen.epilogue = rd32(fm, a6 - 12);
    seen.saved_d0 = rd32(fm, a6 + ALINE_SAVED_D0);
    seen.saved_a0 = rd32(fm, a6 + ALINE_SAVED_A0);
    seen.saved_a6 = rd32(fm, a6);
    seen.sr_word = static_cast<uint16_t>(rd16(fm, a6 + ALINE_SR));
    seen.return_pc = rd32(fm, a6 + ALINE_RETURN_PC);
    seen.format = static_cast<uint16_t>(rd16(fm, a6 + ALINE_FORMAT_VECTOR));
    seen.params = rd32(fm, a6 + ALINE_PARAM);
    if (stand_in_result < 0) return stand_in_result;
    if (stand_in_answers) wr32(fm, a6 + ALINE_SAVED_D0, RESULT);
    wr32(fm, a6 + ALINE_RETURN_PC, CLOBBERED_PC);
    r->d[0] = 0xD0D0;
    r->a[0] = 0xA0A0;
    r->sr = SERVICE_SR;
    zq_rts(r);
    return 0;
}

int32_t generic(native_mem_t* fm, native_regs_t* r) {
    return stand_in(GENERIC, fm, r);
}

} // namespace

int32_t Zq_0EF440(native_mem_t* fm, native_regs_t* r) {
    return stand_in(0x23, fm, r);
}
int32_t Zq_0EE180(native_mem_t* fm, native_regs_t* r) {
    return stand_in(0x38, fm, r);
}
int32_t Zq_0EE11C(native_mem_t* fm, native_regs_t* r) {
    return stand_in(0x39, fm, r);
}
int32_t Zq_0E96A2(native_mem_t* fm, native_regs_t* r) {
    // svc_end_task: ends task n, the word at A6+12, as the kernel does.
    const int32_t rc = stand_in(0x13, fm, r);
    if (rc == 0)
        wr8(fm, GM_TASK_TABLE + field_addr(TASK_SIZE * rd16(fm, r->a[6] + ALINE_PARAM), TASK_FLAGS), 0);
    return rc;
}
int32_t Zq_0E9B1E(native_mem_t* fm, native_regs_t* r) {
    return stand_in(0x14, fm, r);
}
int32_t Zq_0ED85C(native_mem_t* fm, native_regs_t* r) {
    return stand_in(0x1F, fm, r);
}

namespace {

uint32_t g_cell;

struct Form {
    const char* name;
    std::function<int32_t(native_mem_t*, native_regs_t*)> call;
    uint32_t service;
    uint16_t sr_word;
    uint32_t d0, a0;    // at the service
    uint32_t return_pc; // in the frame
    uint32_t pushed;    // bytes the form pushes before the frame and leaves
    int32_t a7_after;   // relative to the entry A7
    bool restores_sr;
};

const Form forms[] = {
    // line_a, the generic form with SR restored, is covered by the call-site tests.
    {"linea_a023", [](native_mem_t* fm, native_regs_t* r) { return linea_a023(fm, r, OPCODE_AT + 2); }, 0x23,
     0x2700, ENTRY_D0, ENTRY_A0, RET, 0, 0, false},
    {"line_a_frame",
     [](native_mem_t* fm, native_regs_t* r) {
         line_a_frame(fm, r, RET);
         if (generic(fm, r) < 0) return -1;
         aline_leave(fm, r, 0);
         return 0;
     },
     GENERIC, 0x2700, 0x11110045, RET, RET, 0, 0, false},
    {"trap_a038", [](native_mem_t* fm, native_regs_t* r) { return trap_a038(fm, r, RET, STACK_TOP + 6); },
     0x38, ENTRY_SR, 0x38, ENTRY_A0, RET, 0, 6, false},
    {"trap_a039", [](native_mem_t* fm, native_regs_t* r) { return trap_a039(fm, r, RET, STACK_TOP - 2); },
     0x39, ENTRY_SR, 0x39, ENTRY_A0, RET, 0, -2, false},
    {"text cell, the form with A0 and a constant SR",
     [](native_mem_t* fm, native_regs_t* r) {
         return aline_text_cell(fm, r, RET, 0x0102, 0x0304, 0x2704, true, &g_cell);
     },
     0x38, 0x2704, 0x38, RET, RET, 4, -4, false},
    {"text cell, the form with the record's SR",
     [](native_mem_t* fm, native_regs_t* r) {
         return aline_text_cell(fm, r, RET, 0x0102, 0x0304, r->sr, false, &g_cell);
     },
     0x38, ENTRY_SR, 0x38, ENTRY_A0, RET, 4, -4, false},
    {"h_trap", [](native_mem_t* fm, native_regs_t* r) { return h_trap(fm, r, RET); }, 0x13, 0x2310,
     0x11110013, RET, RET, 0, 0, true},
    {"line_a_14", [](native_mem_t* fm, native_regs_t* r) { return line_a_14(fm, r, RET, 0x04); }, 0x14,
     0x2304, 0x11110014, RET, RET, 0, 0, true},
    {"sLineA_a01f", [](native_mem_t* fm, native_regs_t* r) { return sLineA_a01f(fm, r, RET); }, 0x1F,
     ENTRY_SR, ENTRY_D0, ENTRY_A0, RET, 0, 0, false},
    {"line_a_a01f", [](native_mem_t* fm, native_regs_t* r) { return line_a_a01f(fm, r, RET); }, 0x1F, 0x2700,
     0x1F, ENTRY_A0, RET, 0, 0, false},
    {"line_a_a038", [](native_mem_t* fm, native_regs_t* r) { return line_a_a038(fm, r, RET); }, 0x38, 0x2004,
     0x38, ENTRY_A0, RET, 0, 0, false},
    {"sLineA", [](native_mem_t* fm, native_regs_t* r) { return sLineA(fm, r, RET, 0x2008, generic); },
     GENERIC, 0x2008, 0x11110045, RET, RET, 0, 0, false},
    {"sLineA_at", [](native_mem_t* fm, native_regs_t* r) { return sLineA_at(fm, r, OPCODE_AT, generic); },
     GENERIC, 0x2700, 0x11110045, RET, RET, 0, 0, false},
    {"line_a_038_low", [](native_mem_t* fm, native_regs_t* r) { return line_a_038_low(fm, r, RET); }, 0x38,
     ENTRY_SR, 0x11110038, ENTRY_A0, RET, 0, 0, false},
    {"line_a_039_rewrite",
     [](native_mem_t* fm, native_regs_t* r) { return line_a_039_rewrite(fm, r, OPCODE_AT); }, 0x39, 0x2700,
     0x11110039, ENTRY_A0, RET, 0, 0, false},
};

void enter(Machine& m) {
    m.rom16(OPCODE_AT, OPCODE);
    m.regs.d[0] = ENTRY_D0;
    m.regs.a[0] = ENTRY_A0;
    m.regs.a[6] = ENTRY_A6;
    m.regs.sr = ENTRY_SR;
    m.regs.a[7] = STACK_TOP;
    seen = {};
}

TEST(AlineForms, EachFormsFrameServiceAndRestore) {
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        Machine m;
        enter(m);
        stand_in_result = 0;
        ASSERT_EQ(f.call(m.fm, &m.regs), 0);
        ASSERT_EQ(seen.calls, 1);
        // What the service found.
        const uint32_t frame = STACK_TOP - f.pushed - 12;
        EXPECT_EQ(seen.service, f.service);
        EXPECT_EQ(seen.regs.a[6], frame);
        EXPECT_EQ(seen.regs.a[7], frame - 12);
        EXPECT_EQ(seen.regs.d[0], f.d0);
        EXPECT_EQ(seen.regs.a[0], f.a0);
        EXPECT_EQ(seen.epilogue, GM_ALINE_EPILOGUE);
        EXPECT_EQ(seen.saved_d0, ENTRY_D0);
        EXPECT_EQ(seen.saved_a0, ENTRY_A0);
        EXPECT_EQ(seen.saved_a6, ENTRY_A6);
        EXPECT_EQ(seen.sr_word, f.sr_word);
        EXPECT_EQ(seen.return_pc, f.return_pc);
        EXPECT_EQ(seen.format, GM_ALINE_FORMAT_VECTOR);
        // After the call: the D0 slot's answer, A0 and A6 as before, SR as the form restores it.
        EXPECT_TRUE(m.reg(D0, RESULT));
        EXPECT_TRUE(m.reg(A0, ENTRY_A0));
        EXPECT_TRUE(m.reg(A6, ENTRY_A6));
        EXPECT_TRUE(m.reg(A7, STACK_TOP + static_cast<uint32_t>(f.a7_after)));
        EXPECT_EQ(m.regs.sr, f.restores_sr ? f.sr_word : SERVICE_SR);
        if (f.pushed) {
            // The text-cell forms leave their words for the caller: the second one lowest, the
            // service's first parameter; the cell is the D0 slot's value.
            EXPECT_EQ(seen.params, 0x03040102u);
            EXPECT_TRUE(m.ram16_is(STACK_TOP - 4, 0x0304));
            EXPECT_TRUE(m.ram16_is(STACK_TOP - 2, 0x0102));
            EXPECT_EQ(g_cell, RESULT);
        }
    }
}

TEST(AlineForms, TheRewritingFormPutsItsReturnPcBackInTheFrame) {
    Machine m;
    enter(m);
    stand_in_result = 0;
    ASSERT_EQ(line_a_039_rewrite(m.fm, &m.regs, OPCODE_AT), 0);
    EXPECT_TRUE(m.ram32_is(STACK_TOP + ALINE_RETURN_PC - 12, RET));
    // The other forms leave the frame as the service left it.
    Machine n;
    enter(n);
    ASSERT_EQ(line_a_038_low(n.fm, &n.regs, RET), 0);
    EXPECT_TRUE(n.ram32_is(STACK_TOP + ALINE_RETURN_PC - 12, CLOBBERED_PC));
}

TEST(AlineForms, ABailOfTheServiceLeavesTheFrameOnTheStack) {
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        Machine m;
        enter(m);
        stand_in_result = -1;
        EXPECT_EQ(f.call(m.fm, &m.regs), -1);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(m.regs.a[7], STACK_TOP - f.pushed - 24);
    }
    stand_in_result = 0;
}

// ---- Service 0x42 and the frames it builds ------------------------------------------------------

uint32_t task(uint32_t n) {
    return GM_TASK_TABLE + TASK_SIZE * n;
}

TEST(AlineForms, EndTaskTreeEndsATaskCreatedByItselfOnce) {
    Machine m;
    m.ram16(GM_TASK_INDEX, 1);
    Record(m, task(7)).b(TASK_FLAGS, TASK_FLAG_USED).b(TASK_OWNER, 7);
    enter(m);
    stand_in_result = 0;
    // svc_end_task answers nothing: D0 comes back as it went in, n in its low word, so the
    // scan for children finds task 7 itself.
    stand_in_answers = false;
    m.push16(7);
    m.push_service_frame(0x000500, 0x2700);
    ASSERT_EQ(m.run(h_0E975E, 0x0E975E), 0);
    EXPECT_EQ(seen.calls, 1);
    // svc_end_task's frame: n pushed, return PC 0x0E977A, mask 7 with the flags of n.
    EXPECT_EQ(seen.service, 0x13u);
    EXPECT_EQ(seen.return_pc, 0x0E977Au);
    EXPECT_EQ(seen.sr_word, 0x2700);
    EXPECT_EQ(seen.params >> 16, 7u);
    EXPECT_TRUE(m.ram8_is(task(7), 0));
    stand_in_answers = true;
}

} // namespace
