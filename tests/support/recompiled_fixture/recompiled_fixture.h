// A bare machine for recompiled-routine tests: no ROM set, program ROM and RAM filled by address,
// the routine called directly with a register record, and checks of what it did (result, pc, A7,
// kept registers, the exact RAM bytes it changed and the port writes in order).
#pragma once

#include "board/vexa.h"
#include "native/native_routine.h"
#include "recompiled/zq_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace recfix {

// Where a routine under test "returns" to: an address in program ROM that no test runs.
constexpr uint32_t SENTINEL_RETURN = 0x001FFF00;
// A7 on entry before anything is pushed.
constexpr uint32_t STACK_TOP = 0x41F000;
// The game's globals base.
constexpr uint32_t A5_BASE = 0x408000;
// SR on entry: supervisor, interrupt mask 0, no condition codes.
constexpr uint16_t SR_START = 0x2000;

// Register numbers of keeps(): D0-D7 are 0-7, A0-A7 8-15.
enum { D0, D1, D2, D3, D4, D5, D6, D7, A0, A1, A2, A3, A4, A5, A6, A7 };

struct port_write_t {
    uint32_t address;
    uint8_t value;
    bool operator==(const port_write_t& o) const { return address == o.address && value == o.value; }
};

// A stack argument of call(): its value and size in bytes (1 is pushed as a word, as the 68000
// pushes bytes).
struct arg_t {
    uint32_t value;
    int size;
};
inline arg_t W(uint32_t v) {
    return {v, 2};
}
inline arg_t L(uint32_t v) {
    return {v, 4};
}

// A run of RAM bytes a routine may change.
struct ram_range_t {
    uint32_t address;
    uint32_t length;
};

class Machine {
  public:
    Machine();
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Program ROM (0x000000-0x1FFFFF) and RAM by bus address, big-endian.
    void rom8(uint32_t address, uint32_t v);
    void rom16(uint32_t address, uint32_t v);
    void rom32(uint32_t address, uint32_t v);
    void ram8(uint32_t address, uint32_t v);
    void ram16(uint32_t address, uint32_t v);
    void ram32(uint32_t address, uint32_t v);
    // Reads through the main bus, as the game would see them.
    uint32_t peek8(uint32_t address) const;
    uint32_t peek16(uint32_t address) const;
    uint32_t peek32(uint32_t address) const;

    // The 68000 stack of the call: pushes at regs.a[7].
    void push16(uint32_t v);
    void push32(uint32_t v);
    // A subroutine call: the sentinel return address, as a JSR pushes it.
    void push_return() { push32(SENTINEL_RETURN); }
    // The frame an A-line call site builds for a service routine (the parameters must be pushed
    // already): exception frame, saved A6, D0 and A0, the epilogue address. Sets A6 and returns it.
    uint32_t push_service_frame(uint32_t return_pc, uint16_t sr_word, uint32_t epilogue = 0x0EA2DA);

    // Bulk loads of tables, from `address` up.
    void rom_bytes(uint32_t address, std::initializer_list<uint32_t> v);
    void rom_words(uint32_t address, std::initializer_list<uint32_t> v);
    void rom_longs(uint32_t address, std::initializer_list<uint32_t> v);
    void ram_bytes(uint32_t address, std::initializer_list<uint32_t> v);
    void ram_words(uint32_t address, std::initializer_list<uint32_t> v);
    void ram_longs(uint32_t address, std::initializer_list<uint32_t> v);

    // Calls the routine with regs.pc = entry. The register record, RAM and the port-write log are
    // recorded first so the checks below can compare.
    int32_t run(native_routine_fn fn, uint32_t entry);
    // A subroutine call with stack arguments, listed as the routine sees them: the first one lies
    // at entry A7 + 4, just above the return address (so it is pushed last).
    int32_t call(native_routine_fn fn, uint32_t entry, std::initializer_list<arg_t> args = {});
    int32_t call(native_routine_fn fn, uint32_t entry, const std::vector<arg_t>& args);
    // The same call made through the row of the real native entry table for `entry`, as the
    // instruction hook makes it (the row's wrapper and its stack rule included).
    int32_t call_wrapped(uint32_t entry, std::initializer_list<arg_t> args = {});
    // An A-line service call: the parameters (first listed at the frame's A6 + 12), the exception
    // frame and prologue, then the service routine. Returns its result; the service's answer is
    // service_result().
    int32_t call_service(native_routine_fn fn, uint32_t entry, std::initializer_list<arg_t> params = {},
                         uint32_t return_pc = 0x0A2000, uint16_t sr_word = 0x2700);
    // The saved-D0 slot of the last call_service() frame.
    uint32_t service_result() const { return peek32(service_a6_ - 8); }
    uint32_t service_a6() const { return service_a6_; }

