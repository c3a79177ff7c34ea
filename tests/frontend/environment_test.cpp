// The environment variables end to end: a number not read whole is named once at start, with
// the value the run goes on with, in the run that reads it.
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

using namespace qv_program_run;

namespace {

struct Case {
    const char* env;  // one variable as set in front of the command
    const char* line; // what the run says of it; empty: nothing
};

} // namespace

// The variables a headless run reads: the sprite lag, and the board video's and the sound
// board's threads, which those parts read for themselves.
TEST_F(Program, HeadlessRunNamesVariablesNotReadWhole) {
    const Case cases[] = {
        {"KZ_SPRLAG=x", "quillorvane: KZ_SPRLAG=x is not a number; 0 used"},
        {"KZ_SPRLAG=2x", "quillorvane: KZ_SPRLAG=2x: text after the number; 2 used"},
        {"KZ_VIDEO_THREADS=abc",
         "quillorvane: KZ_VIDEO_THREADS=abc is not a number; 0 (threads by the processor count) used"},
        {"KZ_VIDEO_THREADS=4x", "quillorvane: KZ_VIDEO_THREADS=4x: text after the number; 4 used"},
        // At most 16 threads: the line says what the board video takes.
        {"KZ_VIDEO_THREADS=40x", "quillorvane: KZ_VIDEO_THREADS=40x: text after the number; 16 used"},
        {"KZ_AUDIO_THREAD=1O", "quillorvane: KZ_AUDIO_THREAD=1O: text after the number; 1 used"},
        {"KZ_AUDIO_THREAD=off", "quillorvane: KZ_AUDIO_THREAD=off is not a number; 0 used"},
        {"KZ_AUDIO_THREAD=''", "quillorvane: KZ_AUDIO_THREAD='' is not a number; 0 used"},
        // A control byte in the value is shown as an escape, so the line stays one line.
        {"KZ_SPRLAG=\"$(printf '3\\033')\"", "quillorvane: KZ_SPRLAG=3\\x1b: text after the number; 3 used"},
        // Read whole: nothing is said.
        {"KZ_SPRLAG=3", ""},
        {"KZ_VIDEO_THREADS=' 2'", ""},
        {"KZ_AUDIO_THREAD=0", ""},
    };
    for (const Case& c : cases) {
        const RunResult r = run(dir, c.env, "'" + idle_set() + "' --headless 2 p.ppm");
        EXPECT_EQ(r.status, 0) << c.env << "\n" << r.err;
        if (*c.line) {
            EXPECT_TRUE(said_once(r.err, c.line)) << c.env;
        } else {
            EXPECT_EQ(r.err.find(" used\n"), std::string::npos) << c.env << "\n" << r.err;
        }
    }
}

// The variables of a windowed run, all in one run that ends by itself after a picture of its
// menu; each line is said once, before the run plays.
TEST_F(Program, WindowedRunNamesVariablesNotReadWhole) {
    fs::create_directory(dir / "caps");
    fs::create_directory(dir / "dumps");
    std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\n";
    // A capture skip beyond the run's frames saves no capture.
    const RunResult r =
        run(dir,
            "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_RENDERER=software KZ_MENU_SHOT=shot.bmp "
            "KZ_CAPTURE_DIR=caps KZ_CAPTURE_SKIP=99999x KZ_CAPTURE_EVERY=1O KZ_MENU_AT=abc "
            "KZ_AUDIO_CTRL=0ff KZ_AUDIO_TARGET_MS=abc KZ_WRAM_DUMP=dumps/w KZ_WRAM_EVERY=abc",
            "'" + idle_set() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {
             "quillorvane: KZ_CAPTURE_SKIP=99999x: text after the number; 99999 used",
             "quillorvane: KZ_CAPTURE_EVERY=1O: text after the number; 1 used",
             "quillorvane: KZ_MENU_AT=abc is not a number; 0 used",
             "quillorvane: KZ_AUDIO_CTRL=0ff: text after the number; 0 used",
             // A target that is no number, or not above 0, leaves the default of 80 ms.
             "quillorvane: KZ_AUDIO_TARGET_MS=abc is not a number; 80 used",
             // Below 1 gives 1: a dump every frame, which the line makes plain.
             "quillorvane: KZ_WRAM_EVERY=abc is not a number; 1 used",
         })
        EXPECT_TRUE(said_once(r.err, line));
    EXPECT_TRUE(fs::is_empty(dir / "caps"));
}

