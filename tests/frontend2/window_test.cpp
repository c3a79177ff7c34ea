// The windowed program under a virtual X server with SDL's disk audio driver: a KZ_PRESS hold
// reaches the board (seen in a work-RAM dump), frame captures are written, the KZ_MENU_SHOT
// picture shows the menu, shut-down writes the settings and the EEPROM, and keys typed into the
// menu reach the window. Under SDL's dummy drivers: however a run ends (a signal, the terminal it
// was started from closing, a reader of its messages gone) both files are saved, and a save that
// fails gives status 1 with its reason; a standard error nobody reads never stalls it. Under an X
// server of the test's own: the display going away ends the run with both files saved, and with
// nothing saved before the window is open; a stop the display does not answer saves the settings
// as the menu left them.
#include "support/romset_fixture/romset_fixture.h"

#include "support/test_files.h"
#include "support/unnamed_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using qv_test_files::le32;
using qv_test_files::slurp;

// A program that copies the first input port long into work RAM at 0x400100, over and over.
const std::string& input_echo_set() {
    static std::string path = [] {
        const uint32_t start = 0x400;
        std::vector<uint8_t> program = romset_fixture::program_image(0x420000, start);
        const uint8_t code[] = {
            0x20, 0x39, 0x00, 0x4A, 0x00, 0x00, // move.l $4A0000,d0
            0x23, 0xC0, 0x00, 0x40, 0x01, 0x00, // move.l d0,$400100
            0x60, 0xF2,                         // bra.s start
        };
        std::copy(std::begin(code), std::end(code), program.begin() + start);
        return romset_fixture::write_program_set(program, "echo.zip");
    }();
    return path;
}

// Whether a program of that name is in one of the PATH's folders.
bool on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// The pixel (x, y) of a 32-bit BMP as 0xRRGGBB.
uint32_t bmp_pixel(const std::string& bmp, int x, int y) {
    const uint32_t offset = le32(bmp, 10);
    const int w = int(le32(bmp, 18));
    const int h = int(le32(bmp, 22));
    const int row = h > 0 ? h - 1 - y : y;
    return le32(bmp, offset + (size_t(row) * size_t(w) + size_t(x)) * 4) & 0xFFFFFF;
}

} // namespace

