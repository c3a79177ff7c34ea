// Native-code runtime: the instruction hook that runs recompiled routines in place of interpreted
// code, the byte bus of recompiled code with its RAM journal, roll-back, verify mode, routine
// filters, the profile reader and writer and the report.
#include "native/vexa_native.h"

#include "files/file_replace.h"
#include "files/kept_file.h"
#include "board/vexa.h"
#include "cpu/m68kcpu.h"
#include "native/kz_native_table.h"
#include "native/vexamem_shim.h"
#include "sound/korvu_oq.h"

#include <cassert>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace {

// The table of routines the hook runs, handed over by the program (or a test) that links one: the
// runtime links no table, since the routines themselves call its accessors.
const native_entry_t* table_rows = nullptr;
int table_count = 0;
// Set by the hand-over, even of an empty table (the ThreadSanitizer build's has no rows).
bool table_given = false;

// ---- State (one set per process)

// The machine of vexa_native_enable. (The board core's own `G` is the interpreter's machine; the
// two are the same board in every run, but the runtime keeps the one it was given.)
vexa_machine_t* nat_machine = nullptr;
int g_verify = 0;
native_mem_t* g_fm = nullptr;

constexpr uint32_t HOOK_WORDS = (NATIVE_PC_LIMIT + 1) >> 1;
constexpr uint32_t HOOK_BIT_BYTES = (NATIVE_PC_LIMIT + 1) >> 4;

uint8_t* hook_bits = nullptr; // bit (a >> 1) & 7 of byte a >> 4: address a has a row
uint16_t* hook_idx = nullptr; // entry a >> 1: row number + 1
native_entry_stats_t* est = nullptr;

// Totals, read by the main thread for its statistics line while the emulation thread writes them.
struct {
    std::atomic<uint32_t> hooks{0};
    std::atomic<uint64_t> calls{0}, bailouts{0}, mmio_bailouts{0}, verified{0}, mismatches{0},
        native_cycles{0}, runaways{0};
} gst;

