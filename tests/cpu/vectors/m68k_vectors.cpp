// Conformance runner: runs the single-instruction 68000 test files of a folder on CPU type 1 and
// compares registers, memory and cycles with the recorded results.
//
//   m68k_vectors [-v] [folder]
//
// One line per instruction group, then "N passed, M failed" (skipped cases counted apart). Every
// group must reach table rows with all its opcode words and pass. A case in a deviation class is
// compared with the bits its class names left out; a cycle difference must be one that a cycle
// rule explains. The first failures of each group are printed (all of them with -v).
// The build unpacks the vectors that come with the sources and names their folder as the default.
// Exit status: 0 everything passes, 1 a failure (a missing folder, or one without test files, too).
#include "cpu/m68kcpu.h"
#include "cpu/m68kops.h"
#include "support/flatbus/flatbus.h"
#include "vector_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Register arrays use one order throughout: 0-7 are D0-D7, 8-14 A0-A6, 15 USP, 16 SSP, 17 SR and
// 18 PC. The names below, set_state and get_state depend on it.
constexpr int k_regs = k_vector_regs;
const char* const k_reg_names[k_regs] = {"D0", "D1", "D2", "D3", "D4", "D5",  "D6",  "D7", "A0", "A1",
                                         "A2", "A3", "A4", "A5", "A6", "USP", "SSP", "SR", "PC"};

using mem_byte_t = vector_mem_byte_t;

// Finds the first rule whose space-separated list holds the handler, or null. Spaces around both
// strings force whole-name matches, so m68k_op_move_8_pd7_pd is not found inside
// m68k_op_move_8_pd7_pd7.
const char* cycle_rule_for(const std::string& handler) {
    for (auto& r : vector_cycle_rules()) {
        std::string list = std::string(" ") + r.handlers + " ";
        if (list.find(" " + handler + " ") != std::string::npos) return r.rule;
    }
    return nullptr;
}

// Reads the hex registers in array order. It returns false at the first missing number, with the
// earlier entries already written.
bool parse_longs(const char* p, uint32_t* out) {
    for (int i = 0; i < k_regs; i++) {
        char* end;
        out[i] = (uint32_t)std::strtoul(p, &end, 16);
        // strtoul leaves end at the start when it finds no digits.
        if (end == p) return false;
        p = end;
    }
    return true;
}

// Reads hex address:value pairs separated by spaces and appends them, so "1000:4E 1001:71" adds
// two bytes. It stops quietly at the first item without a colon and keeps the pairs before it.
void parse_mem(const char* p, std::vector<mem_byte_t>& out) {
    while (*p) {
        while (*p == ' ') p++;
        if (!*p || *p == '\n') break;
        char* end;
        uint32_t a = (uint32_t)std::strtoul(p, &end, 16);
        if (*end != ':') break;
        uint32_t v = (uint32_t)std::strtoul(end + 1, &end, 16);
        out.push_back({a, (uint8_t)v});
        p = end;
    }
}

// The first letter of a line gives its kind and the data starts at the third character. A T line
// opens a case and the lines after it fill that case; those before the first T are ignored.
// Returns false only if the file cannot be opened, so a file without cases gives true and an empty
// list.
bool load_file(const std::string& path, std::vector<vector_case_t>& cases) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    static char line[1 << 16];
    // Points into the vector, which may move its elements when it grows, so it is taken anew after
    // each emplace_back.
    vector_case_t* c = nullptr;
    while (std::fgets(line, sizeof(line), f)) {
        line[std::strcspn(line, "\r\n")] = 0;
        // Requiring two characters keeps line + 2 inside the string, at worst on its terminating
        // NUL.
        if (!line[0] || !line[1]) continue;
        const char* rest = line + 2;
        switch (line[0]) {
            case 'T': {
                cases.emplace_back();
                c = &cases.back();
                c->title = rest;
                // The opcode is the last word of the title, in hex; a title without a space is
                // parsed whole.
                const char* sp = std::strrchr(rest, ' ');
                c->opcode = (uint16_t)std::strtoul(sp ? sp + 1 : rest, nullptr, 16);
                break;
            }
            case 'I':
                if (c) parse_longs(rest, c->init);
                break;
            case 'F':
                if (c) parse_longs(rest, c->fin);
                break;
            case 'i':
                if (c) parse_mem(rest, c->init_mem);
                break;
            case 'f':
                if (c) parse_mem(rest, c->fin_mem);
                break;
            case 'C':
                if (c) {
                    c->cycles = std::atoi(rest);
                    c->address_error = std::strstr(rest, "AE") != nullptr;
                }
                break;
            default: break;
        }
    }
    std::fclose(f);
    return true;
}

