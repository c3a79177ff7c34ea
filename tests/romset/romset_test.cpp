// ROM set loader: archives that load, every failure message, placement and clean-up.
#include "board/romset.h"
#include "support/romset_fixture/romset_fixture.h"
#include "support/special_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace romset_fixture;

namespace {

// The regions one test loads into, released on every way out of the scope, a failed ASSERT
// included. Call kz_romset_load on r before the scope ends: until then r holds 0xA5 bytes, and the
// destructor would hand those to kz_romset_free as pointers.
struct Regions {
    rom_region_t r[ROM_REGION_COUNT];
    Regions() { memset(r, 0xA5, sizeof r); } // garbage: the loader must zero first
    ~Regions() { kz_romset_free(r); }
};

bool all_zeroed(const rom_region_t* r) {
    for (int i = 0; i < ROM_REGION_COUNT; i++)
        if (r[i].data || r[i].size) return false;
    return true;
}

std::string row_name(int row) {
    return kz_romset_table[row].name;
}

// Must match the loader's text to the letter. The CRC-32 is printed as eight lower-case hex digits
// with leading zeros.
std::string missing_msg(int row) {
    char b[160];
    snprintf(b, sizeof b, "missing ROM %s (CRC %08x)", kz_romset_table[row].name, kz_romset_table[row].crc);
    return b;
}

// The byte count tells two failures apart. An entry of the wrong size is reported with the size
// the archive records for it, and an entry of the right size that fails while being extracted is
// reported with 0.
std::string size_msg(int row, unsigned long long bytes) {
    return "bad size or extract failure for " + row_name(row) + " (" + std::to_string(bytes) + " bytes)";
}

// The loader's text for these rows missing: one line each, in the order given.
std::string missing_lines(const std::vector<int>& rows) {
    // The line feed goes in front of each line but the first, so the text never ends in one. An
    // empty list gives an empty string.
    std::string text;
    for (int row : rows) text += (text.empty() ? "" : "\n") + missing_msg(row);
    return text;
}

std::vector<int> all_rows() {
    std::vector<int> rows;
    for (int row = 0; row < KZ_ROMSET_ROWS; row++) rows.push_back(row);
    return rows;
}

// The loaded image every loadable archive must give.
const std::vector<std::vector<uint8_t>>& reference_image() {
    // Built on the first call and shared by later ones, so treat it as read-only. It is worked out
    // byte by byte with placed_at rather than with kz_romset_place, so that the loader isn't
    // checked against its own placement code.
    static std::vector<std::vector<uint8_t>> img;
    if (img.empty()) {
        img.resize(ROM_REGION_COUNT);
        // Filling with zeros first sets what is expected of bytes that no file covers.
        for (int i = 0; i < ROM_REGION_COUNT; i++) img[i].assign(kz_romset_region_size[i], 0);
        for (int row = 0; row < KZ_ROMSET_ROWS; row++) {
            const kz_romset_row_t& t = kz_romset_table[row];
            const std::vector<uint8_t>& f = row_file(row);
            for (uint64_t k = 0; k < t.size; k++) img[t.region][placed_at(t, k)] = f[k];
        }
    }
    return img;
}

// Checks pointer and size before any byte, so a missing or short region is reported instead of
// being read out of bounds. An ASSERT in here ends this helper only; the calling test goes on.
void expect_image(const rom_region_t* r) {
    const auto& img = reference_image();
    for (int i = 0; i < ROM_REGION_COUNT; i++) {
        ASSERT_NE(r[i].data, nullptr) << "region " << i;
        ASSERT_EQ(r[i].size, img[i].size()) << "region " << i;
        for (uint64_t a = 0; a < r[i].size; a++)
            ASSERT_EQ(r[i].data[a], img[i][a]) << "region " << i << " byte 0x" << std::hex << a;
    }
}

} // namespace