// Only the emulation thread writes, so a plain load and store are enough; the store is atomic so
// that the reader never sees half a value.
inline void bump(std::atomic<uint64_t>& c, uint64_t by = 1) {
    c.store(c.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}

kz_native_realloc_fn g_realloc = nullptr;
void* grow(void* old, size_t bytes) {
    return g_realloc ? g_realloc(old, bytes) : std::realloc(old, bytes);
}

struct byte_write_t {
    uint32_t addr;
    uint8_t value;
};

// A flat growing array of byte writes that keeps its capacity.
struct write_log_t {
    byte_write_t* buf = nullptr;
    size_t n = 0;
    size_t cap = 0;
    bool lost = false; // an append found no memory
};

constexpr size_t JOURNAL_FIRST = 4096;
constexpr size_t LOG_FIRST = 256;

bool log_reserve(write_log_t* l, size_t first) {
    if (l->n < l->cap) return true;
    const size_t cap = l->cap ? l->cap * 2 : first;
    void* p = grow(l->buf, cap * sizeof(byte_write_t));
    if (!p) return false;
    l->buf = static_cast<byte_write_t*>(p);
    l->cap = cap;
    return true;
}

inline void log_push(write_log_t* l, size_t first, uint32_t a, uint8_t v) {
    if (l->n == l->cap && !log_reserve(l, first)) {
        l->lost = true;
        return;
    }
    l->buf[l->n++] = {a, v};
}

// The RAM journal: old bytes of every RAM write of the running native call.
write_log_t journal;
bool jactive = false;
uint32_t jmmio = 0;

// The call budget: accesses left to the running native call. Outside a call run by the hook it is
// out of reach, so that direct calls (the routine tests) run unbounded; the count always runs, as
// one decrement and a sign test per access.
constexpr int64_t BUDGET_OFF = INT64_MAX;
int64_t budget_left = BUDGET_OFF;
uint64_t call_budget = NATIVE_CALL_BUDGET;
size_t journal_limit = NATIVE_JOURNAL_LIMIT;

enum class stop_reason_t { budget, journal };

// Thrown from inside a native call that ran away and caught where the hook made the call. The
// routines hold no resources, so unwinding through them leaks nothing.
struct native_stop_t {
    stop_reason_t why;
};

[[noreturn, gnu::noinline, gnu::cold]] void stop_call(stop_reason_t why) {
    throw native_stop_t{why};
}

inline void spend() {
    if (--budget_left < 0) [[unlikely]]
        stop_call(stop_reason_t::budget);
}

// Port writes the native run of a verification wanted to make, and those of the interpreter while
// the verification is pending.
write_log_t nmmio;
write_log_t imm;
bool suppress_mmio = false;

// ---- Verification images: the eight RAM areas back to back in bus order

struct ram_area_t {
    const char* name;
    size_t offset; // in vexa_machine_t
    size_t size;
    uint32_t bus;
};

const ram_area_t RAM_AREAS[] = {
    {"wram", offsetof(vexa_machine_t, wram), VEXA_WRAM_SIZE, VEXA_WRAM_BASE},
    {"pal", offsetof(vexa_machine_t, pal), VEXA_PAL_SIZE, VEXA_PAL_BASE},
    {"spr", offsetof(vexa_machine_t, spr), VEXA_SPR_SIZE, VEXA_SPR_BASE},
    {"pf", offsetof(vexa_machine_t, pf), VEXA_PF_SIZE, VEXA_PF_BASE},
    {"text", offsetof(vexa_machine_t, text), VEXA_TEXT_SIZE, VEXA_TEXT_BASE},
    {"chr", offsetof(vexa_machine_t, chr), VEXA_CHR_SIZE, VEXA_CHR_BASE},
    {"line", offsetof(vexa_machine_t, line), VEXA_LINE_SIZE, VEXA_LINE_BASE},
    {"pivot", offsetof(vexa_machine_t, pivot), VEXA_PIVOT_SIZE, VEXA_PIVOT_BASE},
};
constexpr size_t RAM_IMAGE_SIZE = VEXA_WRAM_SIZE + VEXA_PAL_SIZE + VEXA_SPR_SIZE + VEXA_PF_SIZE +
                                  VEXA_TEXT_SIZE + VEXA_CHR_SIZE + VEXA_LINE_SIZE + VEXA_PIVOT_SIZE;
static_assert(RAM_IMAGE_SIZE == 0x68000);

inline uint8_t* area_ptr(const ram_area_t& a) {
    return reinterpret_cast<uint8_t*>(nat_machine) + a.offset;
}

void ram_pack(uint8_t* image) {
    for (const ram_area_t& a : RAM_AREAS) {
        std::memcpy(image, area_ptr(a), a.size);
        image += a.size;
    }
}

void ram_unpack(const uint8_t* image) {
    for (const ram_area_t& a : RAM_AREAS) {
        std::memcpy(area_ptr(a), image, a.size);
        image += a.size;
    }
}

// Zeroed memory from the runtime's allocator.
void* zeroed(size_t bytes) {
    void* p = grow(nullptr, bytes);
    if (p) std::memset(p, 0, bytes);
    return p;
}

uint8_t* image_alloc() {
    return static_cast<uint8_t*>(grow(nullptr, RAM_IMAGE_SIZE));
}

uint8_t* pre_ram = nullptr;

// The one pending verification.
struct verify_state_t {
    bool active;
    const native_entry_t* entry;
    int row;
    uint32_t entry_a7;
    uint32_t return_pc;
    native_regs_t regs; // as the native run left them
    int64_t start_cycles;
    uint64_t steps;
    uint8_t* native_ram;
};
verify_state_t V{};

// ---- Filters

uint32_t* only_list = nullptr;
int n_only = 0;
uint32_t* skip_list = nullptr;
int n_skip = 0;

bool in_list(const uint32_t* list, int n, uint32_t a) {
    for (int i = 0; i < n; i++)
        if (list[i] == a) return true;
    return false;
}

void keep_list(uint32_t*& list, int& n, const uint32_t* from, int count) {
    std::free(list);
    list = nullptr;
    n = 0;
    if (count <= 0 || !from) return;
    list = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * size_t(count)));
    if (!list) return;
    std::memcpy(list, from, sizeof(uint32_t) * size_t(count));
    n = count;
}

// ---- Registers between the interpreter and a native call

void read_regs(native_regs_t* r) {
    for (int n = 0; n < 8; n++) {
        r->d[n] = m68k_get_reg(nullptr, M68K_REG_D0 + n);
        r->a[n] = m68k_get_reg(nullptr, M68K_REG_A0 + n);
    }
    r->pc = m68k_get_reg(nullptr, M68K_REG_PC);
    r->sr = static_cast<uint16_t>(m68k_get_reg(nullptr, M68K_REG_SR));
}

// Condition codes X N Z V C: the interpreter keeps its own across a native call.
constexpr uint32_t SR_CCR_BITS = 0x001F;

void write_regs(const native_regs_t* r, uint32_t resume) {
    for (int n = 0; n < 8; n++) {
        m68k_set_reg(M68K_REG_D0 + n, r->d[n]);
        m68k_set_reg(M68K_REG_A0 + n, r->a[n]);
    }
    const uint32_t sr = m68k_get_reg(nullptr, M68K_REG_SR);
    m68k_set_reg(M68K_REG_SR, (r->sr & ~SR_CCR_BITS & 0xFFFF) | (sr & SR_CCR_BITS));
    m68k_set_reg(M68K_REG_PC, resume);
}

