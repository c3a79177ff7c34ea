// The bare machine of recompiled-routine tests.
#include "support/recompiled_fixture/recompiled_fixture.h"

#include "native/kz_native_table.h"
#include "native/vexa_native.h"
#include "native/vexamem_shim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace recfix {

namespace {

// The RAM areas compared by changed_only(), by bus address.
struct area_t {
    uint32_t base;
    uint32_t size;
};
// snapshot() joins the areas in this order and changed_only() walks them with one running index,
// so both must use this same table. An area added here is compared from then on, provided it is
// one unbroken host block.
constexpr area_t AREAS[] = {
    {VEXA_WRAM_BASE, VEXA_WRAM_SIZE},
    {VEXA_PAL_BASE, VEXA_PAL_SIZE},
    {VEXA_SPR_BASE, VEXA_VIDEO_END - VEXA_SPR_BASE},
};

// Indexed by the register numbers of the D0-A7 enum: 0-7 are data registers, and 8-15 are address
// registers, found at a[n - 8].
const char* const REG_NAMES[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
                                 "A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7"};

} // namespace

// The board's write hook carries no machine pointer, so observe() finds its Machine through this
// static. The constructor and run() both point it at their own object.
Machine* Machine::current_ = nullptr;

// Pads to six digits but does not cut longer values: 0x400 gives "0x000400", while 0x12345678
// keeps all eight digits.
std::string hex(uint32_t v) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%06X", v);
    return s;
}

// Sets up the process-wide state (G, current_, the native table) as well as the object's own, so
// the Machine built last owns the globals. A5, A7 and SR get the fixed start values; the other
// registers stay zero from the member initializer.
Machine::Machine() {
    board = static_cast<vexa_machine_t*>(std::calloc(1, sizeof(vexa_machine_t)));
    board->rom[ROM_PROGRAM].data = static_cast<uint8_t*>(std::calloc(VEXA_ROM_END, 1));
    board->rom[ROM_PROGRAM].size = VEXA_ROM_END;
    board->write_hook = observe;
    current_ = this;
    G = board;
    vexa_native_set_table(kz_native_table, kz_native_count);
    vexa_native_enable(board, 0);
    fm = kz_native_fm();
    regs.a[5] = A5_BASE;
    regs.a[7] = STACK_TOP;
    regs.sr = SR_START;
}

Machine::~Machine() {
    // The globals are cleared only while they still point here, so destroying an older Machine
    // does not unhook a newer one.
    if (current_ == this) current_ = nullptr;
    if (G == board) G = nullptr;
    std::free(board->rom[ROM_PROGRAM].data);
    std::free(board);
}

// Appends in the order of the calls. A write that arrives while no Machine is current is dropped.
void Machine::observe(uint32_t address, uint8_t value) {
    if (current_) current_->ports_.push_back({address, value});
}

// Keeps the low 8 bits of v, which the wider writers rely on. An address past the program ROM
// records a test failure and writes nothing, but the test goes on.
void Machine::rom8(uint32_t address, uint32_t v) {
    if (address >= VEXA_ROM_END) {
        ADD_FAILURE() << "rom8 outside program ROM: " << hex(address);
        return;
    }
    board->rom[ROM_PROGRAM].data[address] = static_cast<uint8_t>(v);
}
// High byte first, with rom8() cutting off the excess bits: rom16(0x100, 0x1234) stores 0x12 at
// 0x100 and 0x34 at 0x101.
void Machine::rom16(uint32_t address, uint32_t v) {
    rom8(address, v >> 8);
    rom8(address + 1, v);
}
void Machine::rom32(uint32_t address, uint32_t v) {
    rom16(address, v >> 16);
    rom16(address + 2, v);
}

// Masks the address to the bus width before the lookup. The result may be null, which ram8()
// checks for.
uint8_t* Machine::ram_byte(uint32_t address) const {
    return vexa_ram_ptr(board, address & VEXA_ADDR_MASK);
}