TEST(RomsetTable, MatchesTheRomListInTheSourceTree) {
    std::vector<crcpack_list_row_t> rows;
    std::string err;
    ASSERT_EQ(crcpack_read_list(QV_SOURCE_DIR "/data/romset.txt", &rows, &err), 0) << err;
    // Has to be an ASSERT, since the loop below indexes rows by the table's row count.
    ASSERT_EQ(rows.size(), size_t(KZ_ROMSET_ROWS));
    for (int i = 0; i < KZ_ROMSET_ROWS; i++) {
        EXPECT_EQ(rows[i].crc, kz_romset_table[i].crc) << "row " << i;
        EXPECT_EQ(rows[i].name, kz_romset_table[i].name) << "row " << i;
    }
}

TEST(RomsetTable, PlacementColumns) {
    struct Col {
        int region, mode;
        uint64_t offset, size;
    };
    // The modes are written as plain numbers, so renumbering the placement constants fails here.
    // Offsets and sizes must fit together: row 12 puts 0x200000 bytes on every second byte and so
    // spans 0x400000, which is where row 13 starts, and row 13 ends at 0x800000, the size of the
    // region.
    const Col want[KZ_ROMSET_ROWS] = {
        {ROM_PROGRAM, 2, 0, 0x40000},      {ROM_PROGRAM, 2, 1, 0x40000},
        {ROM_PROGRAM, 2, 2, 0x40000},      {ROM_PROGRAM, 2, 3, 0x40000},
        {ROM_SPR_GFX4, 1, 0, 0x100000},    {ROM_SPR_GFX4, 1, 1, 0x100000},
        {ROM_SPR_GFX2, 0, 0, 0x100000},    {ROM_PF_GFX4, 3, 0, 0x100000},
        {ROM_PF_GFX4, 3, 2, 0x100000},     {ROM_PF_GFX2, 0, 0, 0x100000},
        {ROM_SOUND, 1, 0x100000, 0x40000}, {ROM_SOUND, 1, 0x100001, 0x40000},
        {ROM_SAMPLES, 1, 0, 0x200000},     {ROM_SAMPLES, 1, 0x400000, 0x200000},
    };
    const uint64_t sizes[ROM_REGION_COUNT] = {0x200000, 0x200000, 0x100000, 0x200000,
                                              0x100000, 0x180000, 0x800000};
    for (int i = 0; i < ROM_REGION_COUNT; i++)
        EXPECT_EQ(kz_romset_region_size[i], sizes[i]) << "region " << i;
    for (int i = 0; i < KZ_ROMSET_ROWS; i++) {
        const kz_romset_row_t& t = kz_romset_table[i];
        EXPECT_EQ(t.region, want[i].region) << "row " << i;
        EXPECT_EQ(t.mode, want[i].mode) << "row " << i;
        EXPECT_EQ(t.offset, want[i].offset) << "row " << i;
        EXPECT_EQ(t.size, want[i].size) << "row " << i;
    }
}

// Three gaps are checked by address as well as through the reference image. The four program files
// of 0x40000 bytes fill only the first 0x100000, the sound files start at 0x100000, and the sample
// files take the even bytes only.
TEST(RomsetLoad, PlacesEveryRowAndLeavesUncoveredBytesZero) {
    Regions g;
    // A successful load must leave the message buffer alone, so it starts with text that would
    // show any write.
    char err[256] = "untouched";
    ASSERT_EQ(kz_romset_load(g.r, write_zip(good_set(), "good.zip").c_str(), err, sizeof err), 0) << err;
    EXPECT_STREQ(err, "untouched");
    expect_image(g.r);
    // The edges the board relies on.
    for (uint64_t a = 0x100000; a < 0x200000; a++) ASSERT_EQ(g.r[ROM_PROGRAM].data[a], 0) << std::hex << a;
    for (uint64_t a = 0; a < 0x100000; a++) ASSERT_EQ(g.r[ROM_SOUND].data[a], 0) << std::hex << a;
    for (uint64_t a = 1; a < 0x800000; a += 2) ASSERT_EQ(g.r[ROM_SAMPLES].data[a], 0) << std::hex << a;
    // Program longs are assembled from the four program files, row k giving byte k.
    const uint8_t* p = g.r[ROM_PROGRAM].data;
    // Row k supplies bytes k, k + 4, k + 8 and so on. Byte 1 of row 0 therefore lands at 0 + 4 =
    // 4, and byte 1 of row 3 at 3 + 4 = 7.
    EXPECT_EQ(p[4], row_file(0)[1]);
    EXPECT_EQ(p[7], row_file(3)[1]);
}