uint32_t bus_long(uint32_t a) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; i++) v = v << 8 | vexa_bus_rd8(nat_machine, a + i);
    return v;
}

// A journal that cannot grow would leave a bail that cannot be undone: the game's RAM would be
// half native and half interpreted, so the run stops here instead.
[[noreturn]] void journal_exhausted() {
    std::fprintf(stderr, "native: out of memory for the RAM journal (%zu entries); stopping\n",
                 journal.cap * 2);
    std::fflush(stderr);
    std::exit(1);
}

void roll_back() {
    for (size_t i = journal.n; i-- > 0;) {
        const byte_write_t& w = journal.buf[i];
        if (uint8_t* p = vexa_ram_ptr(nat_machine, w.addr)) *p = w.value;
    }
    journal.n = 0;
}

// Runs a row's routine under the call budget. A call that runs away ends as a bail-out, counted as
// such and as a runaway; the first of each row says so once on standard error.
int32_t run_budgeted(const native_entry_t* e, native_entry_stats_t* s, native_regs_t* r) {
    budget_left = int64_t(call_budget);
    int32_t rc;
    try {
        rc = e->fn(g_fm, r);
    } catch (const native_stop_t& stop) {
        rc = -1;
        s->runaways++;
        bump(gst.runaways);
        if (s->runaways == 1) {
            if (stop.why == stop_reason_t::budget)
                std::fprintf(stderr,
                             "native: %s ran away (over %llu memory accesses in one call); rolled back, "
                             "left to the interpreter\n",
                             e->name, (unsigned long long)call_budget);
            else
                std::fprintf(stderr,
                             "native: %s ran away (over %zu bytes written in one call); rolled back, left "
                             "to the interpreter\n",
                             e->name, journal_limit);
        }
    }
    budget_left = BUDGET_OFF;
    return rc;
}

// ---- Verify mode

void verify_end() {
    nat_machine->write_hook = nullptr;
    V.active = false;
    m68k_set_instr_hook_callback(kz_hook);
}

// While a verification is pending the interpreter calls this in place of kz_hook, so that the
// path of kz_hook for an address without a row stays three tests.
void kz_verify_hook(unsigned int pc);

struct message_t {
    char text[2048];
    size_t len = 0;
};
constexpr size_t MESSAGE_ROOM = 1847;

void say(message_t* m, const char* fmt, ...) {
    if (m->len > MESSAGE_ROOM) return;
    va_list ap;
    va_start(ap, fmt);
    int k = std::vsnprintf(m->text + m->len, sizeof m->text - m->len, fmt, ap);
    va_end(ap);
    if (k > 0) m->len = std::min(m->len + size_t(k), sizeof m->text - 1);
}

void verify_finish() {
    message_t msg;
    msg.text[0] = 0;
    bool mismatch = false;
    const native_entry_t* e = V.entry;
    native_entry_stats_t* s = &est[V.row];

    for (int n = 0; n < NATIVE_MASK_REGS; n++) {
        const uint32_t mask = e->mask[n];
        if (!mask) continue;
        uint32_t interp = m68k_get_reg(nullptr, n);
        uint32_t native = n < 8 ? V.regs.d[n] : n < 16 ? V.regs.a[n - 8] : n == 16 ? V.regs.pc : V.regs.sr;
        if (n == M68K_REG_SR) interp &= 0xFFFF;
        if (((interp ^ native) & mask) == 0) continue;
        mismatch = true;
        const char* name = n < 8 ? "D" : n < 15 ? "A" : "R";
        const int num = n < 8 ? n : n < 15 ? n - 8 : n;
        say(&msg, " %s%d interp=%08x native=%08x;", name, num, interp, native);
    }

    // The routine's own frame below the entry stack pointer, its return address and the long above
    // it are left out: the two runs leave different leftovers there.
    const uint32_t window = V.entry_a7 - 256;
    unsigned differing = 0;
    const uint8_t* img = V.native_ram;
    for (const ram_area_t& a : RAM_AREAS) {
        const uint8_t* cur = area_ptr(a);
        for (size_t o = 0; o < a.size; o++) {
            if (cur[o] == img[o]) continue;
            const uint32_t bus = a.bus + uint32_t(o);
            if (bus - window < 264) continue;
            mismatch = true;
            if (differing < 6) say(&msg, " %s[%06x] interp=%02x native=%02x;", a.name, bus, cur[o], img[o]);
            differing++;
        }
        img += a.size;
    }
    if (differing > 6) say(&msg, " (+%u more bytes)", differing - 6);

    if (imm.n != nmmio.n) {
        mismatch = true;
        say(&msg, " mmio writes interp=%zu native=%zu;", imm.n, nmmio.n);
        for (size_t i = 0; i < imm.n && i < 6; i++)
            say(&msg, " i%06x:%02x", imm.buf[i].addr, imm.buf[i].value);
        say(&msg, ";");
    } else {
        for (size_t i = 0; i < imm.n; i++) {
            const byte_write_t& x = imm.buf[i];
            const byte_write_t& y = nmmio.buf[i];
            if (x.addr == y.addr && x.value == y.value) continue;
            mismatch = true;
            say(&msg, " mmio[%zu] interp=%06x:%02x native=%06x:%02x;", i, x.addr, x.value, y.addr, y.value);
            break;
        }
    }

    s->verified++;
    bump(gst.verified);
    s->interp_cycles += uint64_t(vexa_cycles_now() - V.start_cycles);
    if (mismatch) {
        bump(gst.mismatches);
        s->mismatches++;
        if (s->mismatches <= NATIVE_VERIFY_PRINTED)
            std::fprintf(stderr, "VERIFY MISMATCH %06X %s (call %llu, frame %llu):%s\n", e->addr, e->name,
                         (unsigned long long)s->calls, (unsigned long long)nat_machine->frame, msg.text);
    }
    verify_end();
}