// Stores straight into host memory instead of writing through the bus, so setting up RAM adds
// nothing to the port-write log. An address outside RAM fails the test and is skipped.
void Machine::ram8(uint32_t address, uint32_t v) {
    uint8_t* p = ram_byte(address);
    if (!p) {
        ADD_FAILURE() << "ram8 outside RAM: " << hex(address);
        return;
    }
    *p = static_cast<uint8_t>(v);
}
void Machine::ram16(uint32_t address, uint32_t v) {
    ram8(address, v >> 8);
    ram8(address + 1, v);
}
void Machine::ram32(uint32_t address, uint32_t v) {
    ram16(address, v >> 16);
    ram16(address + 2, v);
}

uint32_t Machine::peek8(uint32_t address) const {
    return vexa_bus_rd8(board, address);
}
// Built from two byte reads, high byte first, so an odd address works too and the bus sees no word
// access.
uint32_t Machine::peek16(uint32_t address) const {
    return peek8(address) << 8 | peek8(address + 1);
}
uint32_t Machine::peek32(uint32_t address) const {
    return peek16(address) << 16 | peek16(address + 2);
}

// Moves A7 down before storing, as the 68000's -(A7) does, so A7 is left pointing at the pushed
// value.
void Machine::push16(uint32_t v) {
    regs.a[7] -= 2;
    ram16(regs.a[7], v);
}
void Machine::push32(uint32_t v) {
    regs.a[7] -= 4;
    ram32(regs.a[7], v);
}

// With S as A7 on entry, the format word lands at S-2, the return pc at S-6, SR at S-8 and the old
// A6 at S-12, which becomes the new A6. The first parameter is therefore at A6+12. Below A6 lie A0
// at -4, D0 at -8 (the slot service_result() reads) and the epilogue address at -12, where A7
// ends.
uint32_t Machine::push_service_frame(uint32_t return_pc, uint16_t sr_word, uint32_t epilogue) {
    push16(0x0028); // format 0, vector 10
    push32(return_pc);
    push16(sr_word);
    push32(regs.a[6]);
    regs.a[6] = regs.a[7];
    push32(regs.a[0]);
    push32(regs.d[0]);
    push32(epilogue);
    return regs.a[6];
}

std::vector<uint8_t> Machine::snapshot() const {
    std::vector<uint8_t> s;
    for (const area_t& a : AREAS) {
        const uint8_t* p = ram_byte(a.base); // each area is one host block
        s.insert(s.end(), p, p + a.size);
    }
    return s;
}

void Machine::rom_bytes(uint32_t address, std::initializer_list<uint32_t> v) {
    for (uint32_t x : v) rom8(address++, x);
}
void Machine::rom_words(uint32_t address, std::initializer_list<uint32_t> v) {
    for (uint32_t x : v) rom16(address, x), address += 2;
}
void Machine::rom_longs(uint32_t address, std::initializer_list<uint32_t> v) {
    for (uint32_t x : v) rom32(address, x), address += 4;
}
void Machine::ram_bytes(uint32_t address, std::initializer_list<uint32_t> v) {
    for (uint32_t x : v) ram8(address++, x);
}
void Machine::ram_words(uint32_t address, std::initializer_list<uint32_t> v) {
    for (uint32_t x : v) ram16(address, x), address += 2;
}
void Machine::ram_longs(uint32_t address, std::initializer_list<uint32_t> v) {
    for (uint32_t x : v) ram32(address, x), address += 4;
}

// Pushes the last argument first, so the first ends up lowest. For {W(5), L(16)} followed by the
// return address, the word is at entry A7+4 and the long at entry A7+6. Any size other than 4
// takes one word.
void Machine::push_args(const std::vector<arg_t>& args) {
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) {
        if (it->size == 4)
            push32(it->value);
        else
            push16(it->value);
    }
}

int32_t Machine::call(native_routine_fn fn, uint32_t entry_pc, std::initializer_list<arg_t> args) {
    return call(fn, entry_pc, std::vector<arg_t>(args));
}

