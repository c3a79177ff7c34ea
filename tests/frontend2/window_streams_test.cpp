// What a windowed run prints on its standard streams, as a user meets it: a reader that read one
// line and left (`| head -n 1`) or a pipe full before the start never keeps the window from
// opening; lines that wait for a stream that takes nothing reach it whole and in order once it
// takes lines again, those past the relay's bound are counted, at the end too, the count saying
// whether the stream took lines meanwhile; a reader that takes little holds the end of the run
// only for a bound, the lines it did not take counted; and a second signal ends the run at once
// while the streams take nothing.
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using qv_test_files::slurp;
using qv_test_files::temporaries_beside;

// A run no one watches that ends by itself: SDL's dummy drivers, a small window, the menu's
// picture at its hundredth frame.
const std::string ENDS_BY_ITSELF =
    "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_RENDERER=software KZ_MENU_SHOT=menu.bmp";

void write_settings(const fs::path& dir) {
    std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\nvolume=70\n";
}

// `junk` options the program does not know (--j00000, --j00001, ..., each followed by `tail` x's),
// each named at start on standard error, right after the notice: shell words for the command line.
std::string junk_options(int junk, size_t tail = 0) {
    return " $(seq -f '--j%05.0f" + std::string(tail, 'x') + "' 0 " + std::to_string(junk - 1) + ")";
}

// The line naming junk option k.
std::string junk_said(int k, size_t tail = 0) {
    char number[16];
    std::snprintf(number, sizeof number, "%05d", k);
    return "quillorvane: unknown option --j" + std::string(number) + std::string(tail, 'x') + "; ignored\n";
}

// Starts the program on the open test set in dir with every signal at its default action and let
// through; `child` sets up its standard streams before it starts. The shell command may carry a
// pipeline of its own after the program.
pid_t start(const fs::path& dir, const std::string& env, const std::string& args, const std::string& after,
            const std::function<void()>& child) {
    const std::string cmd =
        "cd '" + dir.string() + "' && env " + env + " '" QV_PROGRAM "' '" QV_TESTROM_ZIP "'" + args + after;
    const pid_t pid = fork();
    if (pid == 0) {
        for (int s = 1; s < NSIG; s++)
            if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        const rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        child();
        execl("/bin/bash", "bash", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// How the process ended: "exit N" or "signal N"; "still running" (it is killed then) after
// `seconds`.
std::string wait_end(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 100; i++) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid)
            return WIFEXITED(st) ? "exit " + std::to_string(WEXITSTATUS(st))
                                 : "signal " + std::to_string(WTERMSIG(st));
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return "still running";
}

// A pipe the run writes both streams into (as `2>&1 |` gives); the test holds the read end.
struct RunPipe {
    int read_end = -1, write_end = -1;
    RunPipe() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        read_end = fds[0];
        write_end = fds[1];
    }
    ~RunPipe() {
        if (read_end >= 0) close(read_end);
        close_write();
    }
    void close_write() {
        if (write_end >= 0) close(write_end);
        write_end = -1;
    }
    // For the child: both streams into the pipe.
    void take() const {
        dup2(write_end, 1);
        dup2(write_end, 2);
    }
    // Fills it, as a reader that stopped reading leaves it, through a description of the pipe of
    // the test's own made non-blocking (the run's stays blocking): the bytes put in.
    size_t fill() const {
        const int own = open(("/proc/self/fd/" + std::to_string(write_end)).c_str(), O_WRONLY | O_NONBLOCK);
        size_t put = 0;
        for (size_t block : {size_t(4096), size_t(1)}) {
            const std::string bytes(block, 'f');
            for (ssize_t n; own >= 0 && (n = write(own, bytes.data(), block)) > 0;) put += size_t(n);
        }
        if (own >= 0) close(own);
        return put;
    }
    // Everything until the last writer has gone.
    std::string read_all() const {
        std::string got;
        char buf[65536];
        for (ssize_t n; (n = read(read_end, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
        return got;
    }
};

// What came through of the junk lines: how many arrived, in order from the first, each whole, and
// the lines that came after them.
struct Arrived {
    int junk = 0;
    bool in_order = true;
    std::vector<std::string> after; // the lines after the last junk line that arrived
};

Arrived arrived(const std::string& text) {
    Arrived a;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string one = text.substr(at, end + 1 - at);
        if (one.find("unknown option --j") != std::string::npos) {
            a.in_order = a.in_order && a.after.empty() && one == junk_said(a.junk);
            a.junk++;
        } else if (a.junk > 0) {
            a.after.push_back(one);
        }
    }
    if (at < text.size()) a.after.push_back(text.substr(at)); // a line cut short
    return a;
}

// A line that counts dropped lines of standard error, in one of its two forms: "quillorvane: N
// lines for standard error were dropped while it took none", or "... while it took lines more
// slowly than they came"; n is -1 for another line.
struct Count {
    long n = -1;
    bool took_none = false;
};

Count count_in(const std::string& line) {
    long n = -1;
    if (std::sscanf(line.c_str(), "quillorvane: %ld ", &n) != 1) return {};
    for (bool none : {true, false}) {
        const std::string form =
            "quillorvane: " + std::to_string(n) +
            (n == 1 ? " line for standard error was" : " lines for standard error were") +
            " dropped while it took " + (none ? "none\n" : "lines more slowly than they came\n");
        if (line == form) return {n, none};
    }
    return {};
}

class WindowedStreams : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/qv_window_streams_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(dir); }

    bool settings_saved() const {
        return slurp(dir / "settings.ini").rfind("# Quillorvane settings\n", 0) == 0;
    }
    void expect_ended_by_itself() const {
        EXPECT_TRUE(fs::exists(dir / "menu.bmp")) << "no window";
        EXPECT_TRUE(settings_saved());
        EXPECT_EQ(fs::file_size(dir / "eeprom.nv"), 128u);
    }
};

} // namespace

