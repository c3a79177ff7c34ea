// crcpack: CRC-32 forcing and a small zip writer with every recorded field under control.
#include "tools/crcpack/crcpack.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

// Changes four bytes of a buffer so that its CRC-32 takes a chosen value, and builds zip archives
// in memory. Forcing runs the CRC register forward up to the patch and backward from the target to
// the patch's end, then solves for the bytes between. The archive builder appends each local
// header and body to one buffer while it gathers the central directory in a second, which goes in
// last. Both use the same zlib wrapper for checksums; the tables serve the backward steps.
constexpr uint32_t POLY = 0xEDB88320u; // reflected CRC-32 polynomial

struct crc_tables {
    uint32_t fwd[256];
    uint8_t top_to_index[256]; // each table entry has a distinct top byte, which undoes a step
    crc_tables() {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ POLY : c >> 1;
            fwd[i] = c;
            top_to_index[c >> 24] = static_cast<uint8_t>(i);
        }
    }
};

const crc_tables& tables() {
    static const crc_tables t;
    return t;
}

// One step back over byte b: the register before it, given the register after it.
uint32_t crc_unstep(uint32_t after, uint8_t b) {
    const crc_tables& t = tables();
    // A forward step is after = (before >> 8) ^ fwd[(before ^ b) & 0xFF]. The shift leaves the top
    // byte zero, so the top byte of after is that of the table entry alone and gives its index.
    uint8_t idx = t.top_to_index[after >> 24];
    return ((after ^ t.fwd[idx]) << 8) | (idx ^ b);
}

void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

bool deflate_raw(const std::vector<uint8_t>& in, std::vector<uint8_t>* out) {
    z_stream z;
    memset(&z, 0, sizeof z);
    // Negative window bits give a raw deflate stream, without zlib's header and trailer, as zip
    // method 8 requires.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // Room for the worst case lets a single Z_FINISH call complete the stream; any result but
    // Z_STREAM_END counts as failure.
    out->resize(deflateBound(&z, in.size()) + 16);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out->data();
    z.avail_out = static_cast<uInt>(out->size());
    int rc = deflate(&z, Z_FINISH);
    out->resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

} // namespace

uint32_t crcpack_crc32(const uint8_t* data, size_t size, uint32_t crc) {
    // zlib's CRC-32 is the zip one; its speed matters for the multi-megabyte ROM files.
    while (size > 0) {
        // zlib takes the length as a uInt, so a larger buffer goes through in pieces of 1 GiB,
        // each continuing from the CRC so far.
        const uInt n = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
        crc = static_cast<uint32_t>(crc32(crc, data, n));
        data += n;
        size -= n;
    }
    return crc;
}

int crcpack_force(uint8_t* data, size_t size, size_t at, uint32_t target) {
    // The size is tested first because size - 4 would wrap around for a shorter buffer.
    if (size < 4 || at > size - 4) return -1;
    // Register after the bytes before the patch.
    uint32_t before = ~crcpack_crc32(data, at);
    // Register the patch must leave, found by running back from the target over the bytes after it.
    uint32_t after = ~target;
    // The last byte undone is data[at + 4], the first after the patch. With the patch at the very
    // end the loop does not run.
    for (size_t i = size; i > at + 4; i--) after = crc_unstep(after, data[i - 1]);
    // Four steps back with zero bytes; the patch bytes enter the register linearly.
    uint32_t r = after;
    for (int k = 0; k < 4; k++) r = crc_unstep(r, 0);
    // Stepping over four bytes equals XORing them into the register, low byte first, and then
    // stepping over four zeros. So r is before ^ patch, and another XOR with before leaves the
    // patch.
    uint32_t x = r ^ before;
    for (int k = 0; k < 4; k++) data[at + k] = static_cast<uint8_t>(x >> (8 * k));
    return 0;
}

