// Every file a run reads is looked at before it is opened: a name that is no regular file (a FIFO,
// a device, a socket) is named with what it is and never opened in a way that waits, and a file
// whose read would wait fails that read at once. The run goes on without it where it can (the
// drawn panel art, the kept files) and is refused where it cannot (the ROM set).
// Each run has a time limit, so that one that waits fails its test instead of keeping the suite.
#include "support/program_run.h"
#include "support/special_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
        for (const std::string& f : c.fifos)
            ASSERT_TRUE(make_fifo(here / f)) << f << ": " << std::strerror(errno);
        RunResult r = run(here, c.env, c.args);
        EXPECT_NE(r.status, KILLED) << "the run waited\n" << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << r.err;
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
        {".", "--headless 1 p.ppm f.zip",
         "Quillorvane: cannot open zip 'f.zip': it is a FIFO, not a regular file"},
        {".", "--headless 1 p.ppm s.zip",
         "Quillorvane: cannot open zip 's.zip': it is a socket, not a regular file"},
        {".", "--headless 1 p.ppm d.zip",
         "Quillorvane: cannot open zip 'd.zip': it is a folder, not a regular file"},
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

namespace {

// Sets the variables for the test's own process while it lives, so that a program it starts has them.
class Environment {
  public:
    explicit Environment(std::vector<std::pair<std::string, std::string>> vars) : vars_(std::move(vars)) {
        for (const auto& [name, value] : vars_) setenv(name.c_str(), value.c_str(), 1);
    }
    ~Environment() {
        for (const auto& [name, value] : vars_) unsetenv(name.c_str());
    }

  private:
    std::vector<std::pair<std::string, std::string>> vars_;
};

// Waits up to `seconds` for the child to end: its wait status, or -1 when it has not.
int wait_for(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 20; i++) {
        int status = 0;
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid) return status;
        if (got < 0) return -1;
        usleep(50000);
    }
    return -1;
}

} // namespace

// A windowed run caught writing into a FIFO whose reader takes nothing more (the pipe full) ends on
// a signal as any run does, with the file named as not written and both kept files saved: a
// work-RAM dump on the emulation thread, and the menu shot on the main thread ended by a hang-up.
TEST_F(Program, AWindowedRunWritingIntoAFullFIFOEndsOnASignal) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> env;
        std::string fifo;
        int sig;
        std::string line;
    } cases[] = {
        {"a work-RAM dump, SIGTERM",
         {{"KZ_WRAM_DUMP", "w"}, {"KZ_WRAM_EVERY", "30"}},
         "w_30.bin",
         SIGTERM,
         "quillorvane: cannot write w_30.bin: Interrupted system call"},
        {"the menu shot, SIGHUP",
         {{"KZ_MENU_SHOT", "shot.bmp"}},
         "shot.bmp",
         SIGHUP,
         "quillorvane: cannot write shot.bmp: Interrupted system call"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path here = dir / ("f" + std::to_string(n++));
        fs::create_directories(here);
        ASSERT_TRUE(make_fifo(here / c.fifo));
        // The test's end: the writer's open finds a reader, and its writes stop once the pipe is full.
        const int reader = open((here / c.fifo).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0) << std::strerror(errno);
        std::vector<std::pair<std::string, std::string>> env = {
            {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}, {"KZ_RENDERER", "software"}};
        env.insert(env.end(), c.env.begin(), c.env.end());
        pid_t pid;
        {
            const Environment set(env);
            pid = start_program(here, {idle_set()});
        }
        ASSERT_GT(pid, 0);
        // The write has begun once bytes wait in the pipe.
        bool writing = false;
        for (int i = 0; i < 120 * 20 && !writing; i++) {
            int waiting = 0;
            writing = ioctl(reader, FIONREAD, &waiting) == 0 && waiting > 0;
            if (!writing) usleep(50000);
        }
        usleep(300000); // into the write that waits
        kill(pid, c.sig);
        int status = wait_for(pid, 120);
        if (status == -1) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the signal did not end the run";
        }
        close(reader);
        const std::string err = qv_test_files::slurp(here / "err.txt");
        EXPECT_TRUE(writing) << "the file was never written\n" << err;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "wait status " << status << "\n" << err;
        EXPECT_NE(err.find(c.line), std::string::npos) << err;
        EXPECT_TRUE(fs::is_regular_file(here / "settings.ini")) << err;
        EXPECT_TRUE(fs::is_regular_file(here / "eeprom.nv")) << err;
    }
}

// A file of /proc reached through a link reads as a regular file whose read fails: it is named with
// the reason and the run goes on without it; an eeprom.nv that could not be read or put aside is
// not saved over, and the run says so and ends with status 1.
TEST_F(Program, AFileWhoseReadFailsIsNamedAndNotSavedOver) {
    struct Case {
        const char* link;
        int status;
        std::vector<std::string> lines;
    } cases[] = {
        {"bezel-left.bmp", 0, {"cannot read bezel art bezel-left.bmp: Input/output error"}},
        {"eeprom.nv",
         1,
         {"cannot read eeprom.nv: Input/output error; starting with a blank EEPROM",
          "cannot keep the old /proc/self/mem aside as /proc/self/mem.bad: No such file or directory; "
          "eeprom.nv is "
          "not saved"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path here = dir / ("p" + std::to_string(n++));
        fs::create_directories(here);
        fs::create_symlink("/proc/self/mem", here / c.link);
        RunResult r = run(here, WINDOW, "'" + idle_set() + "'");
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& line : c.lines)
            EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_symlink(here / c.link));
    }
}

// A kept file that links to a file of /proc whose read waits for data (/proc/kmsg, which root may
// read) fails its read at once: it is named with the system's reason and the run starts from the
// defaults or a blank EEPROM, where a read that waited would hold the start until the time limit.
TEST_F(Program, AKeptFileWhoseReadWouldWaitFailsAtOnce) {
    const int kmsg = open("/proc/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (kmsg < 0) GTEST_SKIP() << "cannot read /proc/kmsg: " << std::strerror(errno);
    struct Case {
        const char* link;
        std::string line;
    } const cases[] = {
        {"settings.ini",
         "cannot read settings.ini: Resource temporarily unavailable; starting with the default settings"},
        {"eeprom.nv",
         "cannot read eeprom.nv: Resource temporarily unavailable; starting with a blank EEPROM"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path here = dir / ("k" + std::to_string(n++));
        fs::create_directories(here);
        fs::create_symlink("/proc/kmsg", here / c.link);
        // What the kernel has logged is taken out first, as any reader of /proc/kmsg takes it, so
        // that the run's read meets no data (128 bytes waiting would fill an eeprom.nv) and waits.
        char buf[4096];
        while (read(kmsg, buf, sizeof buf) > 0) {
        }
        RunResult r = run(here, "timeout -s KILL 120", "'" + idle_set() + "' --headless 1 out.ppm");
        EXPECT_NE(r.status, KILLED) << "the run waited\n" << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(said_once(r.err, c.line));
        EXPECT_TRUE(fs::exists(here / "out.ppm")) << r.err;
        EXPECT_TRUE(fs::is_symlink(here / c.link));
    }
    close(kmsg);
}