// Loads a recorded state and clears the stop and interrupt state, so that a case cannot inherit it
// from the one before.
void set_state(const uint32_t* r) {
    for (int i = 0; i < 15; i++) m68k_set_reg(M68K_REG_D0 + i, r[i]);
    // SR goes in before the stack pointers because its supervisor bit, 0x2000, decides which of
    // them M68K_REG_SP stands for. With 0x2700 that is the SSP, and the USP is set by its own
    // name; with 0x0700 it is the reverse.
    m68k_set_reg(M68K_REG_SR, r[17]);
    if (r[17] & 0x2000) {
        m68k_set_reg(M68K_REG_SP, r[16]);
        m68k_set_reg(M68K_REG_USP, r[15]);
    } else {
        m68k_set_reg(M68K_REG_SP, r[15]);
        m68k_set_reg(M68K_REG_ISP, r[16]);
    }
    m68k_set_reg(M68K_REG_PC, r[18]);
    m68ki_cpu.stop_state = 0;
    m68ki_cpu.irq_level = 0;
    m68ki_cpu.nmi_pending = 0;
}

// Reads back in the order set_state takes. USP and ISP are asked for by name, so the result does
// not depend on the mode the instruction ended in.
void get_state(uint32_t* r) {
    for (int i = 0; i < 15; i++) r[i] = m68k_get_reg(nullptr, M68K_REG_D0 + i);
    r[15] = m68k_get_reg(nullptr, M68K_REG_USP);
    r[16] = m68k_get_reg(nullptr, M68K_REG_ISP);
    r[17] = m68k_get_reg(nullptr, M68K_REG_SR);
    r[18] = m68k_get_reg(nullptr, M68K_REG_PC);
}

struct cycle_diff_t {
    unsigned count = 0;
    int ours = 0, real = 0; // an example
};

// Tally of one file. A case in two classes adds one to each of their entries in the maps but only
// one to masked or skipped, so the map entries can add up to more than the total.
struct group_result_t {
    unsigned passed = 0, failed = 0, skipped = 0, masked = 0, cycle_diffs = 0;
    std::map<std::string, unsigned> skipped_by, masked_by;
    std::map<std::string, cycle_diff_t> cycles_by_handler;
};

std::map<m68ki_handler_fn, std::string> g_names;

// Handlers without a table row are reported as m68k_op_illegal. g_names must be filled first,
// which main does before the first case.
std::string handler_name(uint16_t word) {
    m68ki_handler_fn h = m68ki_instruction_jump_table[word];
    auto it = g_names.find(h);
    return it == g_names.end() ? std::string("m68k_op_illegal") : it->second;
}

// Only the address passed in is cut to the bus width, so the entries of the mask must already be.
bool masked_byte(const vector_mask_t& m, uint32_t addr) {
    return std::find(m.mem.begin(), m.mem.end(), addr & FLATBUS_MASK) != m.mem.end();
}