int64_t crcpack_patch_offset(size_t size, int64_t patch_at) {
    // With size 10, -4 becomes 6 and just fits, while -3 becomes 7 and is refused.
    int64_t at = patch_at < 0 ? static_cast<int64_t>(size) + patch_at : patch_at;
    if (at < 0 || at + 4 > static_cast<int64_t>(size)) return -1;
    return at;
}

std::vector<uint8_t> crcpack_zip_bytes(const std::vector<crcpack_entry_t>& entries) {
    std::vector<uint8_t> out, central;
    constexpr uint32_t DOS_DIR = 0x10;
    for (const crcpack_entry_t& e : entries) {
        std::vector<uint8_t> packed;
        const std::vector<uint8_t>* body = &e.data;
        if (e.deflate) {
            if (!deflate_raw(e.data, &packed)) return {};
            body = &packed;
        }
        // The CRC covers the uncompressed data even when the body is deflated.
        uint32_t crc = e.override_crc ? e.crc : crcpack_crc32(e.data.data(), e.data.size());
        uint32_t usize = e.override_size ? e.size : static_cast<uint32_t>(e.data.size());
        uint32_t csize = static_cast<uint32_t>(body->size());
        uint16_t method = e.deflate ? 8 : 0;
        // Taken before the header is appended, so that the central directory record can point at
        // this entry's local header.
        uint32_t offset = static_cast<uint32_t>(out.size());

        put32(out, 0x04034b50); // local file header
        put16(out, 20);
        put16(out, 0);
        put16(out, method);
        put16(out, 0);
        put16(out, 0x21); // 1980-01-01
        put32(out, crc);
        put32(out, csize);
        put32(out, usize);
        put16(out, static_cast<uint32_t>(e.name.size()));
        put16(out, 0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), body->begin(), body->end());

        put32(central, 0x02014b50); // central directory header
        put16(central, 20);         // made by MS-DOS, so the DOS attribute byte applies
        put16(central, 20);
        put16(central, 0);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, csize);
        put32(central, usize);
        put16(central, static_cast<uint32_t>(e.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, e.directory ? DOS_DIR : 0);
        put32(central, offset);
        central.insert(central.end(), e.name.begin(), e.name.end());
    }
    // Must be read before the central directory is appended, as it is the place where that
    // directory starts.
    uint32_t cd_offset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    // This record is written even for no entries, giving 22 bytes, so an empty result means only a
    // deflate failure.
    put32(out, 0x06054b50); // end of central directory
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(entries.size()));
    put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, cd_offset);
    put16(out, 0);
    return out;
}

int crcpack_write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* err) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        if (err) *err = "cannot create " + path;
        return -1;
    }
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // because buffered bytes may fail only when they are flushed.
    ok = fclose(f) == 0 && ok;
    if (!ok) {
        if (err) *err = "cannot write " + path;
        return -1;
    }
    return 0;
}

int crcpack_read_list(const std::string& path, std::vector<crcpack_list_row_t>* rows, std::string* err) {
    std::ifstream in(path);
    if (!in) {
        if (err) *err = "cannot open list " + path;
        return -1;
    }
    // Rows from an earlier call are dropped only once the list is open; a bad line further on
    // leaves the rows read before it.
    rows->clear();
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        lineno++;
        // Counting the carriage return as a blank lets an empty line with a CRLF ending be skipped
        // too.
        size_t b = line.find_first_not_of(" \t\r");
        if (b == std::string::npos || line[b] == '#') continue;
        std::istringstream ls(line);
        std::string hex, name, extra;
        ls >> hex >> name;
        char* end = nullptr;
        unsigned long v = strtoul(hex.c_str(), &end, 16);
        // Leading zeros are required: 0000abcd passes, abcd does not. A third word is an error, so
        // a file name containing a blank is refused.
        if (hex.size() != 8 || *end != '\0' || name.empty() || (ls >> extra)) {
            if (err) *err = path + ":" + std::to_string(lineno) + ": not \"crc32 filename\"";
            return -1;
        }
        rows->push_back({static_cast<uint32_t>(v), name});
    }
    return 0;
}
