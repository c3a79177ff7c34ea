// crcpack: forces files to given CRC-32 values by adjusting four bytes at a fixed place, and writes
// zip archives with full control over every entry's recorded fields (also broken ones, for tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Standard CRC-32 (the zip one) of size bytes, continuing from crc (0 to start).
uint32_t crcpack_crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

// Rewrites the four bytes data[at] to data[at + 3] so that the CRC-32 of all size bytes becomes
// target. 0, or -1 when the four bytes do not fit.
int crcpack_force(uint8_t* data, size_t size, size_t at, uint32_t target);

// Place of the four bytes: a non-negative patch_at counts from the start, a negative one from the
// end (-4 is the last four bytes). -1 when they do not fit.
int64_t crcpack_patch_offset(size_t size, int64_t patch_at);

// One archive entry. The recorded fields default to the truth; the overrides make broken archives.
struct crcpack_entry_t {
    std::string name;
    std::vector<uint8_t> data;
    bool deflate = false;      // stored when false
    bool directory = false;    // sets the MS-DOS directory attribute
    bool override_crc = false; // record crc instead of the data's CRC-32
    uint32_t crc = 0;
    bool override_size = false; // record size as the uncompressed size
    uint32_t size = 0;
};

// The bytes of a zip archive holding the entries in order. Empty on failure (deflate error).
std::vector<uint8_t> crcpack_zip_bytes(const std::vector<crcpack_entry_t>& entries);

// Writes bytes to path. 0, or -1 with a message in err.
int crcpack_write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* err);

// One row of a ROM list: "crc32 filename".
struct crcpack_list_row_t {
    uint32_t crc;
    std::string name;
};

// Reads a ROM list (blank lines and lines starting with '#' are skipped). 0, or -1 with a message.
int crcpack_read_list(const std::string& path, std::vector<crcpack_list_row_t>* rows, std::string* err);
