// The stack arguments of a routine, seen from its entry A7 (where the caller's return address
// lies): offset 4 is the last argument the caller pushed. Taken once at entry, so later pushes and
// pops of the routine do not move the offsets.
#pragma once

#include "native/native_routine.h"

#include <cstdint>

class ZqArgs {
  public:
    ZqArgs(native_mem_t* fm, const native_regs_t* r) : fm_(fm), base_(r->a[7]) {}
    // From a frame pointer (a LINK frame or an A-line service frame) instead of the entry A7.
    ZqArgs(native_mem_t* fm, uint32_t base) : fm_(fm), base_(base) {}

    uint32_t base() const { return base_; }
    uint32_t addr(int32_t offset) const { return base_ + static_cast<uint32_t>(offset); }

    uint32_t b(int32_t offset) const { return rd8(fm_, addr(offset)); }
    uint32_t w(int32_t offset) const { return rd16(fm_, addr(offset)); }
    uint32_t l(int32_t offset) const { return rd32(fm_, addr(offset)); }
    int32_t sb(int32_t offset) const { return static_cast<int8_t>(b(offset)); }
    int32_t sw(int32_t offset) const { return static_cast<int16_t>(w(offset)); }
    int32_t sl(int32_t offset) const { return static_cast<int32_t>(l(offset)); }

    void set_b(int32_t offset, uint32_t v) const { wr8(fm_, addr(offset), v); }
    void set_w(int32_t offset, uint32_t v) const { wr16(fm_, addr(offset), v); }
    void set_l(int32_t offset, uint32_t v) const { wr32(fm_, addr(offset), v); }

  private:
    native_mem_t* fm_;
    uint32_t base_;
};