TEST(WindowedRun, UnderAVirtualXServer) {
    if (!on_path("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    char tmpl[] = "/tmp/qv_window_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    fs::create_directory(dir / "caps");
    std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\n";
    // The X11 video driver's D-Bus connection and a library it unloads keep a few allocations to
    // the end of the process; the leak check of the same program runs under the dummy driver.
    const std::string cmd = "cd '" + dir.string() +
                            "' && ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 "
                            "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw "
                            "KZ_RENDERER=software KZ_MENU_SHOT=menu.bmp KZ_PRESS=1:0-100000 "
                            "KZ_WRAM_DUMP=wram KZ_WRAM_EVERY=30 KZ_CAPTURE_DIR=caps KZ_CAPTURE_SKIP=10 "
                            "KZ_CAPTURE_EVERY=20 KZ_SPRLAG=-9223372036854775808 "
                            "xvfb-run -a -s '-screen 0 800x600x24' '" QV_PROGRAM "' '" +
                            input_echo_set() + "' >out.txt 2>err.txt";
    const int rc = std::system(cmd.c_str());
    const std::string err = slurp(dir / "err.txt");
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << err;
    EXPECT_NE(err.find("video driver x11, renderer software, window 426x224"), std::string::npos) << err;
    EXPECT_NE(err.find("audio: driver disk"), std::string::npos) << err;

    // The hold of start 1 reached the board: the port's low word has bit 12 clear.
    const std::string wram = slurp(dir / "wram_30.bin");
    ASSERT_EQ(wram.size(), 0x20000u) << err;
    EXPECT_EQ(uint8_t(wram[0x102]), 0xEF);
    EXPECT_EQ(uint8_t(wram[0x103]), 0xFF);

    // Captures from drawn frame 10 every 20 frames, the size of the window.
    for (const char* name : {"f00010.bmp", "f00030.bmp", "f00050.bmp", "f00070.bmp", "f00090.bmp"}) {
        const std::string bmp = slurp(dir / "caps" / name);
        ASSERT_GT(bmp.size(), 54u) << name;
        EXPECT_EQ(le32(bmp, 18), 426u) << name;
        EXPECT_EQ(le32(bmp, 22), 224u) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "caps" / "f00011.bmp"));
    // The menu picture: the panel's top bar (cyan left half, red right half) at its top edge.
    const std::string menu = slurp(dir / "menu.bmp");
    ASSERT_GT(menu.size(), 54u);
    EXPECT_EQ(bmp_pixel(menu, 40, 18), 0x00DCFFu);
    EXPECT_EQ(bmp_pixel(menu, 300, 18), 0xFF3444u);
    // The same place without the menu is not the bar.
    EXPECT_NE(bmp_pixel(slurp(dir / "caps" / "f00050.bmp"), 40, 18), 0x00DCFFu);

    // Sound reached the audio device, and shut-down saved both files.
    EXPECT_GT(fs::file_size(dir / "audio.raw"), 0u);
    EXPECT_NE(slurp(dir / "settings.ini").find("\nbezel=0\n"), std::string::npos);
    EXPECT_EQ(fs::file_size(dir / "eeprom.nv"), 128u);
    fs::remove_all(dir);
}

// A renderer list is the user's text wherever it comes from (the command line, KZ_RENDERER,
// settings.ini): a name in it with an escape sequence, a C1 control or a line feed is shown
// escaped, on one line, and the walk goes on to the next name.
TEST(WindowedRun, RendererNamesAreShownInTheVisibleForm) {
    struct Case {
        const char* what;
        std::string env, args, ini_renderer;
    } cases[] = {
        {"--renderer", "", "--renderer \"$(printf 'a\\033[2Jb,c\\nd,software')\"", ""},
        {"KZ_RENDERER", "KZ_RENDERER=\"$(printf 'a\\033[2Jb,c\\nd,software')\"", "", ""},
        // A line of settings.ini cannot hold a line feed: the C1 control CSI stands in for it.
        {"renderer= in settings.ini", "", "",
         "a\x1b[2Jb,c\xc2\x9b"
         "d,software"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char tmpl[] = "/tmp/qv_renderer_line_XXXXXX";
        const fs::path dir = mkdtemp(tmpl);
        std::ofstream(dir / "settings.ini", std::ios::binary)
            << "window_scale=1\nbezel=0\n"
            << (c.ini_renderer.empty() ? "" : "renderer=" + c.ini_renderer + "\n");
        const std::string cmd = "cd '" + dir.string() +
                                "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_MENU_SHOT=shot.bmp " +
                                c.env + " timeout 120 '" QV_PROGRAM "' '" QV_TESTROM_ZIP "' " + c.args +
                                " >out.txt 2>err.txt";
        const int rc = std::system(cmd.c_str());
        const std::string err = slurp(dir / "err.txt");
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << err;
        std::vector<std::string> renderer_lines;
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("renderer ", 0) == 0 || line.rfind("video driver ", 0) == 0)
                renderer_lines.push_back(line);
        const std::string second = c.ini_renderer.empty() ? "c\\nd" : "c\\u009bd";
        ASSERT_EQ(renderer_lines.size(), 3u) << err;
        EXPECT_EQ(renderer_lines[0].rfind("renderer 'a\\x1b[2Jb' unavailable: ", 0), 0u) << renderer_lines[0];
        EXPECT_EQ(renderer_lines[1].rfind("renderer '" + second + "' unavailable: ", 0), 0u)
            << renderer_lines[1];
        EXPECT_EQ(renderer_lines[2].rfind("video driver dummy, renderer software, ", 0), 0u)
            << renderer_lines[2];
        // Nothing a terminal acts on is left, and no line starts with the rest of a split name.
        EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
        EXPECT_EQ(err.find("\xc2\x9b"), std::string::npos) << err;
        EXPECT_EQ(err.find("\nd'"), std::string::npos) << err;
        fs::remove_all(dir);
    }
}

namespace {

// A windowed run that no one watches: SDL's dummy drivers asked for by name, a small window, and
// a work-RAM dump every 30 frames that shows the board has been running.
const std::string UNWATCHED = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_RENDERER=software "
                              "KZ_WRAM_DUMP=wram KZ_WRAM_EVERY=30";

void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Where output the test does not read goes: a null device of the test's own in `folder`, or a
// plain file there where the folder's file system allows no device.
fs::path own_null(const fs::path& folder) {
    const fs::path node = folder / "null";
    if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        const int fd = open(node.c_str(), O_WRONLY);
        if (fd >= 0) {
            close(fd);
            return node;
        }
        unlink(node.c_str());
    }
    return folder / "null.txt";
}

// An EEPROM image whose word 0 (the open test set's boot counter) is 5.
std::string image_with_count_5() {
    std::string img(128, '\x5A');
    img[0] = 5;
    img[1] = 0;
    return img;
}

// Starts the program on the open test set in dir, in the background, with every signal at its
// default action and let through: the run keeps one it was started ignoring ignored, and the test
// may have been started so (a shell's background job ignores SIGINT, nohup SIGHUP). `child` sets up the
// child's standard streams (or its terminal, or a signal ignored) before the program starts.
pid_t start(const fs::path& dir, const std::string& env, const std::function<void()>& child) {
    const std::string cmd =
        "cd '" + dir.string() + "' && exec env " + env + " '" QV_PROGRAM "' '" QV_TESTROM_ZIP "'";
    const pid_t pid = fork();
    if (pid == 0) {
        for (int s = 1; s < NSIG; s++)
            if (s != SIGKILL && s != SIGSTOP) signal(s, SIG_DFL);
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_UNBLOCK, &all, nullptr);
        const rlimit no_core = {0, 0}; // no core of a run ended by SIGQUIT in the test's folder
        setrlimit(RLIMIT_CORE, &no_core);
        child();
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// In the child between fork and exec: no allocation, so the names are made before the fork.
void redirect(int fd, const char* to) {
    const int f = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (f < 0) _exit(126);
    dup2(f, fd);
    close(f);
}

void stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Starts the program (as start does) on the X display `display` with `env` added, its standard
// output into `null` and its standard error into `err_file`. The X11 video driver keeps a few
// allocations to the end of the process (see above): leaks are not looked for.
pid_t start_on_display(const fs::path& dir, const std::string& display, const std::string& env,
                       const std::string& null, const std::string& err_file) {
    return start(dir,
                 "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy DISPLAY=" + display +
                     " " + env,
                 [&] {
                     redirect(1, null.c_str());
                     redirect(2, err_file.c_str());
                 });
}

// How the process ended: "exit N" or "signal N"; "still running" (it is killed then) after
// `seconds`.
std::string wait_end(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 20; i++) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid)
            return WIFEXITED(st) ? "exit " + std::to_string(WEXITSTATUS(st))
                                 : "signal " + std::to_string(WTERMSIG(st));
        usleep(50000);
    }
    stop(pid);
    return "still running";
}

// Reads what is there on fd into `text` without waiting.
void drain(int fd, std::string* text) {
    pollfd p{fd, POLLIN, 0};
    char buf[4096];
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text->append(buf, size_t(n));
    }
}

// Waits (at most a minute) until the run is under way: its line about the sound printed (the
// stream's figures, or that there is none) and 30 frames run on the board. `messages` gives its
// standard error so far.
bool wait_running(const fs::path& dir, const std::function<std::string()>& messages) {
    for (int i = 0; i < 1200; i++) {
        const std::string m = messages();
        const bool sound_said =
            m.find("\naudio: ") != std::string::npos || m.find("\naudio unavailable: ") != std::string::npos;
        if (sound_said && fs::exists(dir / "wram_30.bin")) return true;
        usleep(50000);
    }
    return false;
}

// Waits (at most a minute) until the run's standard error, in `file`, holds `text`.
bool wait_said(const std::string& file, const std::string& text) {
    for (int i = 0; i < 1200; i++) {
        if (slurp(file).find(text) != std::string::npos) return true;
        usleep(50000);
    }
    return false;
}

// The latest frame a work-RAM dump in dir was written at (wram_N.bin); 0 for none.
long last_dump(const fs::path& dir) {
    long last = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        long frame = 0;
        if (std::sscanf(e.path().filename().c_str(), "wram_%ld.bin", &frame) == 1)
            last = std::max(last, frame);
    }
    return last;
}

// How the run fares after a signal: "goes on" when two more dumps come (60 frames run) before it
// ends, else how it ended, as wait_end says ("no frames run" when neither comes within a minute;
// it is killed then).
std::string after_signal(pid_t pid, const fs::path& dir) {
    const long at = last_dump(dir);
    for (int i = 0; i < 1200; i++) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid)
            return WIFEXITED(st) ? "exit " + std::to_string(WEXITSTATUS(st))
                                 : "signal " + std::to_string(WTERMSIG(st));
        if (last_dump(dir) >= at + 60) return "goes on";
        usleep(50000);
    }
    stop(pid);
    return "no frames run";
}

