// Line-RAM fills of sections 0x701 and 0x702 from their (count, value) lists.
#include "recompiled/rounds_screens/gm_rounds.h"

namespace {
constexpr uint32_t FIRST_RETURN = 0x00E8AC;
constexpr uint32_t SECOND_RETURN = 0x00E8BE;
constexpr uint32_t FIRST_LIST = 0x00E8C4;
constexpr uint32_t SECOND_LIST = 0x00E8CA;
constexpr uint32_t SERVICE_RETURN = 0x01C744;
constexpr uint16_t SERVICE_SR = 0x2708;
constexpr uint32_t SVC_LINE_RAM_ADDRESS = 0x38;
constexpr uint16_t SAVED = ZQ_DN(0, 2) | ZQ_AN(0, 1);
// A section holds 2048 words; a list that goes on past this many pairs has lost its end.
constexpr int LIST_PAIRS_MAX = 2048;

// Section fill: stack +4 the list, +8 the section word.
int32_t h_01C724(native_mem_t* fm, native_regs_t* r) {
    const ZqArgs a(fm, r);
    zq_save(fm, r, SAVED);
    zq_set_low16(&r->d[0], rounds_row_word(fm));
    r->a[1] = a.l(4);
    zq_set_low16(&r->d[1], a.w(8));
    zq_push16(fm, r, r->d[1]);
    zq_push16(fm, r, r->d[0]);
    if (aline_call(fm, r, SERVICE_RETURN, SERVICE_SR, SVC_LINE_RAM_ADDRESS,
                   ALINE_D0_LOW | ALINE_A0_PC | ALINE_RESTORE_SR, Zq_0EE180) < 0)
        return -1;
    r->a[7] += 4;
    r->a[0] = r->d[0];
    for (int n = 0;; n++) {
        if (n == LIST_PAIRS_MAX) return -1;
        const uint32_t count = rd16(fm, r->a[1]), value = rd16(fm, r->a[1] + 2);
        r->a[1] += 4;
        if (count == 0) break;
        for (uint32_t i = 0; i < count; i++, r->a[0] += 2) wr16(fm, r->a[0], value);
    }
    zq_restore(fm, r, SAVED);
    zq_rts(r);
    return 0;
}
} // namespace

int32_t Zq_00E89E(native_mem_t* fm, native_regs_t* r) {
    zq_push16(fm, r, 0x0701);
    zq_push32(fm, r, FIRST_LIST);
    if (zq_call(fm, r, FIRST_RETURN, h_01C724) < 0) return -1;
    r->a[7] += 4;
    wr16(fm, r->a[7], 0x0702);
    zq_push32(fm, r, SECOND_LIST);
    if (zq_call(fm, r, SECOND_RETURN, h_01C724) < 0) return -1;
    r->a[7] += 6;
    zq_rts(r);
    return 0;
}
