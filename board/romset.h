// ROM set loader: finds the game's fourteen ROM files in a zip archive by CRC-32 and exact size and
// places them, interleaved where needed, into the board's seven ROM regions.
#pragma once

#include <cstddef>
#include <cstdint>

// One loaded ROM region.
struct rom_region_t {
    uint8_t* data;
    uint64_t size;
};

enum {
    ROM_PROGRAM = 0,
    ROM_SPR_GFX4 = 1,
    ROM_SPR_GFX2 = 2,
    ROM_PF_GFX4 = 3,
    ROM_PF_GFX2 = 4,
    ROM_SOUND = 5,
    ROM_SAMPLES = 6,
    ROM_REGION_COUNT = 7,
};

// How a file's bytes b[k] land in its region R at offset o.
enum {
    KZ_PLACE_COPY = 0,   // R[o + k] = b[k]
    KZ_PLACE_EVERY2 = 1, // R[o + 2k] = b[k]
    KZ_PLACE_EVERY4 = 2, // R[o + 4k] = b[k]
    KZ_PLACE_PAIRS4 = 3, // R[o + 4k], R[o + 4k + 1] = b[2k], b[2k + 1]
};

constexpr int KZ_ROMSET_ROWS = 14;

// One ROM file of the set. The CRC-32 is the only key by which the file is found; the name is used
// only in messages.
struct kz_romset_row_t {
    uint32_t crc;
    const char* name;
    int region;
    int mode;
    uint64_t offset;
    uint64_t size;
};

extern const kz_romset_row_t kz_romset_table[KZ_ROMSET_ROWS];
extern const uint64_t kz_romset_region_size[ROM_REGION_COUNT];

// The start of the loader's line for a ROM file that no entry of the archive has by its CRC-32,
// "missing ROM <name> (CRC <crc>)", and of its line for a file of the wrong size or one that cannot
// be extracted, "bad size or extract failure for <name> (<n> bytes)".
inline constexpr char KZ_ROMSET_MISSING[] = "missing ROM ";
inline constexpr char KZ_ROMSET_BAD_FILE[] = "bad size or extract failure for ";

// Room for the loader's message when every ROM file of the set is at fault, one line each.
constexpr size_t KZ_ROMSET_ERROR_SIZE = 2048;

// Loads the set into regions[ROM_REGION_COUNT]. 0 with every region allocated and filled, or -1
// with every region freed and zeroed and a message in err. Once the archive is open, every file
// that is missing, of the wrong size or cannot be extracted is named, one line each in table order
// (lines parted by '\n', none after the last), so that a set can be mended in one go; running out
// of memory ends the load at once with its own line after them.
int kz_romset_load(rom_region_t* regions, const char* zip_path, char* err, size_t err_size);

// Frees the regions and zeroes them; safe on zeroed regions.
void kz_romset_free(rom_region_t* regions);

// Places size file bytes into a region by mode and offset; any other mode places nothing.
void kz_romset_place(rom_region_t* region, int mode, uint64_t offset, const uint8_t* bytes, uint64_t size);

// The loader's allocator (calloc by default), replaceable so that tests can make it fail.
extern void* (*kz_romset_calloc)(size_t count, size_t size);