class WindowedEnd : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/qv_window_end_XXXXXX";
        dir = mkdtemp(tmpl);
        std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\nvolume=70\n";
        write_bytes(dir / "eeprom.nv", image_with_count_5());
    }
    void TearDown() override { fs::remove_all(dir); }

    // The files of a run that ended cleanly: the settings rewritten, the session's EEPROM (the
    // boot counter gone up by one) saved.
    void expect_both_saved() {
        const std::string ini = slurp(dir / "settings.ini");
        EXPECT_EQ(ini.rfind("# Quillorvane settings\n", 0), 0u) << ini;
        EXPECT_NE(ini.find("\nvolume=70\n"), std::string::npos) << ini;
        std::string want = image_with_count_5();
        want[0] = 6;
        EXPECT_EQ(slurp(dir / "eeprom.nv"), want);
    }
};

} // namespace

// SIGHUP, SIGINT and SIGTERM end the run with both files saved. A hang-up the run was started
// with ignored (as nohup starts it) stays ignored: the run goes on, and a later SIGTERM ends it.
TEST_F(WindowedEnd, ASignalEndsTheRunWithBothFilesSaved) {
    struct Case {
        int sig;
        bool hangup_ignored;
    } cases[] = {{SIGHUP, false}, {SIGINT, false}, {SIGTERM, false}, {SIGHUP, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.hangup_ignored ? ", hang-up ignored" : ""));
        const std::string err_file = (dir / "err.txt").string();
        const std::string null = own_null(dir).string();
        const pid_t pid = start(dir, UNWATCHED, [&] {
            signal(SIGHUP, c.hangup_ignored ? SIG_IGN : SIG_DFL);
            redirect(1, null.c_str());
            redirect(2, err_file.c_str());
        });
        if (!wait_running(dir, [&] { return slurp(err_file); })) {
            stop(pid);
            FAIL() << "the run did not get under way:\n" << slurp(err_file);
        }
        kill(pid, c.sig);
        const std::string after = c.hangup_ignored ? after_signal(pid, dir) : "";
        if (c.hangup_ignored) {
            EXPECT_EQ(after, "goes on") << slurp(err_file);
            if (after == "goes on") kill(pid, SIGTERM);
        }
        if (!c.hangup_ignored || after == "goes on") {
            EXPECT_EQ(wait_end(pid, 60), "exit 0") << slurp(dir / "err.txt");
            expect_both_saved();
        }
        TearDown(); // a fresh folder for the next signal
        SetUp();
    }
}

// Any other signal whose default action ends a process (Ctrl+\ gives SIGQUIT) ends the run as that
// action does, by the signal and saving nothing, but takes the temporary of a file being written
// with it. The run writes a work-RAM dump every frame and is held still as soon as a dump's
// temporary is seen; the signal lands while it is there.
TEST_F(WindowedEnd, AnotherEndingSignalLeavesNoTemporaryAndSavesNothing) {
    bool every_caught = true;
    for (int sig : {SIGQUIT, SIGUSR1}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string err_file = (dir / "err.txt").string();
        const std::string null = own_null(dir).string();
        const pid_t pid = start(dir, UNWATCHED + " KZ_WRAM_EVERY=1", [&] {
            redirect(1, null.c_str());
            redirect(2, err_file.c_str());
        });
        if (!wait_running(dir, [&] { return slurp(err_file); })) {
            stop(pid);
            FAIL() << "the run did not get under way:\n" << slurp(err_file);
        }
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0) << std::strerror(errno);
        ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0) << std::strerror(errno);
        // A temporary without a name makes no event: it is looked for among the run's descriptors.
        auto temporaries = [&] {
            int n = int(qv_unnamed::held_by(pid, dir).size());
            for (const auto& e : fs::directory_iterator(dir)) n += e.path().extension() == ".tmp";
            return n;
        };
        bool caught = false;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!caught && std::chrono::steady_clock::now() < give_up) {
            bool created = !qv_unnamed::held_by(pid, dir).empty();
            pollfd p = {watch, POLLIN, 0};
            if (!created && poll(&p, 1, 1) <= 0) continue;
            alignas(inotify_event) char events[4096];
            const ssize_t n = created ? 0 : read(watch, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                const std::string name = e->len ? e->name : "";
                created |= name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
            if (!created) continue;
            kill(pid, SIGSTOP);
            int st = 0;
            ASSERT_EQ(waitpid(pid, &st, WUNTRACED), pid) << std::strerror(errno);
            ASSERT_TRUE(WIFSTOPPED(st)) << "the run ended: " << st;
            caught = temporaries() > 0;
            if (caught) kill(pid, sig);
            kill(pid, SIGCONT);
        }
        close(watch);
        every_caught &= caught;
        if (!caught) kill(pid, sig);
        EXPECT_EQ(wait_end(pid, 60), "signal " + std::to_string(sig)) << slurp(err_file);
        EXPECT_EQ(temporaries(), 0);
        EXPECT_EQ(slurp(dir / "settings.ini"), "window_scale=1\nbezel=0\nvolume=70\n");
        EXPECT_EQ(slurp(dir / "eeprom.nv"), image_with_count_5());
        TearDown(); // a fresh folder for the next signal
        SetUp();
    }
    if (!every_caught) GTEST_SKIP() << "a signal did not land while a temporary was there";
}

// The terminal the run was started from is closed: its hang-up ends the run as the window's close
// button does, and the messages written after it into the terminal that is gone do no harm.
TEST_F(WindowedEnd, ClosingTheTerminalSavesBothFiles) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0) << std::strerror(errno);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    const pid_t pid = start(dir, UNWATCHED, [&] {
        // A session of its own with the terminal as its controlling terminal, as a shell gives.
        setsid();
        const int s = open(slave.c_str(), O_RDWR);
        if (s < 0) _exit(126);
        dup2(s, 0);
        dup2(s, 1);
        dup2(s, 2);
        close(s);
        close(master);
    });
    std::string seen;
    const bool running = wait_running(dir, [&] {
        drain(master, &seen);
        return seen;
    });
    close(master);
    if (!running) {
        stop(pid);
        FAIL() << "the run did not get under way:\n" << seen;
    }
    EXPECT_EQ(wait_end(pid, 60), "exit 0") << seen;
    expect_both_saved();
}

