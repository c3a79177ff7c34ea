// The program with a profile file it cannot read: the file is named with the reason, shown on one
// line, and the run goes on.
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <filesystem>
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