void kz_verify_hook(unsigned int pc) {
    if (oq_kelvara_active()) return;
    if (!V.active) {
        kz_hook(pc);
        return;
    }
    if (++V.steps > NATIVE_VERIFY_TIMEOUT) {
        std::fprintf(stderr, "VERIFY TIMEOUT %06X\n", V.entry->addr);
        verify_end();
        return;
    }
    if (pc != V.return_pc) return;
    if (!V.entry->pc_only && m68k_get_reg(nullptr, M68K_REG_A7) != V.regs.a[7]) return;
    // A log that ran out of memory cannot be compared: the verification is given up.
    if (imm.lost || nmmio.lost) {
        std::fprintf(stderr, "native: out of memory for the port-write logs; %06X not verified\n",
                     V.entry->addr);
        verify_end();
        return;
    }
    verify_finish();
}

// A sampled visit in verify mode: the native run on the current state with port writes logged,
// RAM put back, and the interpreter left to run the routine for real.
void sampled_run(const native_entry_t* e, int row, native_regs_t* r, uint32_t entry_a7) {
    native_entry_stats_t* s = &est[row];
    const uint64_t seen = s->verify_seen++;
    if (!(seen < NATIVE_VERIFY_FIRST || (seen + 1) % NATIVE_VERIFY_EVERY == 0)) return;

    // Without its images a sample cannot be taken back or compared: it runs interpreted.
    if (!pre_ram) pre_ram = image_alloc();
    if (!V.native_ram) V.native_ram = image_alloc();
    if (!pre_ram || !V.native_ram) return;

    ram_pack(pre_ram);
    journal.n = 0;
    jactive = true;
    jmmio = 0;
    nmmio.n = 0;
    nmmio.lost = false;
    suppress_mmio = true;
    const int32_t rc = run_budgeted(e, s, r);
    s->calls++;
    bump(gst.calls);
    suppress_mmio = false;
    jactive = false;
    journal.n = 0;

    if (rc != 0) {
        ram_unpack(pre_ram);
        s->bailouts++;
        bump(gst.bailouts);
        return;
    }
    ram_pack(V.native_ram);
    ram_unpack(pre_ram);
    V.entry = e;
    V.row = row;
    V.regs = *r;
    V.entry_a7 = entry_a7;
    V.steps = 0;
    V.return_pc = r->pc != e->addr ? r->pc : bus_long(entry_a7);
    V.start_cycles = vexa_cycles_now();
    V.active = true;
    imm.n = 0;
    imm.lost = false;
    nat_machine->write_hook = imm_hook;
    m68k_set_instr_hook_callback(kz_verify_hook);
}

// ---- Profile reading

