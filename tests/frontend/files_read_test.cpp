// Every file a run reads is looked at before it is opened: a name that is no regular file (a FIFO,
// a device, a socket) is named with what it is and never opened in a way that waits. The run goes
// on without it where it can (the drawn panel art) and is refused where it cannot (the ROM set).
// Each run has a time limit, so that one that waits fails its test instead of keeping the suite.
#include "support/program_run.h"
#include "support/special_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>

using namespace qv_program_run;

namespace {

// A windowed run that ends by itself with its menu shot, under SDL's dummy drivers.
const std::string WINDOW = "timeout -s KILL 120 env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                           "KZ_RENDERER=software KZ_MENU_SHOT=shot.bmp";
// What a run that waited for ever ends with: the time limit's signal.
constexpr int KILLED = 128 + SIGKILL;

bool make_fifo(const fs::path& p) {
    fs::create_directories(p.parent_path());
    return mkfifo(p.c_str(), 0644) == 0;
}

} // namespace

// Panel art that is a FIFO, beside the run or in ../assets/ (a folder any user may make where the
// run starts in the shared temporary folder), in a window and in the bezel preview: each is named
// and passed over, the drawn art takes its place, and the run ends by itself.
TEST_F(Program, PanelArtThatIsNoFileIsPassedOver) {
    struct Case {
        const char* what;
        std::vector<std::string> fifos; // relative to the run's folder
        std::string env, args, made;    // the file the run makes when it ends well
        std::vector<std::string> lines;
    } cases[] = {
        {"both art files FIFOs, in a window",
         {"bezel-left.bmp", "bezel-right.bmp"},
         WINDOW,
         "'" + idle_set() + "'",
         "shot.bmp",
         {"cannot read bezel art bezel-left.bmp: it is a FIFO, not a regular file",
          "cannot read bezel art bezel-right.bmp: it is a FIFO, not a regular file"}},
        {"one in ../assets/, in a window",
         {"../assets/bezel-right.bmp"},
         WINDOW,
         "'" + idle_set() + "'",
         "shot.bmp",
         {"cannot read bezel art ../assets/bezel-right.bmp: it is a FIFO, not a regular file"}},
        {"the preview",
         {"bezel-left.bmp", "../../assets/bezel-right.bmp"},
         "timeout -s KILL 120 env SDL_VIDEODRIVER=dummy",
         "--bezel-preview b.bmp",
         "b.bmp",
         {"cannot read bezel art bezel-left.bmp: it is a FIFO, not a regular file",
          "cannot read bezel art ../../assets/bezel-right.bmp: it is a FIFO, not a regular file"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path here = dir / ("t" + std::to_string(n++)) / "a" / "run";
        fs::create_directories(here);
        for (const std::string& f : c.fifos) ASSERT_TRUE(make_fifo(here / f)) << f << ": " << std::strerror(errno);
        RunResult r = run(here, c.env, c.args);
        EXPECT_NE(r.status, KILLED) << "the run waited\n" << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        for (const std::string& line : c.lines) EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("bezel art: "), std::string::npos) << "no image was loaded\n" << r.err;
        EXPECT_TRUE(fs::exists(here / c.made)) << r.err;
    }
}

// A ROM set that is no regular file cannot be played: it is named with what it is, whether given
// or found in the folder, and the run ends with status 1 at once.
TEST_F(Program, AROMSetThatIsNoFileIsRefused) {
    ASSERT_TRUE(make_fifo(dir / "f.zip"));
    ASSERT_TRUE(qv_special_files::make_socket(dir / "s.zip"));
    fs::create_directory(dir / "d.zip");
    fs::create_directory(dir / "found");
    ASSERT_TRUE(make_fifo(dir / "found" / "vindaroq.zip"));
    struct Case {
        std::string folder, args, line;
    } cases[] = {
        {".", "--headless 1 p.ppm f.zip", "Quillorvane: cannot open zip 'f.zip': it is a FIFO, not a regular file"},
        {".", "--headless 1 p.ppm s.zip", "Quillorvane: cannot open zip 's.zip': it is a socket, not a regular file"},
        {".", "--headless 1 p.ppm d.zip", "Quillorvane: cannot open zip 'd.zip': it is a folder, not a regular file"},
        {"found", "--headless 1 p.ppm",
         "Quillorvane: cannot open zip 'vindaroq.zip': it is a FIFO, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        RunResult r = run(dir / c.folder, "timeout -s KILL 120", c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(last_line(r.err), c.line) << r.err;
        EXPECT_FALSE(fs::exists(dir / c.folder / "p.ppm"));
    }
}