// A launcher that reads the first line and closes the pipe: the window opens all the same, and the
// run ends as it would have, with its files saved.
TEST_F(WindowedStreams, AReaderOfOneLineLetsTheWindowOpen) {
    write_settings(dir);
    const pid_t pid =
        start(dir, ENDS_BY_ITSELF, "", " 2>&1 | head -n 1 >first.txt; exit ${PIPESTATUS[0]}", [] {});
    EXPECT_EQ(wait_end(pid, 120), "exit 0");
    EXPECT_EQ(
        slurp(dir / "first.txt"),
        "Quillorvane recompiles the game code of Frondelwick. It does NOT include the game: you must own an "
        "original\n");
    expect_ended_by_itself();
}

// A pipe already full when the run starts, read by nobody: the window opens, the run ends by
// itself, and its end does not wait on the pipe for longer than its bound.
TEST_F(WindowedStreams, APipeFullBeforeTheStartLetsTheWindowOpen) {
    write_settings(dir);
    RunPipe p;
    ASSERT_GE(p.read_end, 0) << std::strerror(errno);
    const size_t filled = p.fill();
    ASSERT_GT(filled, 0u) << std::strerror(errno);
    const pid_t pid = start(dir, ENDS_BY_ITSELF, "", "", [&] { p.take(); });
    p.close_write();
    EXPECT_EQ(wait_end(pid, 120), "exit 0");
    expect_ended_by_itself();
    EXPECT_EQ(p.read_all(), std::string(filled, 'f')) << "the pipe was full";
}

// A backlog below the relay's bound (some hundreds of KiB, written while the pipe took nothing)
// reaches it whole and in order once it is read: nothing is dropped.
TEST_F(WindowedStreams, ABacklogBelowTheBoundArrivesWhole) {
    constexpr int JUNK = 5000; // about 220 KiB of lines
    write_settings(dir);
    RunPipe p;
    ASSERT_GE(p.read_end, 0) << std::strerror(errno);
    const size_t filled = p.fill();
    const pid_t pid = start(dir, ENDS_BY_ITSELF + " KZ_WRAM_DUMP=wram KZ_WRAM_EVERY=30", junk_options(JUNK),
                            "", [&] { p.take(); });
    p.close_write();
    // Under way with all of it waiting: read from then on.
    for (int i = 0; i < 6000 && !fs::exists(dir / "wram_30.bin"); i++) usleep(10000);
    EXPECT_TRUE(fs::exists(dir / "wram_30.bin")) << "the run did not get under way";
    const std::string got = p.read_all();
    EXPECT_EQ(wait_end(pid, 120), "exit 0");
    ASSERT_EQ(got.substr(0, filled), std::string(filled, 'f'));
    const Arrived a = arrived(got.substr(filled));
    EXPECT_EQ(a.junk, JUNK);
    EXPECT_TRUE(a.in_order);
    EXPECT_EQ(got.find(" dropped while it took"), std::string::npos) << got.substr(got.size() - 500);
    expect_ended_by_itself();
}