// The program reading the run's messages has ended (a closed pipe): the failure said at exit must
// not kill the process before it has saved what it can and given its status.
TEST_F(WindowedEnd, AReaderThatWentAwayCannotKillTheShutDown) {
    fs::remove(dir / "eeprom.nv");
    fs::create_directory(dir / "eeprom.nv"); // the save at exit fails and says so
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t pid = start(dir, UNWATCHED, [&] {
        dup2(pipe_fds[1], 1);
        dup2(pipe_fds[1], 2);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
    });
    close(pipe_fds[1]);
    std::string seen;
    const bool running = wait_running(dir, [&] {
        drain(pipe_fds[0], &seen);
        return seen;
    });
    close(pipe_fds[0]);
    if (!running) {
        stop(pid);
        FAIL() << "the run did not get under way:\n" << seen;
    }
    EXPECT_NE(seen.find("cannot read eeprom.nv: Is a directory; starting with a blank EEPROM\n"),
              std::string::npos)
        << seen;
    kill(pid, SIGTERM);
    EXPECT_EQ(wait_end(pid, 60), "exit 1");
    EXPECT_NE(slurp(dir / "settings.ini").find("\nvolume=70\n"), std::string::npos);
}

// Standard error is a pipe the test holds and does not read, shrunk to a page and filled once the
// window is up: the run goes on drawing (its frame captures, which the main thread writes, keep
// coming past the statistics line of each ten seconds), and one SIGTERM ends it with both files
// saved.
TEST_F(WindowedEnd, AStandardErrorNobodyReadsNeverStallsTheRun) {
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0) << std::strerror(errno);
    ASSERT_GT(fcntl(pipe_fds[1], F_SETPIPE_SZ, 4096), 0) << std::strerror(errno);
    fs::create_directory(dir / "caps");
    const std::string null = own_null(dir).string();
    const pid_t pid = start(dir, UNWATCHED + " KZ_CAPTURE_DIR=caps KZ_CAPTURE_EVERY=60", [&] {
        redirect(1, null.c_str());
        dup2(pipe_fds[1], 2);
    });
    std::string seen;
    if (!wait_running(dir, [&] {
            drain(pipe_fds[0], &seen);
            return seen;
        })) {
        stop(pid);
        FAIL() << "the run did not get under way:\n" << seen;
    }
    // Filled through a description of the pipe of the test's own, made non-blocking: the one the
    // run writes through stays as the shell would leave it, blocking.
    const int filler =
        open(("/proc/self/fd/" + std::to_string(pipe_fds[1])).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0) << std::strerror(errno);
    for (size_t block : {size_t(512), size_t(1)}) {
        const std::string bytes(block, 'f');
        while (write(filler, bytes.data(), block) > 0) {
        }
    }
    close(filler);
    auto captures = [&] {
        long n = 0;
        for (const auto& e : fs::directory_iterator(dir / "caps")) n += e.path().extension() == ".bmp";
        return n;
    };
    // A statistics line falls due within the next ten seconds: after twelve, captures still come.
    for (int i = 0; i < 240 && waitpid(pid, nullptr, WNOHANG) == 0; i++) usleep(50000);
    const long after_a_line = captures();
    bool drawing = false;
    for (int i = 0; i < 1200 && !drawing; i++) {
        drawing = captures() >= after_a_line + 3;
        if (!drawing) usleep(50000);
    }
    EXPECT_TRUE(drawing) << "no frame drawn after " << after_a_line << " captures";
    kill(pid, SIGTERM);
    EXPECT_EQ(wait_end(pid, 60), "exit 0");
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    expect_both_saved();
}

