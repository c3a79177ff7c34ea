// ROM set loader: reads the user's zip archive with libzip and places the fourteen ROM files.
#include "board/romset.h"

#include "board/board_error.h"
#include "files/kept_file.h"
#include "text/visible_text.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <unistd.h>

namespace {

struct romset_id {
    uint32_t crc;
    const char* name;
};

// CRC-32 values and names, in row order, from the plain-text list the build turns into code.
constexpr romset_id romset_ids[] = {
#include "board/romset_list.inc"
};
static_assert(sizeof romset_ids / sizeof romset_ids[0] == KZ_ROMSET_ROWS, "the ROM list needs fourteen rows");

constexpr uint64_t KB = 1024;
constexpr uint64_t MB = 1024 * KB;

constexpr uint64_t region_sizes[ROM_REGION_COUNT] = {
    2 * MB,    // ROM_PROGRAM
    2 * MB,    // ROM_SPR_GFX4
    1 * MB,    // ROM_SPR_GFX2
    2 * MB,    // ROM_PF_GFX4
    1 * MB,    // ROM_PF_GFX2
    1536 * KB, // ROM_SOUND
    8 * MB,    // ROM_SAMPLES
};

// The placement columns of the table. Regions' bytes that no row covers stay 0.
struct romset_place {
    int region;
    int mode;
    uint64_t offset;
    uint64_t size;
};

constexpr romset_place places[KZ_ROMSET_ROWS] = {
    // Program: row k gives byte k of each big-endian long; the upper half stays 0.
    {ROM_PROGRAM, KZ_PLACE_EVERY4, 0, 256 * KB},
    {ROM_PROGRAM, KZ_PLACE_EVERY4, 1, 256 * KB},
    {ROM_PROGRAM, KZ_PLACE_EVERY4, 2, 256 * KB},
    {ROM_PROGRAM, KZ_PLACE_EVERY4, 3, 256 * KB},
    {ROM_SPR_GFX4, KZ_PLACE_EVERY2, 0, 1 * MB},
    {ROM_SPR_GFX4, KZ_PLACE_EVERY2, 1, 1 * MB},
    {ROM_SPR_GFX2, KZ_PLACE_COPY, 0, 1 * MB},
    {ROM_PF_GFX4, KZ_PLACE_PAIRS4, 0, 1 * MB},
    {ROM_PF_GFX4, KZ_PLACE_PAIRS4, 2, 1 * MB},
    {ROM_PF_GFX2, KZ_PLACE_COPY, 0, 1 * MB},
    // Sound program: the lower 1 MB of the region stays 0.
    {ROM_SOUND, KZ_PLACE_EVERY2, 1 * MB, 256 * KB},
    {ROM_SOUND, KZ_PLACE_EVERY2, 1 * MB + 1, 256 * KB},
    // Samples: each file on the even bytes of its 4 MB half; odd bytes stay 0.
    {ROM_SAMPLES, KZ_PLACE_EVERY2, 0, 2 * MB},
    {ROM_SAMPLES, KZ_PLACE_EVERY2, 4 * MB, 2 * MB},
};

// Position of the last byte a row writes, so the table can be checked against the region sizes.
constexpr uint64_t last_byte(const romset_place& p) {
    switch (p.mode) {
        case KZ_PLACE_COPY: return p.offset + p.size - 1;
        case KZ_PLACE_EVERY2: return p.offset + 2 * (p.size - 1);
        case KZ_PLACE_EVERY4: return p.offset + 4 * (p.size - 1);
        case KZ_PLACE_PAIRS4: return p.offset + 4 * (p.size / 2 - 1) + 1;
        default: return 0;
    }
}

constexpr bool places_fit() {
    for (const romset_place& p : places)
        if (p.size == 0 || last_byte(p) >= region_sizes[p.region]) return false;
    return true;
}
static_assert(places_fit(), "every row's placement must lie inside its region");

constexpr bool crcs_distinct() {
    for (int i = 0; i < KZ_ROMSET_ROWS; i++)
        for (int j = i + 1; j < KZ_ROMSET_ROWS; j++)
            if (romset_ids[i].crc == romset_ids[j].crc) return false;
    return true;
}
static_assert(crcs_distinct(), "two rows with one CRC-32 would both take the first matching entry");

constexpr kz_romset_row_t make_row(int i) {
    return {romset_ids[i].crc, romset_ids[i].name, places[i].region,
            places[i].mode,    places[i].offset,   places[i].size};
}

constexpr std::string_view CRC_TEXT = " (CRC 00000000)";
constexpr std::string_view MOST_BYTES_TEXT = " (18446744073709551615 bytes)";

// The longest line the loader can write for one row, and so the room for all of them.
constexpr size_t longest_row_line() {
    size_t longest = 0;
    for (const romset_id& id : romset_ids) {
        const size_t name = std::string_view(id.name).size();
        longest = std::max({longest, std::string_view(KZ_ROMSET_MISSING).size() + name + CRC_TEXT.size(),
                            std::string_view(KZ_ROMSET_BAD_FILE).size() + name + MOST_BYTES_TEXT.size()});
    }
    return longest;
}
static_assert(KZ_ROMSET_ROWS * (longest_row_line() + 1) <= KZ_ROMSET_ERROR_SIZE,
              "the error room must hold a line for every row");

// The lines of one failed load, gathered in the caller's buffer: each one whole when it fits, the
// text always terminated, nothing written without a buffer.
struct fault_lines {
    char* buf;
    size_t size;
    size_t used = 0;
    int count = 0;