// Lines past the relay's bound, dropped while the pipe took nothing, and a pipe that takes nothing
// again until the run is ending: the count is said at the end, after the lines that arrived, and
// stands for every line that did not. Its form says whether the pipe took lines before the count
// was made, which the test's reading, begun when the files are saved, may or may not have let it
// do: either is true here.
TEST_F(WindowedStreams, LinesDroppedWhileThePipeTookNoneAreCountedAtTheEnd) {
    constexpr int JUNK = 30000; // about 1.3 MiB of lines, past the bound of 1 MiB
    write_settings(dir);
    RunPipe p;
    ASSERT_GE(p.read_end, 0) << std::strerror(errno);
    const size_t filled = p.fill();
    const pid_t pid = start(dir, ENDS_BY_ITSELF, junk_options(JUNK), "", [&] { p.take(); });
    p.close_write();
    // Read once the run has saved its files: the end has begun.
    for (int i = 0; i < 12000 && !settings_saved(); i++) usleep(10000);
    EXPECT_TRUE(settings_saved());
    const std::string got = p.read_all();
    EXPECT_EQ(wait_end(pid, 120), "exit 0");
    ASSERT_EQ(got.substr(0, filled), std::string(filled, 'f'));
    const Arrived a = arrived(got.substr(filled));
    EXPECT_TRUE(a.in_order);
    EXPECT_GT(a.junk, 0);
    EXPECT_LT(a.junk, JUNK);
    // After them the count and nothing else, but for a line the end's bound cut short, were the
    // machine too slow to write the lines waiting within it.
    ASSERT_FALSE(a.after.empty());
    EXPECT_LE(a.after.size(), 2u);
    // Dropped: the junk lines that did not arrive, and the run's few own lines after them (the
    // video and sound lines).
    const long n = count_in(a.after.back()).n;
    EXPECT_GE(n, long(JUNK - a.junk)) << a.after.back();
    EXPECT_LE(n, long(JUNK - a.junk) + 20) << a.after.back();
}

// A reader that takes little (4 KiB every 0.3 s) with a backlog of 12,000 lines: the run ends
// within about the relay's bound after its files are saved, where writing the backlog would take
// a minute, and the lines it did not take are counted in the last line.
TEST_F(WindowedStreams, ASlowReaderHoldsTheEndOnlyForItsBound) {
    constexpr int JUNK = 12000; // about 530 KiB, below the bound
    write_settings(dir);
    RunPipe p;
    ASSERT_GE(p.read_end, 0) << std::strerror(errno);
    const pid_t pid = start(dir, ENDS_BY_ITSELF, junk_options(JUNK), "", [&] { p.take(); });
    p.close_write();
    std::atomic<bool> slow{true};
    std::string got;
    std::thread reader([&] {
        char buf[4096];
        for (ssize_t n; (n = read(p.read_end, buf, sizeof buf)) > 0;) {
            got.append(buf, size_t(n));
            for (int i = 0; i < 30 && slow.load(); i++) usleep(10000);
        }
    });
    for (int i = 0; i < 12000 && !settings_saved(); i++) usleep(10000);
    const auto saved_at = std::chrono::steady_clock::now();
    const std::string end = wait_end(pid, 120);
    const double after_save =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - saved_at).count();
    slow.store(false);
    reader.join();
    EXPECT_EQ(end, "exit 0");
    EXPECT_TRUE(settings_saved());
    // The bound is about a second; what the run does after its saves (the board freed, SDL closed)
    // takes little besides, even on a loaded machine.
    EXPECT_LT(after_save, 6.0) << "seconds from the save to the end";
    const Arrived a = arrived(got);
    EXPECT_TRUE(a.in_order);
    EXPECT_LT(a.junk, JUNK) << "the reader took all";
    ASSERT_FALSE(a.after.empty());
    // A line cut short by the end comes before the count, which stands for it too. The reader took
    // pages from the first line given up on: more slowly than they came.
    const Count c = count_in(a.after.back());
    EXPECT_FALSE(c.took_none) << a.after.back();
    EXPECT_GE(c.n, long(JUNK - a.junk)) << a.after.back();
    EXPECT_LE(c.n, long(JUNK - a.junk) + 20) << a.after.back();
    EXPECT_LE(a.after.size(), 2u);
}