namespace {

// An X server of the test's own, Xvfb on a display number it picks itself (so that it meets no
// other test's server), its messages into `log`; ended with the object, or by end().
class XServer {
  public:
    explicit XServer(const fs::path& log) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        const std::string log_name = log.string();
        pid_ = fork();
        if (pid_ == 0) {
            redirect(1, log_name.c_str());
            dup2(1, 2);
            fcntl(fds[1], F_SETFD, 0);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The number comes once the server takes connections.
        std::string got;
        pollfd p{fds[0], POLLIN, 0};
        char buf[32];
        while (got.find('\n') == std::string::npos && poll(&p, 1, 60000) > 0) {
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        close(fds[0]);
        if (!got.empty() && std::isdigit(static_cast<unsigned char>(got[0]))) number_ = std::stoi(got);
    }
    ~XServer() { end(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool ok() const { return number_ >= 0; }
    int number() const { return number_; }
    // Held still, as a hung desktop or a stalled link is: it answers nothing until it goes on.
    void hold() {
        if (pid_ > 0) kill(pid_, SIGSTOP);
    }
    void end() {
        if (pid_ <= 0) return;
        kill(pid_, SIGCONT); // a server held still would take the SIGTERM only once it goes on
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int number_ = -1;
};

// A network link to the X server, as `ssh -X` gives: a process of the test's own that takes
// connections on a TCP port of the loopback (display 127.0.0.1:N) and carries them to the
// server's socket. Dropped, it resets them, as a link whose far end is gone does.
class Link {
  public:
    explicit Link(int x_number) {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        for (int n = 100; listener >= 0 && n < 400 && number_ < 0; n++) {
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_port = htons(uint16_t(6000 + n));
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (bind(listener, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0) number_ = n;
        }
        if (number_ < 0 || listen(listener, 8) != 0) {
            number_ = -1;
            if (listener >= 0) close(listener);
            return;
        }
        const std::string server = "/tmp/.X11-unix/X" + std::to_string(x_number);
        pid_ = fork();
        if (pid_ == 0) carry(listener, server);
        close(listener);
    }
    ~Link() { drop(); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    bool ok() const { return number_ >= 0 && pid_ > 0; }
    std::string display() const { return "127.0.0.1:" + std::to_string(number_); }
    // Its sockets closed with SO_LINGER 0 as the process ends: the peer gets a reset.
    void drop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    [[noreturn]] static void carry(int listener, const std::string& server) {
        std::vector<pollfd> ends = {{listener, POLLIN, 0}};
        std::vector<int> other = {-1};
        for (;;) {
            if (poll(ends.data(), ends.size(), -1) < 0) continue;
            if (ends[0].revents & POLLIN) {
                const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                const linger reset = {1, 0};
                setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                const int x = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un at{};
                at.sun_family = AF_UNIX;
                std::strncpy(at.sun_path, server.c_str(), sizeof at.sun_path - 1);
                if (client >= 0 && x >= 0 &&
                    connect(x, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0) {
                    ends.push_back({client, POLLIN, 0});
                    other.push_back(x);
                    ends.push_back({x, POLLIN, 0});
                    other.push_back(client);
                }
            }
            char buf[65536];
            for (size_t i = 1; i < ends.size(); i++) {
                if (ends[i].fd < 0 || !(ends[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = read(ends[i].fd, buf, sizeof buf);
                bool carried = n > 0;
                for (ssize_t at = 0; carried && at < n;) {
                    const ssize_t w = write(other[i], buf + at, size_t(n - at));
                    carried = w > 0;
                    at += w;
                }
                if (carried) continue;
                // One end closed its connection (SDL looks at the display once before it opens it
                // for good): both ends of that connection go.
                const size_t pair = i % 2 == 1 ? i + 1 : i - 1;
                close(ends[i].fd);
                close(ends[pair].fd);
                ends[i].fd = ends[pair].fd = -1;
            }
        }
    }
    pid_t pid_ = -1;
    int number_ = -1;
};

} // namespace

// The display going away under a running window (the X server ending, as at logging out; the
// window destroyed from outside; a network link to the server reset, as a dropped `ssh -X`) ends
// the run as a signal does: one line says why, both files are saved, and the status is 0.
TEST_F(WindowedEnd, TheDisplayGoingAwayEndsTheRunWithBothFilesSaved) {
    if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    enum class Away { server, window, link };
    struct Case {
        const char* what;
        Away away;
        const char* renderer;
        const char* reason; // how the line's reason starts; {display} is the display's name
    } cases[] = {
        {"the X server ends", Away::server, "software", "X connection to {display} broken ("},
        {"the X server ends under OpenGL", Away::server, "opengl", "X connection to {display} broken ("},
        {"the window is destroyed", Away::window, "software", "the window is gone (X error "},
        {"the window is destroyed under OpenGL", Away::window, "opengl", "the window is gone (X error "},
        {"the link to the server is reset", Away::link, "software",
         "X connection to {display} broken (Connection reset by peer)"},
    };
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.away == Away::window && !on_path("xdotool")) {
            skipped = "xdotool is not installed";
            continue;
        }
        XServer x(dir / "xvfb.txt");
        ASSERT_TRUE(x.ok()) << slurp(dir / "xvfb.txt");
        std::unique_ptr<Link> link;
        std::string display = ":" + std::to_string(x.number());
        if (c.away == Away::link) {
            link = std::make_unique<Link>(x.number());
            ASSERT_TRUE(link->ok()) << std::strerror(errno);
            display = link->display();
        }
        const std::string err_file = (dir / "err.txt").string();
        const std::string null = own_null(dir).string();
        const pid_t pid = start_on_display(
            dir, display, "KZ_RENDERER=" + std::string(c.renderer) + " KZ_WRAM_DUMP=wram KZ_WRAM_EVERY=30",
            null, err_file);
        if (!wait_running(dir, [&] { return slurp(err_file); })) {
            stop(pid);
            FAIL() << "the run did not get under way:\n" << slurp(err_file);
        }
        if (c.away == Away::server) x.end();
        if (c.away == Away::link) link->drop();
        if (c.away == Away::window) {
            const std::string close_it = "DISPLAY=:" + std::to_string(x.number()) +
                                         " xdotool search --name '^Quillorvane' windowclose >'" + null +
                                         "' 2>&1";
            EXPECT_EQ(std::system(close_it.c_str()), 0);
        }
        EXPECT_EQ(wait_end(pid, 60), "exit 0");
        const std::string err = slurp(err_file);
        std::string reason = c.reason;
        if (const size_t named = reason.find("{display}"); named != std::string::npos)
            reason.replace(named, std::strlen("{display}"), display);
        const std::string line = "quillorvane: the display connection was lost: ";
        const size_t at = err.find(line);
        EXPECT_EQ(at == std::string::npos ? "" : err.substr(at + line.size(), reason.size()), reason) << err;
        EXPECT_EQ(err.find(line, at == std::string::npos ? 0 : at + 1), std::string::npos) << "twice:\n"
                                                                                           << err;
        EXPECT_EQ(err.find("X Error of failed request"), std::string::npos) << err;
        expect_both_saved();
        for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
        x.end();
        TearDown(); // a fresh folder for the next case
        SetUp();
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// A display that stops answering without going away (the X server held still, as a hung desktop
// or a stalled `ssh -X` link is) keeps the main thread waiting in an X call for ever; a stopping
// signal still ends the run: once the run has had its time to end on its own, or at once at a
// second signal. One line says the display did not answer, both files are saved, the status is 0.
TEST_F(WindowedEnd, AStopEndsTheRunWhenTheDisplayDoesNotAnswer) {
    if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    struct Case {
        const char* what;
        const char* renderer;
        std::vector<int> signals;
        const char* line; // the line's start
    } cases[] = {
        {"SIGTERM", "software", {SIGTERM}, "quillorvane: the display did not answer for 2 s after SIGTERM;"},
        {"SIGINT under OpenGL",
         "opengl",
         {SIGINT},
         "quillorvane: the display did not answer for 2 s after SIGINT;"},
        {"SIGINT, then SIGTERM",
         "software",
         {SIGINT, SIGTERM},
         "quillorvane: the display did not answer before a second signal (SIGTERM after SIGINT);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XServer x(dir / "xvfb.txt");
        ASSERT_TRUE(x.ok()) << slurp(dir / "xvfb.txt");
        const std::string err_file = (dir / "err.txt").string();
        const std::string null = own_null(dir).string();
        const pid_t pid = start_on_display(
            dir, ":" + std::to_string(x.number()),
            "KZ_RENDERER=" + std::string(c.renderer) + " KZ_WRAM_DUMP=wram KZ_WRAM_EVERY=30", null, err_file);
        if (!wait_running(dir, [&] { return slurp(err_file); })) {
            stop(pid);
            FAIL() << "the run did not get under way:\n" << slurp(err_file);
        }
        x.hold();
        usleep(300000); // the main thread is in an X call that waits by now
        const auto sent = std::chrono::steady_clock::now();
        for (size_t i = 0; i < c.signals.size(); i++) {
            if (i > 0) usleep(100000); // in this order: two pending at once are taken in any
            kill(pid, c.signals[i]);
        }
        // The ending's line is said before its saves: the time to it is the wait alone, not the
        // saves and the process's end, which a loaded machine may stretch.
        const bool said = wait_said(err_file, c.line);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        const std::string ended = wait_end(pid, 30);
        EXPECT_TRUE(said) << slurp(err_file);
        EXPECT_EQ(ended, "exit 0") << slurp(err_file);
        // One signal: the run's own time to end first (2 s); two: no waiting for it.
        if (c.signals.size() == 1) {
            EXPECT_GE(took, 2.0) << slurp(err_file);
        } else {
            EXPECT_LT(took, 2.0) << slurp(err_file);
        }
        const std::string err = slurp(err_file);
        const size_t at = err.find(c.line);
        EXPECT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.find("quillorvane: the display did not answer", at == std::string::npos ? 0 : at + 1),
                  std::string::npos)
            << "twice:\n"
            << err;
        expect_both_saved();
        for (const auto& e : fs::directory_iterator(dir)) EXPECT_NE(e.path().extension(), ".tmp") << e.path();
        x.end();
        TearDown(); // a fresh folder for the next case
        SetUp();
    }
}

// The display going away once the window is open but before the play loop runs (held there by the
// test's hook, as that moment is too short to meet from outside) ends the run as it does later:
// both files saved, status 0. The EEPROM as loaded is saved: of the wrong size, it is put aside and
// its first 128 bytes saved in its place.
TEST_F(WindowedEnd, TheDisplayGoingAwayBeforeThePlayLoopSavesBothFiles) {
    if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    const std::string image = image_with_count_5();
    write_bytes(dir / "eeprom.nv", image + "xy");
    XServer x(dir / "xvfb.txt");
    ASSERT_TRUE(x.ok()) << slurp(dir / "xvfb.txt");
    const std::string err_file = (dir / "err.txt").string();
    const std::string null = own_null(dir).string();
    const std::string display = ":" + std::to_string(x.number());
    const pid_t pid =
        start_on_display(dir, display, "KZ_RENDERER=software QV_TEST_HOLD_BEFORE_PLAY=60", null, err_file);
    if (!wait_said(err_file, "quillorvane: holding before the play loop\n")) {
        stop(pid);
        FAIL() << "the run was not held before its play loop:\n" << slurp(err_file);
    }
    x.end();
    EXPECT_EQ(wait_end(pid, 30), "exit 0") << slurp(err_file);
    const std::string err = slurp(err_file);
    EXPECT_NE(
        err.find("quillorvane: the display connection was lost: X connection to " + display + " broken ("),
        std::string::npos)
        << err;
    const std::string ini = slurp(dir / "settings.ini");
    EXPECT_EQ(ini.rfind("# Quillorvane settings\n", 0), 0u) << ini;
    EXPECT_NE(ini.find("\nvolume=70\n"), std::string::npos) << ini;
    EXPECT_EQ(slurp(dir / "eeprom.nv"), image);
    EXPECT_EQ(slurp(dir / "eeprom.nv.bad"), image + "xy");
}

// Before the window is open nothing of the session is saved however the run ends (held there by
// the test's hook once SDL's video is up, the display's connection open and no window made yet):
// the display going away (its X server ended) ends the run with status 1 and one line saying why,
// and a stopping signal ends it at once (well inside the 2 s a display that does not answer is
// given), also with status 1 and with no line of the display. The files are left as they were: an
// EEPROM of the wrong size is not put aside, settings.ini is not written, no temporary is left.
TEST_F(WindowedEnd, AnEndingBeforeTheWindowIsOpenSavesNothing) {
    if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    struct Case {
        const char* what;
        int sig;            // 0: the X server ends
        const char* reason; // how the line of the display's loss starts; {display} its name
    } cases[] = {
        {"the X server ends", 0,
         "quillorvane: the display connection was lost: X connection to {display} broken ("},
        {"SIGTERM", SIGTERM, nullptr},
        {"SIGINT", SIGINT, nullptr},
    };
    const std::string old_settings = slurp(dir / "settings.ini");
    const std::string old_eeprom = image_with_count_5() + "xy";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(dir / "eeprom.nv", old_eeprom);
        XServer x(dir / "xvfb.txt");
        ASSERT_TRUE(x.ok()) << slurp(dir / "xvfb.txt");
        const std::string err_file = (dir / "err.txt").string();
        const std::string null = own_null(dir).string();
        const std::string display = ":" + std::to_string(x.number());
        const pid_t pid = start_on_display(dir, display, "KZ_RENDERER=software QV_TEST_HOLD_BEFORE_WINDOW=60",
                                           null, err_file);
        if (!wait_said(err_file, "quillorvane: holding before the window opens\n")) {
            stop(pid);
            FAIL() << "the run was not held before its window:\n" << slurp(err_file);
        }
        const auto sent = std::chrono::steady_clock::now();
        if (c.sig == 0)
            x.end();
        else
            kill(pid, c.sig);
        EXPECT_EQ(wait_end(pid, 30), "exit 1") << slurp(err_file);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        const std::string err = slurp(err_file);
        const std::string lost = "quillorvane: the display connection was lost: ";
        if (c.reason) {
            std::string reason = c.reason;
            reason.replace(reason.find("{display}"), std::strlen("{display}"), display);
            EXPECT_NE(err.find(reason), std::string::npos) << err;
        } else {
            EXPECT_LT(took, 2.0) << err;
            EXPECT_EQ(err.find(lost), std::string::npos) << err;
            EXPECT_EQ(err.find("quillorvane: the display did not answer"), std::string::npos) << err;
        }
        EXPECT_EQ(err.find("\nvideo driver "), std::string::npos) << "a window was opened:\n" << err;
        EXPECT_EQ(slurp(dir / "settings.ini"), old_settings);
        EXPECT_EQ(slurp(dir / "eeprom.nv"), old_eeprom);
        // Nothing put aside, no temporary: the folder holds what the test put there.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"eeprom.nv", "settings.ini", "err.txt", "xvfb.txt",
                                                fs::path(null).filename().string()}));
        x.end();
        TearDown(); // a fresh folder for the next case
        SetUp();
    }
}

// A setting changed in the menu during the session (the volume turned down, the boost up, typed
// into the window) is the one saved when a stop the display does not answer ends the run from
// another thread: that ending saves what the main thread last gave it, which it gives after every
// event, not the settings the run started with.
TEST_F(WindowedEnd, ASettingChangedInTheMenuIsSavedWhenTheDisplayDoesNotAnswer) {
    if (!on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
    if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    XServer x(dir / "xvfb.txt");
    ASSERT_TRUE(x.ok()) << slurp(dir / "xvfb.txt");
    const std::string err_file = (dir / "err.txt").string();
    const std::string null = own_null(dir).string();
    const std::string display = ":" + std::to_string(x.number());
    const pid_t pid = start_on_display(
        dir, display, "KZ_RENDERER=software KZ_WRAM_DUMP=wram KZ_WRAM_EVERY=30", null, err_file);
    if (!wait_running(dir, [&] { return slurp(err_file); })) {
        stop(pid);
        FAIL() << "the run did not get under way:\n" << slurp(err_file);
    }
    // The menu opened, its AUDIO tab, "Master Volume" one step down, "Audio Boost" one step up.
    const std::string keys = "DISPLAY=" + display +
                             " xdotool search --sync --limit 1 --name '^Quillorvane' windowfocus --sync "
                             "key --delay 150 Escape e Down Left Down Right >'" +
                             null + "' 2>&1";
    if (std::system(keys.c_str()) != 0) {
        stop(pid);
        FAIL() << "the keys could not be typed into the window";
    }
    // The keys taken: the main thread reads the window's events every frame.
    usleep(1000000);
    x.hold();
    usleep(300000); // the main thread is in an X call that waits by now
    kill(pid, SIGTERM);
    EXPECT_EQ(wait_end(pid, 30), "exit 0") << slurp(err_file);
    const std::string err = slurp(err_file);
    EXPECT_NE(
        err.find("quillorvane: the display did not answer for 2 s after SIGTERM; the run ends without it\n"),
        std::string::npos)
        << err;
    // The old file had volume=70 and no boost (18 dB by default).
    const std::string ini = slurp(dir / "settings.ini");
    auto value = [&](const std::string& key) {
        const size_t at = ini.find("\n" + key + "=");
        return at == std::string::npos ? -1 : std::atoi(ini.c_str() + at + key.size() + 2);
    };
    EXPECT_EQ(ini.rfind("# Quillorvane settings\n", 0), 0u) << ini;
    EXPECT_TRUE(value("volume") >= 0 && value("volume") < 70) << ini;
    EXPECT_TRUE(value("boost_db") > 18 && value("boost_db") <= 24) << ini;
    std::string eeprom = image_with_count_5();
    eeprom[0] = 6;
    EXPECT_EQ(slurp(dir / "eeprom.nv"), eeprom);
    x.end();
}

namespace {

// The run's folder: of the test's own, or a small file system of its own made read-only or full
// before the run.
enum class Disk { own, read_only, full };

struct FailedSave {
    const char* what;
    std::function<void(const fs::path&)> prepare; // the run's folder, before it is made read-only or full
    Disk disk;
    std::vector<std::string> messages;          // lines expected on standard error
    std::function<void(const fs::path&)> check; // the files left
};

// Runs the program in `folder` until its menu picture ends it, standard error into err, standard
// output into a null device beside it. `sound` sets up the audio driver.
std::string run_to_end(const fs::path& folder, const fs::path& err, const fs::path& shot,
                       const std::string& sound = "SDL_AUDIODRIVER=dummy") {
    const std::string cmd = "cd '" + folder.string() + "' && SDL_VIDEODRIVER=dummy " + sound +
                            " KZ_RENDERER=software KZ_MENU_SHOT='" + shot.string() +
                            "' '" QV_PROGRAM "' '" QV_TESTROM_ZIP "' >'" +
                            own_null(err.parent_path()).string() + "' 2>'" + err.string() + "'";
    const int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? "exit " + std::to_string(WEXITSTATUS(rc)) : "signal";
}

void run_failed_save(const FailedSave& c) {
    SCOPED_TRACE(c.what);
    char tmpl[] = "/tmp/qv_failed_save_XXXXXX";
    const fs::path top = mkdtemp(tmpl);
    const fs::path folder = top / "run";
    fs::create_directory(folder);
    bool mounted = false;
    if (c.disk != Disk::own) {
        mounted = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4m") == 0;
        if (!mounted) {
            fs::remove_all(top);
            GTEST_SKIP() << "cannot mount a folder here (" << std::strerror(errno)
                         << "), and as root no permission makes one read-only";
        }
    }
    std::ofstream(folder / "settings.ini") << "window_scale=1\nbezel=0\nvolume=70\n";
    c.prepare(folder);
    if (mounted && c.disk == Disk::read_only) {
        ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
    }
    if (mounted && c.disk == Disk::full) {
        const int fd = open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }
    const std::string end = run_to_end(folder, top / "err.txt", top / "shot.bmp");
    const std::string err = slurp(top / "err.txt");
    EXPECT_EQ(end, "exit 1") << err;
    for (const std::string& line : c.messages)
        EXPECT_NE(err.find(line + "\n"), std::string::npos) << line << "\nin:\n" << err;
    c.check(folder);
    if (mounted) umount2(folder.c_str(), MNT_DETACH);
    fs::remove_all(top);
}

const std::string OLD_SETTINGS = "window_scale=1\nbezel=0\nvolume=70\n";

} // namespace

TEST(WindowedSave, AFailedSaveAtExitGivesStatus1WithTheReason) {
    const FailedSave cases[] = {
        {"eeprom.nv is a folder",
         [](const fs::path& d) { fs::create_directory(d / "eeprom.nv"); },
         Disk::own,
         {"cannot save eeprom.nv: Is a directory"},
         [](const fs::path& d) {
             EXPECT_TRUE(fs::is_directory(d / "eeprom.nv"));
             EXPECT_NE(slurp(d / "settings.ini").find("\nvolume=70\n"), std::string::npos)
                 << "the other file is saved all the same";
             EXPECT_NE(slurp(d / "settings.ini"), OLD_SETTINGS);
         }},
        {"settings.ini is a folder",
         [](const fs::path& d) {
             fs::remove(d / "settings.ini");
             fs::create_directory(d / "settings.ini");
         },
         Disk::own,
         {"cannot read settings.ini: Is a directory; starting with the default settings",
          "cannot save settings.ini: Is a directory"},
         [](const fs::path& d) { EXPECT_EQ(fs::file_size(d / "eeprom.nv"), 128u); }},
    };
    for (const FailedSave& c : cases) run_failed_save(c);
}

TEST(WindowedSave, AReadOnlyFolderGivesStatus1AndKeepsTheOldFiles) {
    const FailedSave cases[] = {
        {"no eeprom.nv yet",
         [](const fs::path&) {},
         Disk::read_only,
         {"cannot save eeprom.nv: Read-only file system", "cannot save settings.ini: Read-only file system"},
         [](const fs::path& d) {
             EXPECT_FALSE(fs::exists(d / "eeprom.nv"));
             EXPECT_EQ(slurp(d / "settings.ini"), OLD_SETTINGS);
         }},
        // The short file cannot be put aside, so it is not saved over either.
        {"a short eeprom.nv",
         [](const fs::path& d) { write_bytes(d / "eeprom.nv", std::string(64, 'e')); },
         Disk::read_only,
         {"eeprom.nv is 64 bytes, not 128: starting with a blank EEPROM",
          "cannot keep the old eeprom.nv aside as eeprom.nv.bad: Read-only file system; eeprom.nv is not "
          "saved",
          "cannot save settings.ini: Read-only file system"},
         [](const fs::path& d) {
             EXPECT_EQ(slurp(d / "eeprom.nv"), std::string(64, 'e'));
             EXPECT_FALSE(fs::exists(d / "eeprom.nv.bad"));
         }},
    };
    for (const FailedSave& c : cases) run_failed_save(c);
}

// A save that fails after the old file was put aside puts it back: the folder is left as the run
// found it, and the next run finds and names the same file again.
TEST(WindowedSave, AFullDiskPutsTheOldFileBack) {
    const FailedSave c = {"a short eeprom.nv on a full disk",
                          [](const fs::path& d) { write_bytes(d / "eeprom.nv", std::string(64, 'e')); },
                          Disk::full,
                          {"eeprom.nv is 64 bytes, not 128: starting with a blank EEPROM",
                           "the old eeprom.nv is kept as eeprom.nv.bad",
                           "cannot save eeprom.nv: No space left on device", "the old eeprom.nv is put back",
                           "cannot save settings.ini: No space left on device"},
                          [](const fs::path& d) {
                              EXPECT_EQ(slurp(d / "eeprom.nv"), std::string(64, 'e'));
                              EXPECT_FALSE(fs::exists(d / "eeprom.nv.bad"));
                              EXPECT_EQ(slurp(d / "settings.ini"), OLD_SETTINGS);
                          }};
    run_failed_save(c);
}

// One line about the sound: the stream's figures when there is one, and without a sound device, or
// with an audio driver that cannot start, that the game runs without sound (the figures of a
// stream that is not there would say nothing true). The window runs either way.
TEST(WindowedRun, OneLineSaysWhatBecomesOfTheSound) {
    struct Case {
        const char* what;
        std::string sound;         // "{top}" stands for the case's own folder
        const char *starts, *ends; // of the one line about the sound
    } cases[] = {
        {"a stream", "SDL_AUDIODRIVER=dummy",
         "audio: driver dummy, rate control on, target 80 ms, cap 300 ms", ""},
        {"no sound device", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=no/such/folder/audio.raw",
         "audio unavailable: ", "; the game runs without sound"},
        {"an audio driver SDL does not have", "SDL_AUDIODRIVER=nosuchdriver",
         "audio unavailable: ", "; the game runs without sound"},
        // The sound server named is one that is not there (and none is started for it), wherever
        // the test runs.
        {"no sound server", "SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=unix:{top}/no-server",
         "audio unavailable: ", "; the game runs without sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char tmpl[] = "/tmp/qv_sound_line_XXXXXX";
        const fs::path top = mkdtemp(tmpl);
        fs::create_directory(top / "run");
        std::ofstream(top / "run" / "settings.ini") << "window_scale=1\nbezel=0\n";
        std::string sound = c.sound;
        if (const size_t at = sound.find("{top}"); at != std::string::npos)
            sound.replace(at, 5, top.string());
        EXPECT_EQ(run_to_end(top / "run", top / "err.txt", top / "shot.bmp", sound), "exit 0");
        const std::string err = slurp(top / "err.txt");
        EXPECT_EQ(slurp(top / "shot.bmp").rfind("BM", 0), 0u) << "the window ran to its menu picture";
        std::vector<std::string> sound_lines;
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("audio", 0) == 0) sound_lines.push_back(line);
        EXPECT_EQ(sound_lines.size(), 1u) << err;
        const std::string line = sound_lines.empty() ? "" : sound_lines[0];
        EXPECT_EQ(line.rfind(c.starts, 0), 0u) << line;
        EXPECT_TRUE(line.size() >= std::strlen(c.ends) &&
                    line.compare(line.size() - std::strlen(c.ends), std::string::npos, c.ends) == 0)
            << line;
        // The run went on to its end and saved as any run does.
        EXPECT_EQ(slurp(top / "run" / "eeprom.nv").size(), 128u);
        fs::remove_all(top);
    }
}

// "Reset Defaults" typed into the menu of a fullscreen window: the window leaves fullscreen with
// the setting, so the file saved at exit (which takes the window's state) says fullscreen=0.
TEST(WindowedRun, ResetDefaultsInFullscreenLeavesIt) {
    if (!on_path("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
    if (!on_path("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    char tmpl[] = "/tmp/qv_window_reset_XXXXXX";
    const fs::path dir = mkdtemp(tmpl);
    std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\nfullscreen=1\n";
    // Open the menu, go to SYSTEM, "Reset Defaults", then "Quit Quillorvane". The keys are typed
    // once the run is under way and its window has the focus; keys that went astray end the run
    // by its time limit, with the file unchanged in what the test reads.
    std::ofstream(dir / "type.sh")
        << "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "
           "KZ_RENDERER=software timeout 90 '" QV_PROGRAM "' '" QV_TESTROM_ZIP "' 2>err.txt &\n"
           "p=$!\n"
           "for i in $(seq 600); do grep -q '^audio[: ]' err.txt && break; sleep 0.1; done\n"
           "w=$(xdotool search --sync --name 'Quillorvane' | head -1)\n"
           "xdotool windowfocus --sync \"$w\"\n"
           "xdotool key --delay 150 Escape q Down Return\n"
           "sleep 0.5\n"
           "xdotool key --delay 150 Down Return\n"
           "wait $p\n";
    const std::string cmd =
        "cd '" + dir.string() +
        "' && timeout 120 xvfb-run -a -s '-screen 0 800x600x24' bash type.sh >out.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    const std::string err = slurp(dir / "err.txt");
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << slurp(dir / "out.txt") << err;
    EXPECT_NE(err.find("video driver x11, renderer software, window 800x600"), std::string::npos)
        << "the run starts fullscreen\n"
        << err;
    const std::string ini = slurp(dir / "settings.ini");
    EXPECT_NE(ini.find("\nwindow_scale=3\n"), std::string::npos) << "the defaults were restored\n" << ini;
    EXPECT_NE(ini.find("\nfullscreen=0\n"), std::string::npos) << ini;
    fs::remove_all(dir);
}