// A fraction is read whole as a floating-point number; text after it, and a number the target
// cannot be, are named.
TEST_F(Program, AudioTargetIsReadAsAFloatingPointNumber) {
    std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\n";
    const std::string windowed =
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_RENDERER=software KZ_MENU_SHOT=shot.bmp ";
    const Case cases[] = {
        {"KZ_AUDIO_TARGET_MS=120ms",
         "quillorvane: KZ_AUDIO_TARGET_MS=120ms: text after the number; 120 used"},
        {"KZ_AUDIO_TARGET_MS=-5x", "quillorvane: KZ_AUDIO_TARGET_MS=-5x: text after the number; 80 used"},
        {"KZ_AUDIO_TARGET_MS=62.5", ""},
        {"KZ_AUDIO_TARGET_MS=0",
         "quillorvane: KZ_AUDIO_TARGET_MS=0 is out of range (finite, above 0); 80 used"},
        // Without dumps the interval is not read.
        {"KZ_WRAM_EVERY=5x", ""},
    };
    for (const Case& c : cases) {
        const RunResult r = run(dir, windowed + c.env, "'" + idle_set() + "'");
        ASSERT_EQ(r.status, 0) << c.env << "\n" << r.err;
        if (*c.line) {
            EXPECT_TRUE(said_once(r.err, c.line)) << c.env;
        } else {
            const std::string name(c.env, std::strchr(c.env, '='));
            EXPECT_EQ(r.err.find(name), std::string::npos) << c.env << "\n" << r.err;
        }
    }
}