// A reader that takes less than a burst of lines brings (4 KiB every 30 ms; 1.4 MB of lines
// printed at start, as stray words on the command line give): lines are dropped while it reads,
// and every count says the stream took lines more slowly than they came, never that it took none.
// Each count among the lines that came stands exactly for those missing in its place, and the ones
// after the last for those missing at the end (with the run's few own lines after them): the
// counted and the lines that came make all that were printed.
TEST_F(WindowedStreams, AReaderSlowerThanABurstIsSaidToTakeLinesMoreSlowly) {
    // Long words (shown whole), so that fewer make the burst: the program looks at each word's line
    // against the lines before it, which takes seconds for 30,000.
    constexpr int JUNK = 21000;
    constexpr size_t TAIL = 20; // lines of 66 bytes
    write_settings(dir);
    RunPipe p;
    ASSERT_GE(p.read_end, 0) << std::strerror(errno);
    const pid_t pid = start(dir, ENDS_BY_ITSELF, junk_options(JUNK, TAIL), "", [&] { p.take(); });
    p.close_write();
    std::string got;
    std::thread reader([&] {
        char buf[4096];
        for (ssize_t n; (n = read(p.read_end, buf, sizeof buf)) > 0;) {
            got.append(buf, size_t(n));
            usleep(30000);
        }
    });
    const std::string end = wait_end(pid, 120);
    reader.join();
    EXPECT_EQ(end, "exit 0");
    expect_ended_by_itself();
    int next = 0;     // the junk line due next
    long pending = 0; // counted since the last junk line that came
    int counts = 0;   // count lines met
    size_t at = 0;
    for (size_t nl; (nl = got.find('\n', at)) != std::string::npos; at = nl + 1) {
        const std::string one = got.substr(at, nl + 1 - at);
        int k = -1;
        if (std::sscanf(one.c_str(), "quillorvane: unknown option --j%d", &k) == 1 &&
            one == junk_said(k, TAIL)) {
            ASSERT_GE(k, next) << "out of order: " << one;
            EXPECT_EQ(pending, long(k - next)) << "the count before " << one;
            pending = 0;
            next = k + 1;
        } else if (const Count c = count_in(one); c.n >= 0) {
            EXPECT_FALSE(c.took_none) << one;
            pending += c.n;
            counts++;
        }
    }
    EXPECT_GT(counts, 0) << "nothing was dropped";
    EXPECT_GE(pending, long(JUNK - next)) << "counted at the end";
    EXPECT_LE(pending, long(JUNK - next) + 20) << "counted at the end";
}

// Standard error and output a pipe nobody reads, full: a SIGTERM's end waits on it for its bound (a
// second) once both files are saved; a SIGINT then ends the run at once, well inside that bound,
// as the first signal's end would have: status 0, both files saved, no temporary left. Nothing
// goes into the pipe, which takes nothing.
TEST_F(WindowedStreams, ASecondSignalEndsTheRunAtOnceWhileTheStreamsTakeNothing) {
    write_settings(dir);
    RunPipe p;
    ASSERT_GE(p.read_end, 0) << std::strerror(errno);
    const size_t filled = p.fill();
    ASSERT_GT(filled, 0u) << std::strerror(errno);
    const pid_t pid =
        start(dir,
              "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_RENDERER=software KZ_WRAM_DUMP=wram "
              "KZ_WRAM_EVERY=30",
              "", "", [&] { p.take(); });
    p.close_write();
    for (int i = 0; i < 6000 && !fs::exists(dir / "wram_30.bin"); i++) usleep(10000);
    if (!fs::exists(dir / "wram_30.bin")) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "the run did not get under way";
    }
    kill(pid, SIGTERM);
    auto saved = [&] {
        std::error_code ec;
        return settings_saved() && fs::file_size(dir / "eeprom.nv", ec) == 128;
    };
    for (int i = 0; i < 30000 && !saved(); i++) usleep(2000);
    EXPECT_TRUE(saved()) << "the first signal saved nothing";
    // The files saved, the first signal's end comes to the streams within moments, and the second
    // signal lands in its wait (were that end slower, just before it, which cuts it as short).
    usleep(100000);
    kill(pid, SIGINT);
    const auto second = std::chrono::steady_clock::now();
    const std::string end = wait_end(pid, 60);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - second).count();
    EXPECT_EQ(end, "exit 0");
    EXPECT_LT(took, 0.6) << "seconds from the second signal to the end";
    EXPECT_TRUE(saved());
    EXPECT_EQ(temporaries_beside(dir / "eeprom.nv"), std::vector<std::string>{});
    EXPECT_EQ(temporaries_beside(dir / "settings.ini"), std::vector<std::string>{});
    EXPECT_EQ(p.read_all(), std::string(filled, 'f')) << "the pipe took a line";
}
