// ROM set archives for tests.
#include "support/romset_fixture/romset_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace romset_fixture {

namespace {

// A xorshift generator seeded by row, so the same row and size give the same bytes each time. The
// seed uses row + 1 because xorshift would stay at zero from a zero seed. In each 32-byte block
// the first 8 bytes are pseudo-random and the other 24 share one value: for row 2, byte 40 is 2 *
// 17 + 1 = 35.
std::vector<uint8_t> make_content(int row, uint64_t size) {
    std::vector<uint8_t> v(size);
    uint32_t x = 0x9E3779B9u * static_cast<uint32_t>(row + 1);
    for (uint64_t i = 0; i < size; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Runs of repeated bytes keep the deflated archives small and quick to build.
        v[i] = static_cast<uint8_t>((i & 0x1F) < 8 ? x : row * 17 + (i >> 5));
    }
    return v;
}

// Overwrites the last four bytes to reach the CRC. Shorter content is left as it is, without the
// wanted CRC.
void force(std::vector<uint8_t>& v, uint32_t crc) {
    if (v.size() >= 4) crcpack_force(v.data(), v.size(), v.size() - 4, crc);
}

} // namespace

// Builds each row once and keeps it. The returned reference stays valid because std::map does not
// move its elements when others are added.
const std::vector<uint8_t>& row_file(int row) {
    static std::map<int, std::vector<uint8_t>> cache;
    auto it = cache.find(row);
    if (it == cache.end()) it = cache.emplace(row, row_file_sized(row, kz_romset_table[row].size)).first;
    return it->second;
}

// Any size of four bytes or more still gets the row's own CRC, so a file can have the wrong length
// and a matching checksum.
std::vector<uint8_t> row_file_sized(int row, uint64_t size) {
    std::vector<uint8_t> v = make_content(row, size);
    force(v, kz_romset_table[row].crc);
    return v;
}

std::vector<crcpack_entry_t> good_set(bool deflate) {
    std::vector<crcpack_entry_t> set;
    for (int r = 0; r < KZ_ROMSET_ROWS; r++) {
        crcpack_entry_t e;
        char name[32];
        snprintf(name, sizeof name, "rom%02d.bin", r);
        e.name = name;
        // A copy of the cached content, so a test can alter its set without spoiling later ones.
        e.data = row_file(r);
        e.deflate = deflate;
        set.push_back(std::move(e));
    }
    return set;
}

// Creates one folder per process on first use and aborts if that fails. The same name gives the
// same path again.
std::string temp_path(const std::string& name) {
    static std::string dir;
    if (dir.empty()) {
        const char* base = getenv("TMPDIR");
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/qv_romset_XXXXXX";
        // mkdtemp() replaces the X characters in place, so it needs a writable buffer ending in a
        // null byte.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) abort();
        dir = buf.data();
        // The archives are large; the folder goes when the test process ends.
        atexit([] {
            // dir was constructed before this handler was registered, so it is destroyed after the
            // handler has run.
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
    }
    return dir + "/" + name;
}

std::string write_bytes(const std::vector<uint8_t>& bytes, const std::string& name) {
    std::string path = temp_path(name);
    std::string err;
    if (crcpack_write_file(path, bytes, &err) != 0) abort();
    return path;
}

std::string write_zip(const std::vector<crcpack_entry_t>& entries, const std::string& name) {
    return write_bytes(crcpack_zip_bytes(entries), name);
}

uint64_t placed_at(const kz_romset_row_t& row, uint64_t k) {
    switch (row.mode) {
        case KZ_PLACE_COPY: return row.offset + k;
        case KZ_PLACE_EVERY2: return row.offset + 2 * k;
        case KZ_PLACE_EVERY4: return row.offset + 4 * k;
        // Two neighbouring bytes out of every four: with offset 2, byte 5 lands at 2 + 4 * 2 + 1 =
        // 11.
        case KZ_PLACE_PAIRS4: return row.offset + 4 * (k / 2) + (k % 2);
        default: return ~0ull;
    }
}

std::string write_program_set(const std::vector<uint8_t>& program, const std::string& name) {
    std::vector<crcpack_entry_t> set = good_set();
    // Rows 0-3 carry byte k of each program long; the forced bytes sit at the files' ends, far
    // above any small program.
    for (int r = 0; r < 4; r++) {
        std::vector<uint8_t>& d = set[r].data;
        for (uint64_t j = 0; j < d.size(); j++) {
            // Reverses the four-way interleave: byte 1 of row 1's file is program byte 5.
            // Positions past the program become 0.
            uint64_t at = 4 * j + static_cast<uint64_t>(r);
            d[j] = at < program.size() ? program[at] : 0;
        }
        // The new content broke the CRC that good_set() had forced, so it is forced again.
        force(d, kz_romset_table[r].crc);
    }
    return write_zip(set, name);
}

// Writes both longs high byte first; size must be at least 8 to hold them.
std::vector<uint8_t> program_image(uint32_t stack, uint32_t start, size_t size) {
    std::vector<uint8_t> program(size, 0);
    for (int i = 0; i < 4; i++) {
        program[size_t(i)] = uint8_t(stack >> (24 - 8 * i));
        program[size_t(4 + i)] = uint8_t(start >> (24 - 8 * i));
    }
    return program;
}

const std::string& idle_set() {
    static const std::string path = [] {
        const uint32_t start = 0x400;
        std::vector<uint8_t> program = program_image(0x420000, start);
        program[start] = 0x60; // bra.s to itself
        // The displacement -2 counts from the address after the opcode word: 0x402 - 2 = 0x400,
        // the branch itself.
        program[start + 1] = 0xFE;
        return write_program_set(program, "idle.zip");
    }();
    return path;
}

} // namespace romset_fixture