// Hexadecimal address, one tab, a status word of at most 15 characters, one tab, decimal digits
// below the cost cap. Anything after the digits is ignored. False for any other line.
bool parse_profile_line(const char* s, uint32_t* addr, bool* dirty, uint32_t* count) {
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
    uint64_t a = 0;
    int digits = 0;
    for (;; s++, digits++) {
        int v;
        if (*s >= '0' && *s <= '9')
            v = *s - '0';
        else if (*s >= 'a' && *s <= 'f')
            v = *s - 'a' + 10;
        else if (*s >= 'A' && *s <= 'F')
            v = *s - 'A' + 10;
        else
            break;
        a = a << 4 | uint64_t(v);
        if (a > 0xFFFFFFFFu) return false;
    }
    if (digits == 0 || *s != '\t') return false;
    s++;
    const char* status = s;
    while (*s && *s != '\t' && *s != ' ' && *s != '\n' && *s != '\r' && *s != '\v' && *s != '\f') s++;
    const size_t status_len = size_t(s - status);
    if (status_len == 0 || status_len > 15 || *s != '\t') return false;
    s++;
    uint64_t c = 0;
    digits = 0;
    for (; *s >= '0' && *s <= '9'; s++, digits++) {
        c = c * 10 + uint64_t(*s - '0');
        if (c >= NATIVE_COST_CAP) return false;
    }
    if (digits == 0) return false;
    *addr = uint32_t(a);
    *dirty = status_len == 5 && std::memcmp(status, "dirty", 5) == 0;
    *count = uint32_t(c);
    return true;
}

int find_row(uint32_t addr) {
    int lo = 0, hi = table_count - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const uint32_t a = table_rows[mid].addr;
        if (a == addr) return mid;
        if (a < addr)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// What a profile's lines do to one row, gathered first and applied at the end, so that a file that
// fails to be read partway changes nothing.
struct profile_row_t {
    bool listed;
    bool dirty;
    bool has_cost;
    int32_t cost;
};

struct profile_reader_t {
    profile_row_t* rows = nullptr;
    int matched = 0;
};

void profile_line(profile_reader_t* p, const char* line) {
    if (!p->rows || line[0] == '#') return;
    uint32_t addr, count;
    bool dirty;
    if (!parse_profile_line(line, &addr, &dirty, &count)) return;
    const int row = find_row(addr);
    if (row < 0) return;
    profile_row_t& r = p->rows[row];
    r.listed = true;
    p->matched++;
    // A dirty line keeps the cost a clean line gave, and a clean line does not unblock.
    if (dirty) {
        r.dirty = true;
    } else {
        r.has_cost = true;
        r.cost = int32_t(count);
    }
}

// Applies the lines read when `apply`; frees the reader either way.
void profile_finish(profile_reader_t* p, bool apply) {
    if (apply && p->rows)
        for (int i = 0; i < table_count; i++) {
            const profile_row_t& r = p->rows[i];
            if (r.dirty || (p->matched > 0 && !r.listed)) est[i].blocked = 1;
            if (r.has_cost) est[i].cost = r.cost;
        }
    std::free(p->rows);
    p->rows = nullptr;
}

bool profile_begin(profile_reader_t* p) {
    if (!est) return false;
    p->rows = static_cast<profile_row_t*>(std::calloc(size_t(table_count), sizeof(profile_row_t)));
    return p->rows != nullptr;
}

constexpr size_t PROFILE_LINE = 512;

} // namespace

// ---- Byte bus of recompiled code

uint32_t kz_nb_rd8(uint32_t address) {
    spend();
    return vexa_bus_rd8(nat_machine, address);
}

uint32_t kz_nb_rd16(uint32_t address) {
    spend();
    const uint32_t hi = vexa_bus_rd8(nat_machine, address);
    return hi << 8 | vexa_bus_rd8(nat_machine, address + 1);
}

uint32_t kz_nb_rd32(uint32_t address) {
    spend();
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; i++) v = v << 8 | vexa_bus_rd8(nat_machine, address + i);
    return v;
}

namespace {

// Inlined into the write accessors: every store of a routine goes through here.
[[gnu::always_inline]] inline void nb_write(uint32_t address, uint32_t value) {
    if ((address & 0xE00000) == 0) return; // program ROM
    const uint32_t a = address & VEXA_ADDR_MASK;
    const uint8_t v = static_cast<uint8_t>(value);
    if (uint8_t* p = vexa_ram_ptr(nat_machine, a)) {
        if (jactive) {
            if (journal.n == journal.cap) {
                // The journal is active only inside a budgeted call. Its capacity doubles from its
                // first size onto the limit exactly, so a journal stopped here has never been
                // allocated past it.
                if (journal.n >= journal_limit) stop_call(stop_reason_t::journal);
                if (!log_reserve(&journal, JOURNAL_FIRST)) journal_exhausted();
            }
            journal.buf[journal.n++] = {a, *p};
        }
        *p = v;
        return;
    }
    // A port: performed at once and never undone (after a bail the interpreter does it again),
    // or only logged during the native run of a verification.
    if (jactive) jmmio++;
    if (suppress_mmio) {
        // Port writes are only logged inside a budgeted verification run.
        if (nmmio.n >= journal_limit) stop_call(stop_reason_t::journal);
        log_push(&nmmio, LOG_FIRST, a, v);
    } else {
        vexa_bus_wr8(nat_machine, a, v);
    }
}

} // namespace