// Runs one case; returns an empty string on a match, else what differed. Bits and bytes that
// the mask names are not compared.
std::string run_case(const vector_case_t& c, const vector_mask_t& mask, int* cycles_out) {
    for (auto& b : c.init_mem) flatbus_poke8(b.addr, b.value);
    set_state(c.init);
    // The log starts after memory and registers are set, so it holds only the accesses of the
    // instruction itself.
    flatbus_log_clear();
    flatbus_log_enable(true);
    *cycles_out = m68k_execute(1);
    flatbus_log_enable(false);
    std::string diff;
    char buf[160];
    uint32_t got[k_regs];
    get_state(got);
    // The XOR leaves the differing bits and the mask removes the excused ones: SR 2702 against
    // 2700 differs in bit 1 and passes if the mask for SR has that bit set.
    for (int i = 0; i < k_regs; i++)
        if ((got[i] ^ c.fin[i]) & ~mask.regs[i]) {
            std::snprintf(buf, sizeof(buf), " %s %08X (want %08X)", k_reg_names[i], got[i], c.fin[i]);
            diff += buf;
        }
    // Addresses the recorded result mentions. A write anywhere else counts as a difference
    // whatever its value, and the mask does not excuse it.
    std::set<uint32_t> listed;
    for (auto& b : c.fin_mem) {
        listed.insert(b.addr & FLATBUS_MASK);
        uint8_t v = flatbus_peek8(b.addr);
        if (v != b.value && !masked_byte(mask, b.addr)) {
            std::snprintf(buf, sizeof(buf), " [%06X] %02X (want %02X)", b.addr, v, b.value);
            diff += buf;
        }
    }
    for (auto& a : flatbus_log()) {
        // The 68000 has 24 address lines: no bus call may carry the upper eight bits.
        if (a.address & ~(uint32_t)FLATBUS_MASK) {
            std::snprintf(buf, sizeof(buf), " bus address %08X beyond 24 bits", a.address);
            diff += buf;
        }
        if (!a.write) continue;
        // Log sizes are in bits: a 32-bit write at 1000 covers the four bytes 1000 to 1003, each
        // looked up on its own.
        for (uint32_t k = 0; k < a.size / 8u; k++)
            if (!listed.count((a.address + k) & FLATBUS_MASK)) {
                std::snprintf(buf, sizeof(buf), " write to unlisted %06X", (a.address + k) & FLATBUS_MASK);
                diff += buf;
            }
    }
    // Leave the bus clean for the next case.
    for (auto& b : c.init_mem) flatbus_poke8(b.addr, 0);
    // Writes can fall outside the initial bytes, and only the log knows where. Turning it off kept
    // its entries, so it can still be walked here.
    for (auto& a : flatbus_log())
        if (a.write)
            for (uint32_t k = 0; k < a.size / 8u; k++) flatbus_poke8(a.address + k, 0);
    return diff;
}

} // namespace

// The list is created on the first call, so static initialisers in other source files can add to
// it before main, in whatever order they run. The cycle rules below work the same way.
std::vector<vector_deviation_t>& vector_deviations() {
    static std::vector<vector_deviation_t> list;
    return list;
}

std::vector<vector_cycle_rule_t>& vector_cycle_rules() {
    static std::vector<vector_cycle_rule_t> list;
    return list;
}