// The arguments must go on before the return address, and both before run(), which records A7 as
// the routine finds it. Nothing here pops the arguments or resets A7 afterwards, so a further call
// on the same Machine starts from the A7 the last one left.
int32_t Machine::call(native_routine_fn fn, uint32_t entry_pc, const std::vector<arg_t>& args) {
    push_args(args);
    push_return();
    return run(fn, entry_pc);
}

// Uses the first row whose address matches. With no such row it fails the test and returns -2
// before anything is pushed or recorded, so the checks would still compare against the previous
// run.
int32_t Machine::call_wrapped(uint32_t entry_pc, std::initializer_list<arg_t> args) {
    for (int i = 0; i < kz_native_count; i++) {
        if (kz_native_table[i].addr != entry_pc) continue;
        return call(kz_native_table[i].fn, entry_pc, args);
    }
    ADD_FAILURE() << "no row of the native entry table at " << hex(entry_pc);
    return -2;
}

// No sentinel is pushed: the epilogue address on top of the frame takes the place of the return
// address, so returned() works for services as well.
int32_t Machine::call_service(native_routine_fn fn, uint32_t entry_pc, std::initializer_list<arg_t> params,
                              uint32_t return_pc, uint16_t sr_word) {
    push_args(std::vector<arg_t>(params));
    service_a6_ = push_service_frame(return_pc, sr_word);
    return run(fn, entry_pc);
}