    // The routine returned to its caller: result 0, `pc` still the entry address and A7 past the
    // return address (entry A7 + 4).
    ::testing::AssertionResult returned() const;
    // The longs just below the entry A7 hold the listed registers' entry values, lowest register
    // lowest, as MOVEM.L <list>,-(A7) left them.
    ::testing::AssertionResult saved_below(std::initializer_list<int> regs_saved) const;
    // Condition codes: each letter of "XNZVC" in upper case must be set, in lower case clear;
    // letters left out are not checked ("nZ": N clear, Z set).
    ::testing::AssertionResult cc(const char* want) const;
    // One register, or one RAM value, with the routine, the place and both values in the message.
    ::testing::AssertionResult reg(int n, uint32_t want) const;
    ::testing::AssertionResult ram8_is(uint32_t address, uint32_t want) const;
    ::testing::AssertionResult ram16_is(uint32_t address, uint32_t want) const;
    ::testing::AssertionResult ram32_is(uint32_t address, uint32_t want) const;

    // Every RAM byte that changed during run() lies in one of `allowed`; prints each one that does
    // not, with its old and new value.
    ::testing::AssertionResult changed_only(std::initializer_list<ram_range_t> allowed) const;
    ::testing::AssertionResult changed_only(const std::vector<ram_range_t>& allowed) const;
    // The registers listed hold their values from before run().
    ::testing::AssertionResult kept(std::initializer_list<int> regs_kept) const;
    // The port writes of run(), in order.
    const std::vector<port_write_t>& port_writes() const { return ports_; }

    vexa_machine_t* board = nullptr;
    native_mem_t* fm = nullptr;
    native_regs_t regs{};  // the record handed to the routine
    native_regs_t entry{}; // the record as it was at run()

    // "Zq 0x0F42E6" of the last run, for messages.
    const std::string& name() const { return name_; }

  private:
    void push_args(const std::vector<arg_t>& args);
    uint8_t* ram_byte(uint32_t address) const;
    std::string name_;
    uint32_t service_a6_ = 0;
    std::vector<uint8_t> snapshot() const;
    std::vector<uint8_t> before_;
    std::vector<port_write_t> ports_;
    static void observe(uint32_t address, uint8_t value);
    static Machine* current_;
};

// Builds a record at a base address field by field: Record(m, 0x40001C).b(0, 0x80).w(2, 5).
class Record {
  public:
    Record(Machine& m, uint32_t base) : m_(m), base_(base) {}
    Record& b(uint32_t offset, uint32_t v) {
        m_.ram8(base_ + offset, v);
        return *this;
    }
    Record& w(uint32_t offset, uint32_t v) {
        m_.ram16(base_ + offset, v);
        return *this;
    }
    Record& l(uint32_t offset, uint32_t v) {
        m_.ram32(base_ + offset, v);
        return *this;
    }
    // A field is set at its own width only: b() takes byte fields, w() words, l() longs.
    template <class T> Record& b(Field<T> f, uint32_t v) {
        static_assert(sizeof(T) == 1, "b() sets a byte field");
        return b(f.off, v);
    }
    template <class T> Record& w(Field<T> f, uint32_t v) {
        static_assert(sizeof(T) == 2, "w() sets a word field");
        return w(f.off, v);
    }
    template <class T> Record& l(Field<T> f, uint32_t v) {
        static_assert(sizeof(T) == 4, "l() sets a long field");
        return l(f.off, v);
    }

  private:
    Machine& m_;
    uint32_t base_;
};

// "0x00401234" for messages.
std::string hex(uint32_t v);

} // namespace recfix
