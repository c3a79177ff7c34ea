// crcpack: CRC-32 forcing at any place and the command-line packer's archive.
#include "board/romset.h"
#include "support/romset_fixture/romset_fixture.h"
#include "tools/crcpack/crcpack.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

TEST(Crcpack, Crc32MatchesZlib) {
    std::vector<uint8_t> v(1000);
    for (size_t i = 0; i < v.size(); i++) v[i] = static_cast<uint8_t>(i * 7 + 3);
    EXPECT_EQ(crcpack_crc32(v.data(), v.size()), crc32(0, v.data(), static_cast<uInt>(v.size())));
    EXPECT_EQ(crcpack_crc32(v.data(), 0), 0u);
    // The third argument carries on a running CRC: the CRC of bytes 0 to 9, passed in with the
    // other 990 bytes, must give the CRC of all 1000.
    EXPECT_EQ(crcpack_crc32(v.data() + 10, 990, crcpack_crc32(v.data(), 10)),
              crcpack_crc32(v.data(), v.size()));
}

// For each case crcpack_force may rewrite just the four bytes from c.at on. zlib, not
// crcpack_crc32, then confirms the target, so an error shared by crcpack's own routines can't
// hide.
TEST(Crcpack, ForcesAnyTargetAtAnyPlace) {
    struct Case {
        size_t size, at;
        uint32_t target;
    };
    // The places cover a buffer that is nothing but the patch (size 4), a patch at the start, one
    // in the middle, and one that ends exactly at the last byte (64 - 4 = 60).
    const Case cases[] = {
        {4, 0, 0x00000000u},   {4, 0, 0xFFFFFFFFu},   {64, 0, 0xDEADBEEFu},
        {64, 30, 0x12345678u}, {64, 60, 0xA28B2FC2u}, {100001, 50000, 0x80000001u},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> v(c.size);
        for (size_t i = 0; i < v.size(); i++) v[i] = static_cast<uint8_t>(i ^ (i >> 8));
        std::vector<uint8_t> orig = v;
        ASSERT_EQ(crcpack_force(v.data(), v.size(), c.at, c.target), 0);
        EXPECT_EQ(crc32(0, v.data(), static_cast<uInt>(v.size())), c.target)
            << "size " << c.size << " at " << c.at;
        for (size_t i = 0; i < v.size(); i++)
            if (i < c.at || i >= c.at + 4) {
                ASSERT_EQ(v[i], orig[i]) << "changed byte " << i;
            }
    }
    // The patch has to fit whole. At 5 in 8 bytes it would need bytes 5 to 8, one past the end,
    // and a 3-byte buffer has no room for it anywhere.
    std::vector<uint8_t> v(8);
    EXPECT_EQ(crcpack_force(v.data(), v.size(), 5, 1), -1);
    EXPECT_EQ(crcpack_force(v.data(), 3, 0, 1), -1);
    // A negative offset counts back from the end, so -4 in 8 bytes is 4. -9 falls before the
    // start, and 5 leaves three bytes where four are needed; both give -1.
    EXPECT_EQ(crcpack_patch_offset(8, -4), 4);
    EXPECT_EQ(crcpack_patch_offset(8, 4), 4);
    EXPECT_EQ(crcpack_patch_offset(8, -9), -1);
    EXPECT_EQ(crcpack_patch_offset(8, 5), -1);
}

TEST(Crcpack, ToolPacksFilesWithTheListsCrcsAndNames) {
    std::vector<std::string> files;
    for (int r = 0; r < KZ_ROMSET_ROWS; r++) {
        // Each input has its own length, 64 + r, so the size check below also shows that file r
        // became entry r.
        std::vector<uint8_t> small(64 + r, static_cast<uint8_t>(r));
        files.push_back(romset_fixture::write_bytes(small, "in" + std::to_string(r) + ".bin"));
    }
    std::string out = romset_fixture::temp_path("packed.zip");
    for (const char* mode : {"--patch-at 8", "--deflate"}) {
        SCOPED_TRACE(mode);
        std::string cmd =
            std::string(CRCPACK_TOOL) + " --list " QV_SOURCE_DIR "/data/romset.txt " + mode + " -o " + out;
        for (const std::string& f : files) cmd += " " + f;
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;

        int zerr = 0;
        zip_t* za = zip_open(out.c_str(), ZIP_RDONLY, &zerr);
        ASSERT_NE(za, nullptr) << zerr;
        ASSERT_EQ(zip_get_num_entries(za, 0), KZ_ROMSET_ROWS);
        for (int r = 0; r < KZ_ROMSET_ROWS; r++) {
            zip_stat_t st;
            ASSERT_EQ(zip_stat_index(za, r, 0, &st), 0);
            EXPECT_EQ(st.crc, kz_romset_table[r].crc) << "row " << r;
            EXPECT_STREQ(st.name, kz_romset_table[r].name);
            EXPECT_EQ(st.size, uint64_t(64 + r));
            // The buffer is one byte larger than the entry so that the read asks past its end.
            // libzip compares the CRC-32 when it reaches the end of the data, and a mismatch would
            // make zip_fread return -1.
            std::vector<uint8_t> got(st.size + 1);
            zip_file_t* zf = zip_fopen_index(za, r, 0);
            ASSERT_NE(zf, nullptr);
            ASSERT_EQ(zip_fread(zf, got.data(), got.size()), zip_int64_t(st.size)) << "CRC check on read";
            zip_fclose(zf);
        }
        zip_discard(za);
    }
    std::string bad = std::string(CRCPACK_TOOL) + " --list " QV_SOURCE_DIR "/data/romset.txt -o " + out +
                      " " + files[0] + " 2>/dev/null";
    EXPECT_NE(system(bad.c_str()), 0) << "one file for a fourteen-row list";
}