    void add(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};

void fault_lines::add(const char* fmt, ...) {
    const bool first = count++ == 0;
    if (!buf || size == 0) return;
    if (!first) {
        if (used + 3 > size) return; // no room for a separator and a character: no dangling one
        buf[used++] = '\n';
        buf[used] = 0;
    }
    va_list ap;
    va_start(ap, fmt);
    const int n = vsnprintf(buf + used, size - used, fmt, ap);
    va_end(ap);
    if (n > 0) used = std::min(used + size_t(n), size - 1);
}

void* default_calloc(size_t count, size_t size) {
    return calloc(count, size);
}

// miniz's rule, kept so that archives made by any tool agree: a name ending in '/' or the MS-DOS
// directory attribute marks a directory.
bool entry_is_directory(zip_t* za, zip_uint64_t index, const char* name) {
    size_t len = name ? strlen(name) : 0;
    if (len > 0 && name[len - 1] == '/') return true;
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attr) == 0 && (attr & 0x10u) != 0)
        return true;
    return false;
}

void release(rom_region_t* regions) {
    for (int i = 0; i < ROM_REGION_COUNT; i++) {
        free(regions[i].data);
        regions[i].data = nullptr;
        regions[i].size = 0;
    }
}

// Reads the whole entry into buf (exactly want bytes). The extra read at the end reaches the end of
// the entry, which is where libzip checks the stored CRC-32 against the data.
bool extract_entry(zip_t* za, zip_uint64_t index, uint8_t* buf, uint64_t want) {
    zip_file_t* zf = zip_fopen_index(za, index, 0);
    if (!zf) return false;
    uint64_t got = 0;
    bool ok = true;
    while (got < want) {
        zip_int64_t n = zip_fread(zf, buf + got, want - got);
        if (n <= 0) {
            ok = false;
            break;
        }
        got += static_cast<uint64_t>(n);
    }
    if (ok) {
        uint8_t probe;
        if (zip_fread(zf, &probe, 1) != 0) ok = false; // longer than recorded, or a CRC mismatch
    }
    if (zip_fclose(zf) != 0) ok = false;
    return ok;
}

} // namespace

const kz_romset_row_t kz_romset_table[KZ_ROMSET_ROWS] = {
    make_row(0), make_row(1), make_row(2), make_row(3),  make_row(4),  make_row(5),  make_row(6),
    make_row(7), make_row(8), make_row(9), make_row(10), make_row(11), make_row(12), make_row(13),
};

const uint64_t kz_romset_region_size[ROM_REGION_COUNT] = {
    region_sizes[0], region_sizes[1], region_sizes[2], region_sizes[3],
    region_sizes[4], region_sizes[5], region_sizes[6],
};

void* (*kz_romset_calloc)(size_t count, size_t size) = default_calloc;

void kz_romset_place(rom_region_t* region, int mode, uint64_t offset, const uint8_t* b, uint64_t size) {
    uint8_t* r = region->data + offset;
    switch (mode) {
        case KZ_PLACE_COPY: memcpy(r, b, size); break;
        case KZ_PLACE_EVERY2:
            for (uint64_t k = 0; k < size; k++) r[2 * k] = b[k];
            break;
        case KZ_PLACE_EVERY4:
            for (uint64_t k = 0; k < size; k++) r[4 * k] = b[k];
            break;
        case KZ_PLACE_PAIRS4:
            for (uint64_t k = 0; k < size / 2; k++) {
                r[4 * k] = b[2 * k];
                r[4 * k + 1] = b[2 * k + 1];
            }
            break;
        default: break;
    }
}