void kz_nb_wr8(uint32_t address, uint32_t value) {
    spend();
    nb_write(address, value);
}

void kz_nb_wr16(uint32_t address, uint32_t value) {
    spend();
    nb_write(address, value >> 8);
    nb_write(address + 1, value);
}

void kz_nb_wr32(uint32_t address, uint32_t value) {
    spend();
    for (uint32_t i = 0; i < 4; i++) nb_write(address + i, value >> (24 - 8 * i));
}

uint8_t* kz_nb_ptr(uint32_t address) {
    const uint32_t a = address & VEXA_ADDR_MASK;
    if (a < VEXA_ROM_END || !nat_machine) return nullptr;
    return vexa_ram_ptr(nat_machine, a);
}

uint32_t kz_nb_eeprom_advance(uint64_t ns) {
    if (suppress_mmio) return 1;
    return kz_eeprom_advance(&nat_machine->eeprom, ns);
}

void kz_native_set_limits(uint64_t budget, size_t journal_entries) {
    call_budget = budget ? budget : NATIVE_CALL_BUDGET;
    journal_limit = journal_entries ? journal_entries : NATIVE_JOURNAL_LIMIT;
}

void kz_native_set_allocator(kz_native_realloc_fn fn) {
    g_realloc = fn;
}

// ---- Set-up and the hook

void vexa_native_set_filter(const uint32_t* only, int only_count, const uint32_t* skip, int skip_count) {
    keep_list(only_list, n_only, only, only_count);
    keep_list(skip_list, n_skip, skip, skip_count);
}

void vexa_native_set_table(const native_entry_t* rows, int count) {
    assert(count >= 0 && (rows || count == 0));
    table_rows = rows;
    table_count = count;
    table_given = true;
}

void vexa_native_enable(vexa_machine_t* m, int verify) {
    // Without a table the hook has nothing to run and no row has a record, which a caller finds
    // only when it reads one: a program that left out the hand-over stops here, in every build,
    // naming the step it missed.
    if (!table_given) {
        std::fputs("native runtime: no routine table was handed over (vexa_native_set_table)\n", stderr);
        std::abort();
    }
    // A verification still pending belongs to the machine of the last set-up: its write hook is
    // cleared there before the runtime moves to the new one.
    if (V.active) verify_end();
    nat_machine = m;
    vexa_set_verify_query(vexa_native_verify_pending);
    g_verify = verify ? 1 : 0;
    g_fm = kz_native_fm();
    // A second set-up (the tests make one per board) starts every count afresh.
    for (std::atomic<uint64_t>* c : {&gst.calls, &gst.bailouts, &gst.mmio_bailouts, &gst.verified,
                                     &gst.mismatches, &gst.native_cycles, &gst.runaways})
        c->store(0, std::memory_order_relaxed);
    // The tables live to the end of the process; a second call starts them afresh.
    std::free(hook_idx);
    std::free(hook_bits);
    std::free(est);
    hook_idx = static_cast<uint16_t*>(zeroed(HOOK_WORDS * sizeof(uint16_t)));
    hook_bits = static_cast<uint8_t*>(zeroed(HOOK_BIT_BYTES));
    est = static_cast<native_entry_stats_t*>(zeroed(size_t(table_count) * sizeof(native_entry_stats_t)));
    if (!hook_idx || !hook_bits || !est) {
        std::fprintf(stderr, "native: out of memory for the hook tables; recompiled code stays off\n");
        std::free(hook_idx);
        std::free(hook_bits);
        std::free(est);
        hook_idx = nullptr;
        hook_bits = nullptr;
        est = nullptr;
        gst.hooks.store(0, std::memory_order_relaxed);
        // The hook of an earlier set-up would read the tables just freed.
        m68k_set_instr_hook_callback(nullptr);
        return;
    }
    std::free(pre_ram);
    std::free(V.native_ram);
    pre_ram = nullptr;
    V.native_ram = nullptr;
    if (g_verify) pre_ram = image_alloc();

    uint32_t hooks = 0;
    for (int i = 0; i < table_count; i++) {
        const uint32_t a = table_rows[i].addr;
        if (a > NATIVE_PC_LIMIT || (a & 1)) continue;
        if (n_skip && in_list(skip_list, n_skip, a)) continue;
        if (n_only && !in_list(only_list, n_only, a)) continue;
        hook_idx[a >> 1] = static_cast<uint16_t>(i + 1);
        hook_bits[a >> 4] |= static_cast<uint8_t>(1u << ((a >> 1) & 7));
        hooks++;
    }
    gst.hooks.store(hooks, std::memory_order_relaxed);
    m68k_set_instr_hook_callback(kz_hook);
}