// A number beyond what the program holds it in (a long, for a variable) is named with the value
// used, as one with text after it is, in the run that reads it.
TEST_F(Program, NumbersTooLargeToHoldAreNamed) {
    std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\n";
    const std::string windowed =
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_RENDERER=software KZ_MENU_SHOT=shot.bmp ";
    const std::string range = " is out of range (-9223372036854775808 to 9223372036854775807); ";
    struct Case {
        std::string env;
        std::string line;
        bool windowed;
    } cases[] = {
        {"KZ_SPRLAG=99999999999999999999",
         "KZ_SPRLAG=99999999999999999999" + range + "9223372036854775807 used", false},
        // At most 16 threads: the line says what the board video takes.
        {"KZ_VIDEO_THREADS=18446744073709551617", "KZ_VIDEO_THREADS=18446744073709551617" + range + "16 used",
         false},
        {"KZ_VIDEO_THREADS=-99999999999999999999",
         "KZ_VIDEO_THREADS=-99999999999999999999" + range + "0 (threads by the processor count) used", false},
        {"KZ_AUDIO_THREAD=99999999999999999999x",
         "KZ_AUDIO_THREAD=99999999999999999999x" + range + "9223372036854775807 used", false},
        {"KZ_AUDIO_CTRL=-99999999999999999999",
         "KZ_AUDIO_CTRL=-99999999999999999999" + range + "-9223372036854775808 used", true},
        {"KZ_CAPTURE_DIR=. KZ_CAPTURE_SKIP=99999999999999999999",
         "KZ_CAPTURE_SKIP=99999999999999999999" + range + "9223372036854775807 used", true},
        // Too small for a double is out of the target's range as well: the default stays.
        {"KZ_AUDIO_TARGET_MS=1e-400", "KZ_AUDIO_TARGET_MS=1e-400 is out of range (finite, above 0); 80 used",
         true},
        {"KZ_AUDIO_TARGET_MS=1e-310", "KZ_AUDIO_TARGET_MS=1e-310 is out of range (finite, above 0); 80 used",
         true},
        // The largest a long holds is read whole, and said nothing of.
        {"KZ_SPRLAG=9223372036854775807", "", false},
        {"KZ_VIDEO_THREADS=-9223372036854775808", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        const RunResult r = c.windowed ? run(dir, windowed + c.env, "'" + idle_set() + "'")
                                       : run(dir, c.env, "'" + idle_set() + "' --headless 2 p.ppm");
        EXPECT_EQ(r.status, 0) << r.err;
        if (!c.line.empty())
            EXPECT_TRUE(said_once(r.err, "quillorvane: " + c.line));
        else
            EXPECT_EQ(r.err.find(" used\n"), std::string::npos) << r.err;
    }
}

namespace {

// Variables set in the test's own environment, which the program it starts inherits, for one
// case; taken away after.
class Environment {
  public:
    Environment(std::initializer_list<std::pair<const char*, const char*>> variables) {
        for (const auto& [name, value] : variables) {
            setenv(name, value, 1);
            names_.push_back(name);
        }
    }
    ~Environment() {
        for (const char* name : names_) unsetenv(name);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

  private:
    std::vector<const char*> names_;
};

} // namespace

// A variable that names a file or a folder, given empty (a script's KZ_CAPTURE_DIR=$DIR with DIR
// unset), is named as an unknown word is and not used: no frame capture goes into the root folder,
// no work-RAM dump is named by its frame alone, and no menu picture ends the run, which plays on
// (its statistics line of ten seconds comes) until a SIGTERM ends it with its files saved.
TEST_F(Program, EmptyNamesAreNamedAndNotUsed) {
    std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\n";
    const int root = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(root, 0) << std::strerror(errno);
    ASSERT_GE(inotify_add_watch(root, "/", IN_CREATE | IN_MOVED_TO), 0) << std::strerror(errno);
    const Environment env = {{"KZ_CAPTURE_DIR", ""},       {"KZ_WRAM_DUMP", ""},
                             {"KZ_MENU_SHOT", ""},         {"KZ_WRAM_EVERY", "1"},
                             {"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"},
                             {"KZ_RENDERER", "software"}};
    const pid_t pid = start_program(dir, {idle_set()});
    bool played = false;
    for (int i = 0; i < 1800 && !played && waitpid(pid, nullptr, WNOHANG) == 0; i++) {
        played = qv_test_files::slurp(dir / "err.txt").find("] fps ") != std::string::npos;
        if (!played) usleep(50000);
    }
    kill(pid, SIGTERM);
    int st = 0;
    waitpid(pid, &st, 0);
    const std::string err = qv_test_files::slurp(dir / "err.txt");
    EXPECT_TRUE(played) << "the run did not play for ten seconds:\n" << err;
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st << "\n" << err;
    for (const char* line : {"quillorvane: KZ_CAPTURE_DIR='' names no folder; ignored",
                             "quillorvane: KZ_WRAM_DUMP='' names no file; ignored",
                             "quillorvane: KZ_MENU_SHOT='' names no file; ignored"})
        EXPECT_TRUE(said_once(err, line));
    EXPECT_EQ(err.find("cannot write"), std::string::npos) << err;
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"eeprom.nv", "settings.ini"}));
    // What was made in the root folder meanwhile: no capture, and no temporary of one.
    alignas(inotify_event) char events[8192];
    for (ssize_t n; (n = read(root, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(events + at);
            const std::string name = e->len ? e->name : "";
            EXPECT_NE(name.rfind("f0", 0), 0u) << "/" << name;
            at += ssize_t(sizeof(inotify_event) + e->len);
        }
    close(root);
}