// Each edit gets a fresh good set and changes something the loader must tolerate. The image has to
// come out the same as for the plain set.
TEST(RomsetLoad, ArchivesThatLoad) {
    using Edit = std::function<void(std::vector<crcpack_entry_t>&)>;
    struct Case {
        const char* what;
        Edit edit;
    };
    const Case cases[] = {
        {"deflated entries", [](auto& s) { s = good_set(true); }},
        {"other names, reversed order",
         [](auto& s) {
             // With both the order and the names changed, only the CRC-32 still ties an entry to
             // its row.
             std::reverse(s.begin(), s.end());
             for (size_t i = 0; i < s.size(); i++) s[i].name = "renamed/" + std::to_string(i) + ".rom";
         }},
        {"extra entries around them",
         [](auto& s) {
             crcpack_entry_t extra;
             extra.name = "readme.txt";
             extra.data = {'h', 'i'};
             s.insert(s.begin(), extra);
             extra.name = "notes/";
             extra.data.clear();
             s.push_back(extra);
         }},
        {"a directory entry with a matching CRC-32 before the file",
         [](auto& s) {
             // Both decoys stand before the real files and carry a row's CRC-32, so a loader that
             // took the first match without skipping directories would pick them. The first is a
             // directory by the slash ending its name, the second only by its attribute.
             crcpack_entry_t dir;
             dir.name = "sub/";
             dir.override_crc = true;
             dir.crc = kz_romset_table[4].crc;
             dir.override_size = true;
             dir.size = static_cast<uint32_t>(kz_romset_table[4].size);
             // Copied before the insert below, which moves every entry up by two and would make
             // s[6] another row's file.
             crcpack_entry_t attr = s[6];
             attr.name = "flagged";
             attr.directory = true; // MS-DOS directory attribute on a plain name
             attr.data.resize(10);
             attr.override_crc = true;
             attr.crc = kz_romset_table[6].crc;
             s.insert(s.begin(), {dir, attr});
         }},
        {"a second entry with a row's CRC-32 after the right one",
         [](auto& s) {
             // The first file entry with a row's CRC-32 is the one used. This five-byte copy comes
             // last and must be ignored; fail_cases has the opposite order, where the wrong copy
             // comes first and the load fails.
             crcpack_entry_t dup = s[9];
             dup.name = "dup.bin";
             dup.data.resize(5);
             dup.override_crc = true;
             dup.crc = kz_romset_table[9].crc;
             s.push_back(dup);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<crcpack_entry_t> set = good_set();
        c.edit(set);
        Regions g;
        char err[256] = "";
        ASSERT_EQ(kz_romset_load(g.r, write_zip(set, "loads.zip").c_str(), err, sizeof err), 0) << err;
        const auto& img = reference_image();
        for (int i = 0; i < ROM_REGION_COUNT; i++)
            ASSERT_EQ(memcmp(g.r[i].data, img[i].data(), img[i].size()), 0) << "region " << i;
    }
}

namespace {

// One archive that must be refused. The message is a function of the path because the texts about
// opening a file quote it.
struct FailCase {
    const char* what;
    std::function<std::string()> make; // returns the archive path
    std::function<std::string(const std::string&)> message;
};

// Every call writes the same broken.zip, so an archive must be loaded before the next one is made.
// The deflate flag goes to good_set and so applies to the set as it is before the edit.
std::string with_set(const std::function<void(std::vector<crcpack_entry_t>&)>& edit, bool deflate = false) {
    std::vector<crcpack_entry_t> s = good_set(deflate);
    edit(s);
    return write_zip(s, "broken.zip");
}

// Building the list creates no files. Each make runs in the test's loop, just before its own load.
std::vector<FailCase> fail_cases() {
    // For messages that don't depend on the archive's path; the argument is ignored.
    auto fixed = [](std::string m) { return [m](const std::string&) { return m; }; };
    // libzip's error code, then its own words for it.
    auto cannot_open = [](int code, std::string reason) {
        return [code, reason](const std::string& path) {
            return "cannot open zip '" + path + "' (libzip " + std::to_string(code) + "): " + reason;
        };
    };
    auto not_a_file = [](std::string kind) {
        return [kind](const std::string& path) {
            return "cannot open zip '" + path + "': it is " + kind + ", not a regular file";
        };
    };
    return {
        {"missing file", [] { return temp_path("does-not-exist.zip"); }, cannot_open(9, "No such file")},
        // The message stays one line and short: a line feed is shown as \n, a long name is cut
        // after its first 80 bytes and ends in "...".
        {"missing file whose name holds a line feed", [] { return temp_path("line\nfeed.zip"); },
         [](const std::string& path) {
             // The expected text holds a backslash and the letter n, two characters, where the
             // path has one line feed.
             std::string shown;
             for (char c : path) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
             return "cannot open zip '" + shown + "' (libzip 9): No such file";
         }},
        {"missing file with a long name", [] { return temp_path(std::string(120, 'n') + ".zip"); },
         [](const std::string& path) {
             // The 80 bytes are counted from the start of the whole path, folders included, not
             // from the file name. The 120 letters make the path long enough to be cut wherever
             // the temporary folder is.
             return "cannot open zip '" + path.substr(0, 80) + "...' (libzip 9): No such file";
         }},
        {"not a zip", [] { return write_bytes(std::vector<uint8_t>(4096, 0x5A), "text.zip"); },
         cannot_open(19, "Not a zip archive")},
        // What is no regular file is named for what it is and never opened: a FIFO would keep the
        // load waiting for a writer.
        {"a folder",
         [] {
             const std::string path = temp_path("folder.zip");
             std::filesystem::create_directory(path);
             return path;
         },
         not_a_file("a folder")},
        {"a FIFO",
         [] {
             const std::string path = temp_path("fifo.zip");
             mkfifo(path.c_str(), 0644);
             return path;
         },
         not_a_file("a FIFO")},
        {"a socket",
         [] {
             const std::string path = temp_path("socket.zip");
             qv_special_files::make_socket(path);
             return path;
         },
         not_a_file("a socket")},
        {"truncated archive",
         [] {
             // A zip keeps its central directory at the end, so dropping the second half removes
             // it and libzip no longer recognises an archive.
             std::vector<uint8_t> z = crcpack_zip_bytes(good_set());
             z.resize(z.size() / 2);
             return write_bytes(z, "truncated.zip");
         },
         cannot_open(19, "Not a zip archive")},
        {"archive without entries", [] { return write_zip({}, "empty.zip"); },
         fixed(missing_lines(all_rows()))},
        {"zero-length archive file", [] { return write_bytes({}, "zero.zip"); },
         cannot_open(19, "Not a zip archive")},
        {"a row missing", [] { return with_set([](auto& s) { s.erase(s.begin() + 5); }); },
         fixed(missing_msg(5))},
        {"the last row missing", [] { return with_set([](auto& s) { s.pop_back(); }); },
         fixed(missing_msg(13))},
        {"only a directory has the row's CRC-32",
         [] {
             return with_set([](auto& s) {
                 // The data and its CRC-32 stay right, yet a directory entry can't stand in for a
                 // file, so the row counts as missing and not as badly sized.
                 s[2].name = "rom02/";
                 s[2].directory = true;
             });
         },
         fixed(missing_msg(2))},
        {"one byte too long",
         [] { return with_set([](auto& s) { s[3].data = row_file_sized(3, kz_romset_table[3].size + 1); }); },
         fixed(size_msg(3, 0x40001))},
        {"one byte short, deflated",
         [] {
             // Row 8 is 0x100000 bytes long, so one byte less is reported as 0xFFFFF. No CRC
             // override is needed here, as the entry is still matched to its row.
             return with_set([](auto& s) { s[8].data = row_file_sized(8, kz_romset_table[8].size - 1); },
                             true);
         },
         fixed(size_msg(8, 0xFFFFF))},
        {"zero-length entry with the row's CRC-32",
         [] {
             return with_set([](auto& s) {
                 // Empty data has a CRC-32 of 0, so the row's value is written over it; without
                 // that the entry wouldn't match and the row would be reported as missing.
                 s[0].data.clear();
                 s[0].override_crc = true;
                 s[0].crc = kz_romset_table[0].crc;
             });
         },
         fixed(size_msg(0, 0))},
        {"huge recorded size",
         [] {
             return with_set([](auto& s) {
                 // Only the recorded size is false. The loader must judge by it and report
                 // 4294967280 bytes, although the data in the archive is the normal file.
                 s[12].override_size = true;
                 s[12].size = 0xFFFFFFF0u;
             });
         },
         fixed(size_msg(12, 0xFFFFFFF0u))},
        {"recorded size right, data longer (deflated)",
         [] {
             return with_set(
                 [](auto& s) {
                     // The recorded size passes the size check and the fault shows only when the
                     // data is unpacked, 100 bytes longer than stated. That makes it an extraction
                     // failure, reported with 0 bytes.
                     s[10].data = row_file_sized(10, kz_romset_table[10].size + 100);
                     s[10].override_size = true;
                     s[10].size = static_cast<uint32_t>(kz_romset_table[10].size);
                 },
                 true);
         },
         fixed(size_msg(10, 0))},
        {"stored CRC-32 does not match the data",
         [] {
             return with_set([](auto& s) {
                 // Changing a byte changes the real CRC-32, so the row's value is recorded by hand
                 // to keep the entry matched. The mismatch then comes to light when the data is
                 // read.
                 s[7].data[1000] ^= 0xFF;
                 s[7].override_crc = true;
                 s[7].crc = kz_romset_table[7].crc;
             });
         },
         fixed(size_msg(7, 0))},
        {"stored CRC-32 does not match the deflated data",
         [] {
             return with_set(
                 [](auto& s) {
                     s[11].data[0] ^= 1;
                     s[11].override_crc = true;
                     s[11].crc = kz_romset_table[11].crc;
                 },
                 true);
         },
         fixed(size_msg(11, 0))},
        {"duplicate CRC-32, the first entry of the wrong size",
         [] {
             return with_set([](auto& s) {
                 // The 100-byte copy goes in front of the good entry. The first match decides, and
                 // the loader doesn't go on to look for a better one.
                 crcpack_entry_t dup = s[6];
                 dup.data = row_file_sized(6, 100);
                 s.insert(s.begin(), dup);
             });
         },
         fixed(size_msg(6, 100))},
        {"every failing row is named, in table order",
         [] {
             return with_set([](auto& s) {
                 // Row 1 is changed and row 2 removed, so the two kinds of message have to appear
                 // together, in table order and separated by one line feed.
                 s[1].data = row_file_sized(1, 17);
                 s.erase(s.begin() + 2);
             });
         },
         fixed(size_msg(1, 17) + "\n" + missing_msg(2))},
    };
}

} // namespace

TEST(RomsetLoad, EveryFailureHasItsMessageAndFreesEverything) {
    const qv_special_files::WaitGuard guard(60); // a load that waits on the FIFO ends the test
    for (const FailCase& c : fail_cases()) {
        SCOPED_TRACE(c.what);
        // Made before the Regions object exists, so that nothing can leave the scope with r still
        // unloaded.
        std::string path = c.make();
        Regions g;
        char err[KZ_ROMSET_ERROR_SIZE];
        // With no zero byte in the buffer beforehand, a terminator found afterwards must have been
        // written by the loader.
        memset(err, 'X', sizeof err);
        ASSERT_EQ(kz_romset_load(g.r, path.c_str(), err, sizeof err), -1);
        ASSERT_NE(memchr(err, '\0', sizeof err), nullptr) << "message not terminated";
        EXPECT_EQ(std::string(err), c.message(path));
        EXPECT_TRUE(all_zeroed(g.r));
    }
}

// A set is mended in one go: the load goes on past a faulty file and names every one, each with
// its own line, in the order of the ROM list.
TEST(RomsetLoad, EveryFaultyFileIsNamed) {
    using Edit = std::function<void(std::vector<crcpack_entry_t>&)>;
    struct Case {
        const char* what;
        Edit edit;
        std::string message;
    };
    const Case cases[] = {
        {"two files missing",
         [](auto& s) {
             // The higher index is erased first. Erasing 3 first would move row 9 to index 8, and
             // the second erase would take row 10 instead.
             s.erase(s.begin() + 9);
             s.erase(s.begin() + 3);
         },
         missing_lines({3, 9})},
        {"two files missing, the archive in another order",
         [](auto& s) {
             s.erase(s.begin() + 12);
             s.erase(s.begin() + 0);
             // The expected order stays 0, 12 even though the archive now runs backwards: the
             // messages follow the table, not the entries.
             std::reverse(s.begin(), s.end());
         },
         missing_lines({0, 12})},
        {"every file missing, another file there",
         [](auto& s) {
             crcpack_entry_t other;
             other.name = "readme.txt";
             other.data = {'h', 'i'};
             s = {other};
         },
         missing_lines(all_rows())},
        {"missing, too long and corrupt together",
         [](auto& s) {
             // Row 11 is changed before the erase at 5, which moves it down to index 10. Row 2
             // lies below the gap and can be changed afterwards.
             s[11].data[0] ^= 1;
             s[11].override_crc = true;
             s[11].crc = kz_romset_table[11].crc;
             s.erase(s.begin() + 5);
             s[2].data = row_file_sized(2, kz_romset_table[2].size + 1);
         },
         size_msg(2, 0x40001) + "\n" + missing_msg(5) + "\n" + size_msg(11, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<crcpack_entry_t> set = good_set();
        c.edit(set);
        Regions g;
        char err[KZ_ROMSET_ERROR_SIZE];
        memset(err, 'X', sizeof err);
        ASSERT_EQ(kz_romset_load(g.r, write_zip(set, "faulty.zip").c_str(), err, sizeof err), -1);
        ASSERT_NE(memchr(err, '\0', sizeof err), nullptr) << "message not terminated";
        EXPECT_EQ(std::string(err), c.message);
        EXPECT_TRUE(all_zeroed(g.r));
    }
}

// An archive without entries gives a long message, one line for each row, which is then cut to
// several buffer sizes. The same regions can be passed in again because each failed load leaves
// them zeroed.
TEST(RomsetLoad, MessageRespectsTheBufferAndANullBuffer) {
    std::string path = write_zip({}, "empty.zip");
    Regions g;
    char small[12];
    memset(small, 'X', sizeof small);
    // The loader is told 8 of the 12 bytes, which leaves room for the seven letters of "missing"
    // and the terminator in small[7]. small[8] is the first byte it must not touch.
    ASSERT_EQ(kz_romset_load(g.r, path.c_str(), small, 8), -1);
    EXPECT_STREQ(small, "missing");
    EXPECT_EQ(small[8], 'X') << "wrote past the given size";
    small[0] = 'Q';
    // With a size of 0 there is no room even for a terminator, so the first byte must survive.
    ASSERT_EQ(kz_romset_load(g.r, path.c_str(), small, 0), -1);
    EXPECT_EQ(small[0], 'Q');
    ASSERT_EQ(kz_romset_load(g.r, path.c_str(), nullptr, 100), -1);
    EXPECT_TRUE(all_zeroed(g.r));
    // Room for the first line and one byte more: that line whole, no separator left hanging.
    const std::string first = missing_msg(0);
    // The two spare bytes would hold a line feed and the terminator, but nothing of the second
    // line. The loader must then drop the separator as well.
    std::vector<char> room(first.size() + 2, 'X');
    ASSERT_EQ(kz_romset_load(g.r, path.c_str(), room.data(), room.size()), -1);
    EXPECT_STREQ(room.data(), first.c_str());
}

namespace {
// Zero-based number of the allocation that is to fail. Calls are counted from 0, so -1 never
// matches and every request goes through.
int alloc_fail_at = -1;
int alloc_calls = 0;
size_t alloc_largest = 0;
void* counting_calloc(size_t n, size_t size) {
    // Noted before the failure check, so a refused request counts towards the largest too.
    alloc_largest = std::max(alloc_largest, n * size);
    if (alloc_calls++ == alloc_fail_at) return nullptr;
    return calloc(n, size);
}
// Puts counting_calloc in the loader's place for allocating and resets the counters; the
// destructor puts calloc back even when an ASSERT leaves the test early. The counters are shared
// globals, so only one hook may be alive at a time.
struct AllocHook {
    AllocHook(int fail_at) {
        alloc_fail_at = fail_at;
        alloc_calls = 0;
        alloc_largest = 0;
        kz_romset_calloc = counting_calloc;
    }
    ~AllocHook() { kz_romset_calloc = calloc; }
};
} // namespace

TEST(RomsetLoad, OutOfMemoryAtEveryAllocationSaysSoAndFreesEverything) {
    std::string path = write_zip(good_set(), "good.zip");
    // The first load fails nothing and only counts the allocations. The loop then repeats the load
    // once for each of them, so every point where memory can run out is reached.
    int total;
    {
        AllocHook h(-1);
        Regions g;
        ASSERT_EQ(kz_romset_load(g.r, path.c_str(), nullptr, 0), 0);
        total = alloc_calls;
    }
    // One allocation for each region and one for each file. A new allocation in the loader that
    // goes through this hook changes the sum and must be added here.
    ASSERT_EQ(total, ROM_REGION_COUNT + KZ_ROMSET_ROWS);
    for (int at = 0; at < total; at++) {
        SCOPED_TRACE("allocation " + std::to_string(at));
        AllocHook h(at);
        Regions g;
        char err[256] = "";
        ASSERT_EQ(kz_romset_load(g.r, path.c_str(), err, sizeof err), -1);
        // rfind with position 0 tests for a prefix; whatever follows "out of memory" is left open.
        EXPECT_EQ(std::string(err).rfind("out of memory", 0), 0u) << err;
        EXPECT_TRUE(all_zeroed(g.r));
    }
}

// The allocation count is the evidence here: the row with the false size must be turned down
// before a buffer is requested for it, which leaves one allocation fewer than in a good load.
TEST(RomsetLoad, HugeRecordedSizeIsRefusedBeforeAnythingIsExtracted) {
    std::vector<crcpack_entry_t> s = good_set();
    s[0].override_size = true;
    s[0].size = 0xFFFFFFF0u;
    std::string path = write_zip(s, "huge.zip");
    AllocHook h(-1);
    Regions g;
    ASSERT_EQ(kz_romset_load(g.r, path.c_str(), nullptr, 0), -1);
    // The other thirteen files are still read, each into a buffer of its own size.
    EXPECT_EQ(alloc_calls, ROM_REGION_COUNT + KZ_ROMSET_ROWS - 1) << "allocated an extraction buffer";
    // 0x800000 is the size of the largest region. A request based on the recorded size would be
    // close to 4 GiB and stand out at once.
    EXPECT_LE(alloc_largest, size_t(0x800000));
}

// Covers freeing regions that were never loaded, loading into regions that have been freed, and
// freeing twice in a row.
TEST(RomsetFree, ZeroesAndIsSafeOnZeroedRegions) {
    rom_region_t r[ROM_REGION_COUNT] = {};
    kz_romset_free(r);
    EXPECT_TRUE(all_zeroed(r));
    ASSERT_EQ(kz_romset_load(r, write_zip(good_set(), "good.zip").c_str(), nullptr, 0), 0);
    kz_romset_free(r);
    EXPECT_TRUE(all_zeroed(r));
    kz_romset_free(r);
}

TEST(RomsetPlace, ModesAndAnUnknownMode) {
    const uint8_t b[4] = {1, 2, 3, 4};
    struct Case {
        int mode;
        uint64_t offset;
        std::vector<uint8_t> want;
    };
    // Four bytes go into 16. EVERY4 at offset 2 uses 2, 6, 10 and 14; PAIRS4 at offset 2 keeps two
    // bytes together and then skips two, so it uses 2, 3, 6 and 7. Mode 4 is unknown and must
    // write nothing.
    const Case cases[] = {
        {KZ_PLACE_COPY, 1, {0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {KZ_PLACE_EVERY2, 1, {0, 1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
        {KZ_PLACE_EVERY4, 2, {0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0}},
        {KZ_PLACE_PAIRS4, 2, {0, 0, 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
        {4, 0, std::vector<uint8_t>(16, 0)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> mem(16, 0);
        // The region points straight into mem, which keeps ownership, so it must not be passed to
        // kz_romset_free.
        rom_region_t r = {mem.data(), mem.size()};
        kz_romset_place(&r, c.mode, c.offset, b, 4);
        EXPECT_EQ(mem, c.want) << "mode " << c.mode;
    }
}