void kz_hook(unsigned int pc) {
    // The path for an address without a row: three tests and nothing else.
    if (pc > NATIVE_PC_LIMIT) return;
    if (!(hook_bits[pc >> 4] & (1u << ((pc >> 1) & 7)))) return;
    const uint32_t idx = hook_idx[pc >> 1];
    if (!idx) return;
    // The interpreter is running the sound CPU: its addresses are not the game's.
    if (oq_kelvara_active()) return;
    if (V.active) {
        kz_verify_hook(pc);
        return;
    }
    const int row = int(idx) - 1;
    const native_entry_t* e = &table_rows[row];
    // An odd program counter shares the index entry of the word below it; only the row's own
    // address runs the routine.
    if (pc != e->addr) return;
    native_entry_stats_t* s = &est[row];
    if (s->blocked) return;

    native_regs_t r;
    read_regs(&r);
    const uint32_t entry_a7 = r.a[7];
    if (g_verify) {
        sampled_run(e, row, &r, entry_a7);
        return;
    }
    const int32_t cost = s->cost;
    if (cost == 0) return;

    journal.n = 0;
    jactive = true;
    jmmio = 0;
    const int32_t rc = run_budgeted(e, s, &r);
    s->calls++;
    bump(gst.calls);
    jactive = false;

    if (rc != 0) {
        roll_back();
        s->bailouts++;
        bump(gst.bailouts);
        if (jmmio) {
            s->mmio_bailouts++;
            bump(gst.mmio_bailouts);
        }
        return;
    }
    journal.n = 0;
    const uint32_t resume = r.pc != e->addr ? r.pc : bus_long(entry_a7);
    write_regs(&r, resume);

    m68k_modify_timeslice(-cost);
    bump(gst.native_cycles, uint64_t(int64_t(cost)));
    s->native_cycles += uint64_t(int64_t(cost));
    nat_machine->native_cycles_pending += cost;
}

void vexa_native_stats(native_stats_t* out) {
    if (!out) return;
    out->hooks = gst.hooks.load(std::memory_order_relaxed);
    out->calls = gst.calls.load(std::memory_order_relaxed);
    out->bailouts = gst.bailouts.load(std::memory_order_relaxed);
    out->mmio_bailouts = gst.mmio_bailouts.load(std::memory_order_relaxed);
    out->verified = gst.verified.load(std::memory_order_relaxed);
    out->mismatches = gst.mismatches.load(std::memory_order_relaxed);
    out->native_cycles = gst.native_cycles.load(std::memory_order_relaxed);
    out->runaways = gst.runaways.load(std::memory_order_relaxed);
}

const native_entry_stats_t* kz_native_entry_stats(int row) {
    if (!est || row < 0 || row >= table_count) return nullptr;
    return &est[row];
}

int vexa_native_verify_pending(void) {
    return V.active ? 1 : 0;
}

void imm_hook(uint32_t address, uint8_t value) {
    log_push(&imm, LOG_FIRST, address, value);
}

// ---- Profile, report

int vexa_native_profile_load(const char* path, int* matched, profile_file_info_t* info) {
    if (matched) *matched = 0;
    profile_file_info_t found;
    int error = 0;
    FILE* f = qv_open_kept_file(path, &found.kind, &error);
    if (!f) {
        if (info) *info = found;
        errno = error;
        return -1;
    }
    struct stat st;
    if (fstat(fileno(f), &st) == 0) found.bytes = st.st_size;
    const int rc = vexa_native_profile_load_stream(f, matched, KZ_PROFILE_MAX_BYTES, &found.cut);
    const int why = errno;
    std::fclose(f);
    if (info) *info = found;
    errno = why;
    return rc;
}