void kz_romset_free(rom_region_t* regions) {
    if (regions) release(regions);
}

int kz_romset_load(rom_region_t* regions, const char* zip_path, char* err, size_t err_size) {
    memset(regions, 0, sizeof(rom_region_t) * ROM_REGION_COUNT);

    // The set is looked at before it is opened and opened without waiting: a FIFO in its place
    // would keep the start waiting for a writer, and a device would be read for ever. A name that
    // is no regular file is named with what it is.
    mode_t kind = 0;
    int open_error = 0;
    const int fd = qv_open_kept_fd(zip_path, &kind, &open_error);
    if (fd < 0 && kind != 0 && (open_error == 0 || open_error == EISDIR)) {
        vexa_set_error(err, err_size, "cannot open zip %s: %s", qv_quoted(zip_path ? zip_path : "").c_str(),
                       qv_not_a_file(kind).c_str());
        return -1;
    }
    int zerr = 0;
    zip_t* za = nullptr;
    zip_error_t why;
    zip_error_init(&why);
    if (fd < 0) {
        // libzip's code and words for a file it could not open, with the system's reason.
        zerr = open_error == ENOENT ? ZIP_ER_NOENT : ZIP_ER_OPEN;
        zip_error_set(&why, zerr, open_error);
    } else if (!(za = zip_fdopen(fd, 0, &zerr))) {
        close(fd); // libzip leaves a descriptor it could not take
        zip_error_set(&why, zerr, 0);
    }
    if (!za) {
        // libzip's own words for its code follow the number.
        vexa_set_error(err, err_size, "cannot open zip %s (libzip %d): %s",
                       qv_quoted(zip_path ? zip_path : "").c_str(), zerr, zip_error_strerror(&why));
        zip_error_fini(&why);
        return -1;
    }
    zip_error_fini(&why);

    uint8_t* buf = nullptr;
    fault_lines faults{err, err_size};
    auto fail = [&]() {
        free(buf);
        zip_discard(za);
        release(regions);
        return -1;
    };

    for (int i = 0; i < ROM_REGION_COUNT; i++) {
        regions[i].data = static_cast<uint8_t*>(kz_romset_calloc(region_sizes[i], 1));
        if (!regions[i].data) {
            faults.add("out of memory for ROM region %d (%llu bytes)", i,
                       static_cast<unsigned long long>(region_sizes[i]));
            return fail();
        }
        regions[i].size = region_sizes[i];
    }

    zip_int64_t n = zip_get_num_entries(za, 0);
    if (n < 0) n = 0;

    // A faulty row does not end the walk: every file the user has to mend is named at once.
    for (int row = 0; row < KZ_ROMSET_ROWS; row++) {
        const kz_romset_row_t& r = kz_romset_table[row];
        zip_int64_t found = -1;
        zip_stat_t st;
        for (zip_int64_t e = 0; e < n; e++) {
            zip_stat_init(&st);
            if (zip_stat_index(za, static_cast<zip_uint64_t>(e), 0, &st) != 0) continue;
            if (!(st.valid & ZIP_STAT_CRC) || st.crc != r.crc) continue;
            if (entry_is_directory(za, static_cast<zip_uint64_t>(e),
                                   (st.valid & ZIP_STAT_NAME) ? st.name : nullptr))
                continue;
            found = e;
            break;
        }
        if (found < 0) {
            faults.add("%s%s (CRC %08x)", KZ_ROMSET_MISSING, r.name, r.crc);
            continue;
        }

        // The recorded size is checked before anything is extracted, so a corrupt directory cannot
        // make the loader allocate or inflate more than the row's size.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size != r.size) {
            unsigned long long recorded = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
            faults.add("%s%s (%llu bytes)", KZ_ROMSET_BAD_FILE, r.name, recorded);
            continue;
        }

        buf = static_cast<uint8_t*>(kz_romset_calloc(r.size, 1));
        if (!buf) {
            faults.add("out of memory for ROM %s (%llu bytes)", r.name,
                       static_cast<unsigned long long>(r.size));
            return fail();
        }
        if (!extract_entry(za, static_cast<zip_uint64_t>(found), buf, r.size))
            faults.add("%s%s (%u bytes)", KZ_ROMSET_BAD_FILE, r.name, 0u);
        else
            kz_romset_place(&regions[r.region], r.mode, r.offset, buf, r.size);
        free(buf);
        buf = nullptr;
    }
    if (faults.count > 0) return fail();

    zip_discard(za);
    return 0;
}