::testing::AssertionResult Machine::returned() const {
    if (regs.pc != entry.pc)
        return ::testing::AssertionFailure()
               << name_ << ": pc is " << hex(regs.pc) << ", not its entry " << hex(entry.pc);
    // Exactly one long must have been popped. For a call without arguments on a new Machine, entry
    // A7 is 0x41EFFC and the expected value is 0x41F000.
    if (regs.a[7] != entry.a[7] + 4)
        return ::testing::AssertionFailure()
               << name_ << ": A7 is " << hex(regs.a[7]) << ", not entry A7 + 4 = " << hex(entry.a[7] + 4);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Machine::saved_below(std::initializer_list<int> regs_saved) const {
    // Starts at the lowest saved long and moves up, so the list must be in ascending register
    // order. For {D2, A2} and an entry A7 of 0x41EFFC, D2 is expected at 0x41EFF4 and A2 at
    // 0x41EFF8.
    uint32_t at = entry.a[7] - 4 * static_cast<uint32_t>(regs_saved.size());
    std::string bad;
    for (int n : regs_saved) {
        const uint32_t want = n < 8 ? entry.d[n] : entry.a[n - 8];
        const uint32_t got = peek32(at);
        if (got != want)
            bad += "\n  " + hex(at) + ": " + hex(got) + ", expected " + hex(want) + " (" + REG_NAMES[n] + ")";
        at += 4;
    }
    if (bad.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name_ << ": register saves below the entry A7 differ:" << bad;
}

::testing::AssertionResult Machine::cc(const char* want) const {
    static const char letters[] = "XNZVC";
    // Runs parallel to letters: each mask is the SR bit of the letter at the same index.
    static const uint16_t bits[] = {0x10, 0x08, 0x04, 0x02, 0x01};
    std::string bad;
    for (const char* p = want; *p; p++) {
        int i = 0;
        while (i < 5 && letters[i] != (*p & ~0x20)) i++;
        if (i == 5) return ::testing::AssertionFailure() << "cc(): '" << *p << "' is not one of XNZVC";
        // ASCII bit 0x20 tells lower case from upper. With "nZ" and SR 0x2004, 'n' wants bit 0x08
        // clear and 'Z' wants bit 0x04 set, so the check passes.
        const bool must_set = (*p & 0x20) == 0;
        const bool is_set = (regs.sr & bits[i]) != 0;
        if (must_set != is_set) bad += std::string(" ") + letters[i] + (is_set ? " set" : " clear");
    }
    if (bad.empty()) return ::testing::AssertionSuccess();
    char sr[8];
    std::snprintf(sr, sizeof sr, "%04X", regs.sr);
    return ::testing::AssertionFailure()
           << name_ << ": condition codes (SR " << sr << ") wanted " << want << ":" << bad;
}

::testing::AssertionResult Machine::reg(int n, uint32_t want) const {
    const uint32_t got = n < 8 ? regs.d[n] : regs.a[n - 8];
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << name_ << ": " << REG_NAMES[n] << " is " << hex(got) << ", expected " << hex(want);
}

namespace {
::testing::AssertionResult ram_is(const std::string& name, const char* size, uint32_t address, uint32_t got,
                                  uint32_t want) {
    if (got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << ": " << size << " at " << hex(address) << " is "
                                         << hex(got) << ", expected " << hex(want);
}
} // namespace

::testing::AssertionResult Machine::ram8_is(uint32_t address, uint32_t want) const {
    // Masking want lets a test pass a negative number: -1 compares as 0xFF here and as 0xFFFF in
    // ram16_is().
    return ram_is(name_, "byte", address, peek8(address), want & 0xFF);
}
::testing::AssertionResult Machine::ram16_is(uint32_t address, uint32_t want) const {
    return ram_is(name_, "word", address, peek16(address), want & 0xFFFF);
}
::testing::AssertionResult Machine::ram32_is(uint32_t address, uint32_t want) const {
    return ram_is(name_, "long", address, peek32(address), want);
}

int32_t Machine::run(native_routine_fn fn, uint32_t entry_pc) {
    char name[16];
    std::snprintf(name, sizeof name, "Zq 0x%06X", entry_pc);
    name_ = name;
    regs.pc = entry_pc;
    // Copied after pc is set, because returned() compares the final pc with entry.pc.
    entry = regs;
    // RAM and stack contents must be in place by now; whatever changes after this point counts as
    // the routine's doing in changed_only().
    before_ = snapshot();
    ports_.clear();
    // Takes the write hook back in case another Machine was built since.
    current_ = this;
    return fn(fm, &regs);
}

::testing::AssertionResult Machine::changed_only(std::initializer_list<ram_range_t> allowed) const {
    return changed_only(std::vector<ram_range_t>(allowed));
}

::testing::AssertionResult Machine::changed_only(const std::vector<ram_range_t>& allowed) const {
    const std::vector<uint8_t> after = snapshot();
    std::string bad;
    int shown = 0, count = 0;
    size_t at = 0;
    for (const area_t& a : AREAS) {
        for (uint32_t i = 0; i < a.size; i++, at++) {
            if (after[at] == before_[at]) continue;
            const uint32_t address = a.base + i;
            // The test below relies on unsigned wrap-around. For the range {0x400010, 4}, address
            // 0x400013 gives 3 and is allowed, while 0x40000F gives 0xFFFFFFFF and is not.
            bool ok = false;
            for (const ram_range_t& r : allowed)
                if (address - r.address < r.length) ok = true;
            if (ok) continue;
            count++;
            // Prints only the first 16 bytes to keep the message short; count still covers them
            // all.
            if (shown++ < 16) {
                char line[64];
                std::snprintf(line, sizeof line, "\n  %06X: %02X -> %02X", address, before_[at], after[at]);
                bad += line;
            }
        }
    }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << name_ << ": " << count << " RAM byte(s) changed outside the expected ranges:" << bad;
}

::testing::AssertionResult Machine::kept(std::initializer_list<int> regs_kept) const {
    const char* const* names = REG_NAMES;
    std::string bad;
    for (int n : regs_kept) {
        // Compares with the record taken after the pushes. A7 does not belong in the list, since a
        // normal return leaves it 4 higher.
        const uint32_t was = n < 8 ? entry.d[n] : entry.a[n - 8];
        const uint32_t now = n < 8 ? regs.d[n] : regs.a[n - 8];
        if (was != now) bad += std::string("\n  ") + names[n] + ": " + hex(was) + " -> " + hex(now);
    }
    if (bad.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name_ << ": registers not kept:" << bad;
}

} // namespace recfix