int vexa_native_profile_load_stream(FILE* f, int* matched, size_t limit, bool* cut) {
    if (matched) *matched = 0;
    if (cut) *cut = false;
    profile_reader_t p;
    profile_begin(&p); // without the rows' records the file is still read, for its errors
    // Only the start of an overlong line is kept, as from a text in memory: a tail read as a line
    // of its own could turn the end of a comment into a record.
    char line[PROFILE_LINE];
    size_t len = 0;
    size_t taken = 0;
    bool stopped = false;
    for (int c; (c = std::getc(f)) != EOF;) {
        if (taken == limit) {
            // More follows the limit: the line it cut is left out, as a count cut short would
            // give the routine another cost.
            stopped = true;
            len = 0;
            break;
        }
        taken++;
        if (c == '\n') {
            line[len] = 0;
            profile_line(&p, line);
            len = 0;
            continue;
        }
        if (len < PROFILE_LINE - 1) line[len++] = char(c);
    }
    // A folder opens as a file but its first read fails; a read can fail midway too.
    if (std::ferror(f)) {
        const int why = errno;
        profile_finish(&p, false);
        errno = why;
        return -1;
    }
    if (len > 0) { // a last line without its line feed
        line[len] = 0;
        profile_line(&p, line);
    }
    if (matched) *matched = p.matched;
    if (cut) *cut = stopped;
    profile_finish(&p, true);
    return 0;
}

int vexa_native_profile_load_string(const char* text) {
    profile_reader_t p;
    if (!text || !profile_begin(&p)) return 0;
    char line[PROFILE_LINE];
    for (const char* s = text; *s;) {
        const char* end = std::strchr(s, '\n');
        const size_t len = end ? size_t(end - s) : std::strlen(s);
        const size_t take = std::min(len, PROFILE_LINE - 1);
        std::memcpy(line, s, take);
        line[take] = 0;
        profile_line(&p, line);
        s += len + (end ? 1 : 0);
    }
    const int matched = p.matched;
    profile_finish(&p, true);
    return matched;
}

void kz_native_allow_unprofiled(void) {
    if (!est) return;
    for (int i = 0; i < table_count; i++) est[i].blocked = 0;
}

// The profile of a long verify run is written whole or not at all: through a temporary file put
// in place when complete, so that a full disk keeps the older profile. On failure errno says why.
int vexa_native_profile_save(const char* path) {
    qv_replacing_file_t out;
    int error = 0;
    if (qv_replace_open(&out, path, &error) != 0) {
        errno = error;
        return -1;
    }
    FILE* f = out.f;
    errno = 0;
    bool ok = std::fputs("# addr\tstatus\tavg_cycles\tverified\tmismatches\tname\n", f) >= 0;
    for (int i = 0; est && ok && i < table_count; i++) {
        const native_entry_stats_t& s = est[i];
        if (!s.verified) continue;
        const native_entry_t& e = table_rows[i];
        ok = std::fprintf(f, "%06X\t%s\t%llu\t%llu\t%llu\t%s\n", e.addr, s.mismatches ? "dirty" : "clean",
                          (unsigned long long)(s.interp_cycles / s.verified), (unsigned long long)s.verified,
                          (unsigned long long)s.mismatches, e.name) >= 0;
    }
    if (!ok) {
        error = errno;
        qv_replace_abandon(&out);
    } else if (qv_replace_commit(&out, &error) == 0) {
        return 0;
    }
    errno = error ? error : EIO;
    return -1;
}

void vexa_native_report(FILE* out) {
    native_stats_t t;
    vexa_native_stats(&t);
    std::fprintf(out, "native: %u hooks, %llu calls, %llu bailouts (%llu after MMIO writes)", t.hooks,
                 (unsigned long long)t.calls, (unsigned long long)t.bailouts,
                 (unsigned long long)t.mmio_bailouts);
    if (t.runaways) std::fprintf(out, ", %llu runaway", (unsigned long long)t.runaways);
    if (g_verify)
        std::fprintf(out, ", %llu verified, %llu mismatches", (unsigned long long)t.verified,
                     (unsigned long long)t.mismatches);
    if (nat_machine && nat_machine->total_cycles != 0) {
        const double pct = 100.0 * double(t.native_cycles) / double(nat_machine->total_cycles);
        std::fprintf(out, ", native %.1f%% of all cycles, %.1f%% of non-idle cycles", pct, pct);
    }
    std::fputc('\n', out);
    for (int i = 0; est && i < table_count; i++) {
        const native_entry_stats_t& s = est[i];
        if (!s.calls) continue;
        const native_entry_t& e = table_rows[i];
        std::fprintf(out, "  %06X %-40s calls=%llu bail=%llu", e.addr, e.name, (unsigned long long)s.calls,
                     (unsigned long long)s.bailouts);
        if (g_verify)
            std::fprintf(out, " verified=%llu mism=%llu avg_cycles=%llu", (unsigned long long)s.verified,
                         (unsigned long long)s.mismatches,
                         (unsigned long long)(s.verified ? s.interp_cycles / s.verified : 0));
        if (s.runaways) std::fprintf(out, " runaway=%llu", (unsigned long long)s.runaways);
        std::fputc('\n', out);
    }
}