// Treats each .txt file as one instruction group named after it. The CPU is set up once; for each
// group it loads the cases, applies the deviation classes, runs what is left and prints a tally.
// The totals at the end decide the exit status.
int main(int argc, char** argv) {
    bool verbose = false;
    std::string dir = M68K_VECTORS_DEFAULT_DIR;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "-v"))
            verbose = true;
        else if (argv[i][0] == '-') {
            std::printf("m68k_vectors: unknown option %s (usage: m68k_vectors [-v] [folder])\n", argv[i]);
            return 1;
        } else
            dir = argv[i];
    }
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::printf("m68k_vectors: FAILED: no test folder %s\n", dir.c_str());
        return 1;
    }
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            // A name longer than four characters gives a non-empty group and keeps the start
            // position of the comparison from wrapping below zero.
            if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0) files.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order; sorting keeps reports comparable between runs.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::printf("m68k_vectors: FAILED: no test files in %s\n", dir.c_str());
        return 1;
    }

    flatbus_clear();
    m68k_cpu_state zero;
    std::memset(&zero, 0, sizeof(zero));
    m68k_set_context(&zero);
    m68k_init();
    m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    for (unsigned i = 0; i < m68k_opcode_handler_count; i++)
        g_names[m68k_opcode_handler_table[i].opcode_handler] = m68k_opcode_handler_names[i];

    unsigned total_pass = 0, total_fail = 0, total_skip = 0, total_masked = 0;
    unsigned unreadable = 0, uncovered_groups = 0, unexplained_cycles = 0;
    for (auto& file : files) {
        std::vector<vector_case_t> cases;
        std::string group = file.substr(0, file.size() - 4);
        // A file that opens but holds no case counts as unreadable too, and the other groups still
        // run.
        if (!load_file(dir + "/" + file, cases) || cases.empty()) {
            std::printf("%-16s FAILED: no test cases could be read from %s/%s\n", group.c_str(), dir.c_str(),
                        file.c_str());
            unreadable++;
            continue;
        }
        // A set, so a word used by many cases counts once. 0x4AFC is left out because it is the
        // real ILLEGAL instruction and belongs with that handler.
        std::set<uint16_t> unrouted;
        for (auto& c : cases)
            if (m68ki_instruction_jump_table[c.opcode] == m68k_op_illegal && c.opcode != 0x4AFC)
                unrouted.insert(c.opcode);
        group_result_t g;
        unsigned shown = 0;
        for (auto& c : cases) {
            vector_mask_t mask;
            bool skip = false;
            std::vector<const char*> classes;
            // Several classes may apply to one case. Their masks gather in the same object, but a
            // single class without a mask function skips the case whatever the others allow.
            for (auto& d : vector_deviations()) {
                if (!d.applies(group, c)) continue;
                classes.push_back(d.name);
                if (d.mask)
                    d.mask(group, c, mask);
                else
                    skip = true;
            }
            if (skip) {
                g.skipped++;
                for (auto* n : classes) g.skipped_by[n]++;
                continue;
            }
            for (auto* n : classes) g.masked_by[n]++;
            if (!classes.empty()) g.masked++;
            int cycles = 0;
            std::string diff = run_case(c, mask, &cycles);
            bool cycles_ok = true;
            if (cycles != c.cycles) {
                g.cycle_diffs++;
                std::string h = handler_name(c.opcode);
                cycle_diff_t& cd = g.cycles_by_handler[h];
                // The count is still zero at the first difference for this handler, so that case
                // becomes the printed example.
                if (!cd.count++) {
                    cd.ours = cycles;
                    cd.real = c.cycles;
                }
                // A rule explains by handler name alone; the size of the difference is not
                // compared with anything.
                cycles_ok = cycle_rule_for(h) != nullptr;
            }
            if (diff.empty() && cycles_ok) {
                g.passed++;
                continue;
            }
            g.failed++;
            // Without this a case that differs only in cycles would be printed with no reason.
            if (!cycles_ok) {
                char buf[64];
                std::snprintf(buf, sizeof(buf), " cycles %d (want %d)", cycles, c.cycles);
                diff += buf;
            }
            // Without -v the counter lets through the failures numbered 0, 1 and 2 of the group.
            if (verbose || shown++ < 3) {
                std::string in;
                for (auto* n : classes) in += std::string(in.empty() ? " (masked: " : ", ") + n;
                if (!in.empty()) in += ")";
                std::printf("  %s [%s]%s:%s\n", c.title.c_str(), handler_name(c.opcode).c_str(), in.c_str(),
                            diff.c_str());
            }
        }
        std::string extra;
        for (auto& s : g.masked_by)
            extra += ", " + std::to_string(s.second) + " with bits masked (" + s.first + ")";
        for (auto& s : g.skipped_by) extra += ", " + std::to_string(s.second) + " skipped (" + s.first + ")";
        // The set is ordered, so the example printed is the lowest uncovered word.
        if (!unrouted.empty()) {
            char buf[80];
            std::snprintf(buf, sizeof(buf), "; NOT COVERED: %zu opcode words reach no table row, e.g. %04X",
                          unrouted.size(), (unsigned)*unrouted.begin());
            extra += buf;
            uncovered_groups++;
        }
        // The last figure includes differences that a rule explains, so it can be above zero in a
        // group where every case passed.
        std::printf("%-16s %u passed, %u failed%s; cycles differ in %u\n", group.c_str(), g.passed, g.failed,
                    extra.c_str(), g.cycle_diffs);
        for (auto& h : g.cycles_by_handler) {
            const char* rule = cycle_rule_for(h.first);
            std::printf("    cycles %-28s %4u cases, e.g. %d here, %d on the chip: %s\n", h.first.c_str(),
                        h.second.count, h.second.ours, h.second.real, rule ? rule : "UNEXPLAINED");
            if (!rule) unexplained_cycles++;
        }
        total_pass += g.passed;
        total_fail += g.failed;
        total_skip += g.skipped;
        total_masked += g.masked;
    }
    std::printf("deviation classes:\n");
    for (auto& d : vector_deviations())
        std::printf("  %s (%s): %s\n", d.name, d.mask ? "bits masked" : "skipped", d.reason);
    std::printf("cycle rules where this system differs from the chip:\n");
    for (auto& r : vector_cycle_rules()) std::printf("  %s\n", r.rule);
    if (unexplained_cycles)
        std::printf("%u handlers with unexplained cycle differences\n", unexplained_cycles);
    if (uncovered_groups)
        std::printf("%u groups with opcode words that reach no table row\n", uncovered_groups);
    if (unreadable) std::printf("%u test files without readable cases\n", unreadable);
    std::printf("%u passed, %u failed (%u compared with bits masked, %u skipped)\n", total_pass, total_fail,
                total_masked, total_skip);
    // Skipped cases, masked cases and explained cycle differences do not fail the run. An
    // uncovered group or an unreadable file does, even with no failed case.
    bool ok = !total_fail && !unexplained_cycles && !uncovered_groups && !unreadable;
    return ok ? 0 : 1;
}
