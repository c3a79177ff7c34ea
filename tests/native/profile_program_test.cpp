// The program with a profile file it cannot read: the file is named with the reason, shown on one
// line, and the run goes on.
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace qv_program_run;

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
