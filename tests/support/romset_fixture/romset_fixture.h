// Builds ROM set archives for tests: the fourteen files of the ROM table with their CRC-32 values
// forced in, written as zip files with any entry renamed, dropped, resized or broken.
#pragma once

#include "board/romset.h"
#include "tools/crcpack/crcpack.h"

#include <cstdint>
#include <string>
#include <vector>

namespace romset_fixture {

// Deterministic content for table row `row`, `size` bytes long (the row's size by default), whose
// last four bytes are adjusted so that its CRC-32 is the row's.
const std::vector<uint8_t>& row_file(int row);
std::vector<uint8_t> row_file_sized(int row, uint64_t size);

// The fourteen entries of a loadable set, in row order, named "rom00.bin" to "rom13.bin".
std::vector<crcpack_entry_t> good_set(bool deflate = false);

// A fresh path in the test's temporary folder.
std::string temp_path(const std::string& name);

// Writes an archive of the entries (or raw bytes) and returns its path.
std::string write_zip(const std::vector<crcpack_entry_t>& entries, const std::string& name);
std::string write_bytes(const std::vector<uint8_t>& bytes, const std::string& name);

// Region bytes and file positions of one row: where byte k of the row's file lands in its region.
uint64_t placed_at(const kz_romset_row_t& row, uint64_t k);

// Small guest programs: a program-ROM image (big-endian longs at 0, 4: stack and PC) placed through
// the four interleaved program files, the rest of the set as good_set() gives it.
std::string write_program_set(const std::vector<uint8_t>& program, const std::string& name);
// A program-ROM image of `size` zero bytes whose reset vectors give the stack and the start.
std::vector<uint8_t> program_image(uint32_t stack, uint32_t start, size_t size = 0x1000);
// The set "idle.zip", written once: its program idles in a loop with interrupts masked.
const std::string& idle_set();

} // namespace romset_fixture
