// The program with a profile file it cannot read, or one that is no regular file or too long: the
// file is named with the reason, shown on one line, and the run goes on; of a long one, only the
// whole lines within the limit are used.
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace qv_program_run;

namespace {

// A set whose program calls the recompiled routine at 0x000464 once and then idles; at that address
// it has a return of its own, so the interpreter's run of the call comes straight back. The native
// report lists the routine only where its recompiled code ran in its place.
const std::string& routine_call_set() {
    static const std::string path = [] {
        const uint32_t start = 0x400;
        std::vector<uint8_t> program = romset_fixture::program_image(0x420000, start);
        const uint8_t code[] = {
            0x4E, 0xB9, 0x00, 0x00, 0x04, 0x64, // jsr $000464
            0x60, 0xFE,                         // bra.s to itself
        };
        std::copy(std::begin(code), std::end(code), program.begin() + start);
        program[0x464] = 0x4E; // rts
        program[0x465] = 0x75;
        return romset_fixture::write_program_set(program, "call464.zip");
    }();
    return path;
}

} // namespace

TEST_F(Program, ProfileThatCannotBeReadIsNamedWithItsReason) {
    // A folder opens as a file would; only its read fails. Its name holds a tab, shown escaped.
    fs::create_directory(dir / "prof\tdir");
    RunResult r =
        run(dir, "", "'" + idle_set() + "' --native-profile \"$(printf 'prof\\tdir')\" --headless 1 out.ppm");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("\ncannot read profile prof\\tdir: Is a directory\nrecompiled game code enabled\n"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(dir / "out.ppm")) << "the run goes on without the profile";
}

// A file that reads but holds no line for a recompiled routine (a ROM set given as the profile)
// lets no routine run natively: that is said, and a profile with such a line says nothing.
TEST_F(Program, ProfileWithoutARoutineIsNamed) {
    struct Case {
        const char* what;
        std::string text;
        bool named;
    } const cases[] = {
        {"not a profile", "PK\x03\x04 this is a zip, not a profile\n", true},
        {"only a comment", "# addr\tstatus\tavg_cycles\n", true},
        {"a routine's line", "000464\tclean\t40\n", false},
    };
    const std::string line = "profile p.tsv has no line for a recompiled routine; no routine runs natively\n";
    for (const Case& c : cases) {
        std::ofstream(dir / "p.tsv", std::ios::binary) << c.text;
        RunResult r = run(dir, "", "'" + idle_set() + "' --native-profile p.tsv --headless 1 out.ppm");
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.find(line) != std::string::npos, c.named) << c.what << "\n" << r.err;
    }
}

// A name that is no regular file is never opened and a file is read up to 1 MiB, so no profile
// makes the start wait or read for ever; each is named and the run goes on. A run that waits fails
// by the time limit rather than keeping the suite.
TEST_F(Program, ProfileThatIsNoFileOrTooLongDoesNotHoldTheStart) {
    ASSERT_EQ(mkfifo((dir / "pf").c_str(), 0644), 0) << std::strerror(errno);
    // A node with the numbers of the zero device, which gives bytes for ever.
    const bool have_device = mknod((dir / "zero").c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;
    {
        std::ofstream big(dir / "big.tsv", std::ios::binary);
        big << "000464\tclean\t40\n";
    }
    std::filesystem::resize_file(dir / "big.tsv", 2147483648ull); // 2 GiB, most of it a hole
    struct Case {
        const char* what;
        std::string profile, line;
    } const cases[] = {
        {"a FIFO", "pf", "cannot read profile pf: it is a FIFO, not a regular file"},
        {"a device", "zero", "cannot read profile zero: it is a character device, not a regular file"},
        {"2 GiB", "big.tsv", "profile big.tsv is 2147483648 bytes; only its first 1 MiB is read"},
    };
    for (const Case& c : cases) {
        if (c.profile == "zero" && !have_device) continue;
        SCOPED_TRACE(c.what);
        RunResult r = run(dir, "timeout -s KILL 120",
                          "'" + idle_set() + "' --native-profile " + c.profile + " --headless 1 out.ppm");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("\n" + c.line + "\n"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::exists(dir / "out.ppm")) << "the run goes on without the profile";
        fs::remove(dir / "out.ppm");
    }
    // A run refused for its files does not look at the profile at all.
    RunResult r = run(dir, "timeout -s KILL 120",
                      "'" + idle_set() + "' --native-profile pf --headless 1 same.out --wav same.out");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(last_line(r.err), "quillorvane: --wav names the same file as the picture: same.out");
    EXPECT_EQ(r.err.find("profile"), std::string::npos) << r.err;
    if (!have_device) GTEST_SKIP() << "the device row did not run: cannot make a device node here";
}

// Two files that are only read may be one: the ROM set or settings.ini given as the profile is
// read as one, named for having no routine's line, and the run goes on.
TEST_F(Program, AProfileThatIsAnotherFileReadIsNoClash) {
    fs::copy_file(idle_set(), dir / "set.zip");
    std::ofstream(dir / "settings.ini") << "volume=7\n";
    for (const std::string profile : {"set.zip", "settings.ini"}) {
        SCOPED_TRACE(profile);
        RunResult r = run(dir, "", "--native-profile " + profile + " --headless 1 out.ppm set.zip");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("names the same file"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("profile " + profile + " has no line for a recompiled routine"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(fs::exists(dir / "out.ppm"));
        fs::remove(dir / "out.ppm");
    }
}

// Only the whole lines of the first 1 MiB of a profile are used. A line the limit cuts where its
// start still reads as a record (a clean line for the routine at 0x000464, the rest of its count
// beyond the limit) is left out, so that routine stays interpreted as one the profile does not
// list; the same line whole lets it run. The other record, whole, is used either way.
TEST_F(Program, AProfileLineCutByTheLimitIsNotUsed) {
    constexpr size_t LIMIT = 1024 * 1024;
    const std::string other = "003876\tclean\t40\n";
    const std::string allowed = "000464\tclean\t40";
    std::string cut = other;
    while (cut.size() + allowed.size() < LIMIT) {
        const size_t room = LIMIT - allowed.size() - cut.size();
        cut += room > 64 ? "# " + std::string(61, '-') + "\n" : std::string(room - 1, '#') + "\n";
    }
    ASSERT_EQ(cut.size() + allowed.size(), LIMIT);
    cut += allowed + "000000000000\n"; // the limit falls after "40"
    struct Case {
        const char* what;
        std::string text;
        bool runs; // the routine at 0x000464 runs natively
        bool named_cut;
    } const cases[] = {
        {"the line whole", other + allowed + "\n", true, false},
        {"the line cut by the limit", cut, false, true},
    };
    const std::string named =
        "profile p.tsv is " + std::to_string(cut.size()) + " bytes; only its first 1 MiB is read";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir / "p.tsv", std::ios::binary) << c.text;
        RunResult r =
            run(dir, "timeout -s KILL 120",
                "'" + routine_call_set() + "' --native-profile p.tsv --native-report --headless 2 out.ppm");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find("\n  000464 ") != std::string::npos, c.runs) << r.out;
        if (c.named_cut) {
            EXPECT_TRUE(said_once(r.err, named));
        } else {
            EXPECT_EQ(r.err.find("only its first 1 MiB"), std::string::npos) << r.err;
        }
        EXPECT_EQ(r.err.find("has no line for a recompiled routine"), std::string::npos) << r.err;
    }
}
