// The program end to end on a small ROM set built here: the headless run's files and statuses,
// the start-up failures, and the tool modes under SDL's dummy video driver.
#include "frontend/frame_timing.h"
#include "frontend/headless.h"
#include "frontend/media_files.h"
#include "support/program_run.h"
#include "support/romset_fixture/romset_fixture.h"
#include "support/test_files.h"
#include "support/unnamed_files.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <set>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using qv_test_files::le32;
using qv_test_files::slurp;

} // namespace

using namespace qv_program_run;

TEST_F(Program, HeadlessPictureSizes) {
    struct Case {
        const char* args; // after the ROM path
        int w, h;
    } cases[] = {
        {"--headless 0 out.ppm", 320, 224},    {"--headless 2 out.ppm 2", 640, 448},
        {"--headless 1 out.ppm 4", 1280, 896}, {"--headless 1 out.ppm 5", 320, 224},
        {"--headless 1 out.ppm 0", 320, 224},  {"--headless 1 out.ppm --interpreter", 320, 224},
    };
    for (const Case& c : cases) {
        RunResult r = run(dir, "", "'" + idle_set() + "' " + c.args);
        ASSERT_EQ(r.status, 0) << c.args << "\n" << r.err;
        std::string ppm = slurp(dir / "out.ppm");
        std::string header = "P6\n" + std::to_string(c.w) + " " + std::to_string(c.h) + "\n255\n";
        EXPECT_EQ(ppm.substr(0, header.size()), header) << c.args;
        EXPECT_EQ(ppm.size(), header.size() + size_t(c.w) * size_t(c.h) * 3) << c.args;
        EXPECT_EQ(r.err.find(NOTICE_START), 0u) << c.args << "\n" << r.err;
        EXPECT_FALSE(fs::exists(dir / "eeprom.nv")) << "the headless run never saves the EEPROM";
        EXPECT_FALSE(fs::exists(dir / "settings.ini")) << "the headless run never writes the settings";
    }
}

TEST_F(Program, HeadlessWavSizes) {
    struct Case {
        int frames;
        uint32_t stereo_frames; // 814.3875 per frame, fractions carried
    } cases[] = {{0, 0}, {1, 814}, {2, 1628}, {3, 2443}, {10, 8143}};
    for (const Case& c : cases) {
        RunResult r = run(
            dir, "", "'" + idle_set() + "' --headless " + std::to_string(c.frames) + " out.ppm --wav a.wav");
        ASSERT_EQ(r.status, 0) << r.err;
        std::string wav = slurp(dir / "a.wav");
        ASSERT_EQ(wav.size(), 44u + c.stereo_frames * 4) << c.frames << " frames";
        EXPECT_EQ(wav.substr(0, 4), "RIFF");
        EXPECT_EQ(le32(wav, 4), c.stereo_frames * 4 + 36);
        EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(le32(wav, 16), 16u);
        EXPECT_EQ(le32(wav, 24), 48000u);
        EXPECT_EQ(le32(wav, 28), 192000u);
        EXPECT_EQ(wav.substr(36, 4), "data");
        EXPECT_EQ(le32(wav, 40), c.stereo_frames * 4);
    }
    // The header goes first with its final sizes, so a pipe gets the same bytes as a file.
    const std::string file = slurp(dir / "a.wav");
    RunResult piped =
        run(dir, "", "'" + idle_set() + "' --headless 10 out.ppm --wav /dev/stdout 2>err.txt | cat");
    EXPECT_EQ(piped.out.size(), file.size());
    EXPECT_TRUE(piped.out == file) << "the WAV through a pipe differs from the file";
}

namespace {

// Printed at frame 3600 with KZ_AUDIO_PENDING: its absence shows that no frame ran.
const char* const FRAME_3600 = "frame 3600: sound ring pending";

} // namespace

// Every file a run writes is checked before its first frame: one that cannot be created refuses
// the run with one line naming it and the system's reason, and nothing is written, not even the
// files that could be. A file that fails at the end is named the same way. Devices (nodes of the
// test's own, as /dev/full and /dev/null are) are written straight into and stay devices.
TEST_F(Program, HeadlessWriteFailures) {
    fs::create_directory(dir / "folder");
    std::ofstream(dir / "old.ppm") << "old picture";
    const bool devices = mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0 &&
                         mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const std::string no_devices = devices ? "" : std::strerror(errno);
    struct Case {
        const char* args;
        int status;
        bool refused;                // refused before the first frame
        const char* message;         // the last line of standard error, "" for none
        std::set<std::string> files; // the folder afterwards
        bool device = false;         // names the device nodes
    } cases[] = {
        {"--headless 3600 a.ppm --wav missing/s.wav",
         1,
         true,
         "quillorvane: cannot write missing/s.wav: No such file or directory",
         {}},
        {"--native-verify --headless 3600 a.ppm --native-profile-out missing/p.tsv",
         1,
         true,
         "quillorvane: cannot write missing/p.tsv: No such file or directory",
         {}},
        {"--headless 3600 missing/a.ppm --wav s.wav",
         1,
         true,
         "quillorvane: cannot write missing/a.ppm: No such file or directory",
         {}},
        {"--native-verify --headless 3600 old.ppm --wav s.wav --native-profile-out folder",
         1,
         true,
         "quillorvane: cannot write folder: Is a directory",
         {}},
        // 1,400,000 frames hold about 1.14 billion stereo frames of sound, more than a WAV's 32-bit
        // sizes can count (1,073,741,814).
        {"--headless 1400000 a.ppm --wav s.wav",
         1,
         true,
         "quillorvane: cannot write s.wav: 1400000 frames of sound exceed the WAV size limit",
         {}},
        // The largest count is refused at once, not after running up its sound frame by frame.
        {"--headless 2147483647 a.ppm --wav s.wav",
         1,
         true,
         "quillorvane: cannot write s.wav: 2147483647 frames of sound exceed the WAV size limit",
         {}},
        {"--headless 1 full", 1, false, "quillorvane: cannot write full: No space left on device", {}, true},
        {"--headless 1 a.ppm --wav full",
         1,
         false,
         "quillorvane: cannot write full: No space left on device",
         {"a.ppm"},
         true},
        {"--native-verify --headless 1 a.ppm --native-profile-out full",
         1,
         false,
         "quillorvane: cannot write full: No space left on device",
         {"a.ppm"},
         true},
        {"--native-verify --headless 1 null --wav null --native-profile-out null", 0, false, "", {}, true},
    };
    for (const Case& c : cases) {
        if (c.device && !devices) continue;
        RunResult r = run(dir, "KZ_AUDIO_PENDING=1", "'" + idle_set() + "' " + c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        if (*c.message) {
            EXPECT_EQ(last_line(r.err), c.message) << c.args << "\n" << r.err;
            EXPECT_EQ(r.err.find("cannot write"), r.err.rfind("cannot write")) << "one line: " << r.err;
        } else {
            EXPECT_EQ(r.err.find("cannot write"), std::string::npos) << c.args << "\n" << r.err;
        }
        if (c.refused) {
            EXPECT_EQ(r.err.find(FRAME_3600), std::string::npos) << c.args << ": frames ran\n" << r.err;
        }
        std::set<std::string> files = c.files;
        files.insert({"folder", "old.ppm"});
        if (devices) files.insert({"full", "null"});
        EXPECT_EQ(files_in(dir), files) << c.args;
        EXPECT_TRUE(slurp(dir / "old.ppm") == "old picture") << c.args << ": old.ppm was replaced";
        EXPECT_TRUE(fs::is_empty(dir / "folder")) << c.args;
        for (const char* device : {"full", "null"}) {
            if (devices) {
                EXPECT_TRUE(fs::is_character_file(dir / device)) << device << " after " << c.args;
            }
        }
        fs::remove(dir / "a.ppm");
    }
    if (!devices) GTEST_SKIP() << "the rows that write into devices did not run: mknod: " << no_devices;
}

namespace {

// A device such as /dev/full may be named for more than one output of a run, and each then fails
// on its own: each line says which output it is about, so that no two lines read the same. An
// output named once is named by its name alone (above).
TEST_F(Program, EachOutputOfOneDeviceIsNamedInItsLine) {
    if (mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "mknod: " << std::strerror(errno);
    const std::string FULL = ": No space left on device";
    struct Case {
        const char* args;
        std::vector<std::string> lines; // every "cannot write" line, in order
    } cases[] = {
        {"--headless 3 full --wav full",
         {"quillorvane: cannot write the WAV full" + FULL,
          "quillorvane: cannot write the picture full" + FULL}},
        {"--native-verify --headless 3 full --wav full --native-profile-out full",
         {"quillorvane: cannot write the WAV full" + FULL,
          "quillorvane: cannot write the picture full" + FULL,
          "quillorvane: cannot write the profile full" + FULL}},
        {"--native-verify --headless 3 a.ppm --wav full --native-profile-out full",
         {"quillorvane: cannot write the WAV full" + FULL,
          "quillorvane: cannot write the profile full" + FULL}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        RunResult r = run(dir, "", "'" + idle_set() + "' " + c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        std::vector<std::string> lines;
        std::istringstream err(r.err);
        for (std::string line; std::getline(err, line);)
            if (line.find("cannot write") != std::string::npos) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << r.err;
        fs::remove(dir / "a.ppm");
    }
}

// A run beside a small file system of its own: a tmpfs of 256 KB at `disk`, where the test may
// mount one (as root); elsewhere the test is skipped.
class ProgramOnSmallDisk : public Program {
  protected:
    fs::path disk;
    bool mounted = false;
    void SetUp() override {
        Program::SetUp();
        disk = dir / "disk";
        fs::create_directory(disk);
        mounted = mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") == 0;
        if (!mounted) GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    }
    void TearDown() override {
        if (mounted) umount2(disk.c_str(), MNT_DETACH);
        Program::TearDown();
    }
    // The files each run may replace, with contents of their own.
    void put_old_files() {
        for (const auto& e : fs::directory_iterator(disk)) fs::remove(e.path());
        for (const char* name : {"a.ppm", "s.wav", "p.tsv", "b.bmp"})
            std::ofstream(disk / name) << "old " << name;
    }
    void expect_old_files(const std::string& what, const std::set<std::string>& replaced = {}) {
        EXPECT_EQ(files_in(disk), (std::set<std::string>{"a.ppm", "b.bmp", "p.tsv", "s.wav"})) << what;
        for (const char* name : {"a.ppm", "s.wav", "p.tsv", "b.bmp"})
            if (!replaced.count(name)) {
                EXPECT_TRUE(slurp(disk / name) == std::string("old ") + name)
                    << what << ": " << name << " was replaced";
            }
    }
    // Takes every free block of the disk.
    void fill_disk() {
        const int fd = open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
        close(fd);
    }
};

} // namespace

// A disk that fills up while a file is written: the file is named with the reason, no partial or
// temporary file stays, an older file of that name is kept, and the status is 1. The other files
// of the run are still written.
TEST_F(ProgramOnSmallDisk, FullDiskKeepsTheOldFiles) {
    struct Case {
        const char* args;
        bool fill; // the disk is full before the run starts
        const char* message;
        std::set<std::string> replaced; // files of the disk the run replaced
    } cases[] = {
        // 100 frames of sound are 325,800 bytes; the picture of 215,055 fits once they are gone.
        {"--headless 100 disk/a.ppm --wav disk/s.wav",
         false,
         "quillorvane: cannot write disk/s.wav: No space left on device",
         {"a.ppm"}},
        {"--headless 1 disk/a.ppm 2",
         false,
         "quillorvane: cannot write disk/a.ppm: No space left on device",
         {}},
        {"--native-verify --headless 1 a.ppm --native-profile-out disk/p.tsv",
         true,
         "quillorvane: cannot write disk/p.tsv: No space left on device",
         {}},
        {"--bezel-preview disk/b.bmp",
         false,
         "quillorvane: cannot write disk/b.bmp: No space left on device",
         {}},
    };
    for (const Case& c : cases) {
        put_old_files();
        if (c.fill) fill_disk();
        RunResult r = run(dir, "SDL_VIDEODRIVER=dummy", "'" + idle_set() + "' " + c.args);
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.err;
        EXPECT_EQ(last_line(r.err), c.message) << c.args << "\n" << r.err;
        fs::remove(disk / "filler");
        expect_old_files(c.args, c.replaced);
        if (c.replaced.count("a.ppm")) {
            EXPECT_EQ(fs::file_size(disk / "a.ppm"), 15u + 320u * 224u * 3u) << c.args;
        }
    }
}

// A read-only folder refuses the run before its first frame, and leaves its files as they were.
TEST_F(ProgramOnSmallDisk, ReadOnlyFolderRefusesTheRun) {
    put_old_files();
    ASSERT_EQ(mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=256k"), 0)
        << std::strerror(errno);
    struct Case {
        const char* args;
        const char* path;
    } cases[] = {
        {"--headless 3600 disk/a.ppm", "disk/a.ppm"},
        {"--headless 3600 a.ppm --wav disk/s.wav", "disk/s.wav"},
        {"--native-verify --headless 3600 a.ppm --native-profile-out disk/p.tsv", "disk/p.tsv"},
        {"--bezel-preview disk/b.bmp", "disk/b.bmp"},
    };
    for (const Case& c : cases) {
        RunResult r = run(dir, "SDL_VIDEODRIVER=dummy KZ_AUDIO_PENDING=1", "'" + idle_set() + "' " + c.args);
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.err;
        EXPECT_EQ(last_line(r.err),
                  std::string("quillorvane: cannot write ") + c.path + ": Read-only file system")
            << r.err;
        EXPECT_EQ(r.err.find(FRAME_3600), std::string::npos) << c.args << ": frames ran";
        EXPECT_EQ(files_in(dir), std::set<std::string>{"disk"}) << c.args;
        expect_old_files(c.args);
    }
}

namespace {} // namespace

// A long recording is written as it is made, not held: 4,000 frames of sound (13 MB) cost the run
// no more memory than 300 frames do.
TEST_F(Program, LongRecordingIsNotHeldInMemory) {
    long peak_kb[2] = {};
    const int frames[2] = {300, 4000};
    for (int i = 0; i < 2; i++) {
        const pid_t pid = start_program(
            dir, {idle_set(), "--headless", std::to_string(frames[i]), "a.ppm", "--wav", "s.wav"});
        ASSERT_GT(pid, 0);
        int status = 0;
        rusage usage = {};
        ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << frames[i] << " frames";
        peak_kb[i] = usage.ru_maxrss;
        std::printf("%d frames with a WAV: peak %ld KB\n", frames[i], peak_kb[i]);
    }
    EXPECT_EQ(fs::file_size(dir / "s.wav"), 44u + 3257550u * 4u);
    EXPECT_LT(peak_kb[1] - peak_kb[0], 4 * 1024) << "the sound of the run is held in memory";
}

// A run ended by a signal takes its temporary files with it and ends by that signal; the old files
// stay. Every signal whose default action ends a process does so: Ctrl+C, kill and a closed
// terminal (SIGINT, SIGTERM, SIGHUP), Ctrl+\ (SIGQUIT), the signals a user or a timer sends
// (SIGUSR1, SIGUSR2, SIGALRM, SIGPROF, a real-time signal), a pipe's (SIGPIPE), and a CPU-time limit
// (SIGXCPU), both sent and as the limit itself sends it once the run has used its time.
TEST_F(Program, StoppedRunLeavesTheOldFiles) {
    struct Case {
        int sig;
        bool by_cpu_limit; // the soft CPU-time limit is lowered to what the run has used already
    } cases[] = {{SIGINT, false},  {SIGTERM, false}, {SIGHUP, false},  {SIGQUIT, false},
                 {SIGUSR1, false}, {SIGUSR2, false}, {SIGALRM, false}, {SIGPROF, false},
                 {SIGPIPE, false}, {SIGXCPU, false}, {SIGXCPU, true},  {SIGRTMIN, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.by_cpu_limit ? ", by a CPU-time limit" : ""));
        std::ofstream(dir / "a.ppm") << "old picture";
        std::ofstream(dir / "s.wav") << "old sound";
        const pid_t pid =
            start_program(dir, {idle_set(), "--headless", "1000000", "a.ppm", "--wav", "s.wav"});
        ASSERT_GT(pid, 0);
        bool writing = false; // the WAV's temporary file is there, by a name or held without one
        for (int i = 0; i < 6000 && !writing; i++) {
            for (const std::string& n : files_in(dir))
                writing |= n.size() > 4 && n.substr(n.size() - 4) == ".tmp";
            writing |= !qv_unnamed::held_by(pid, dir).empty();
            if (!writing) usleep(10000);
        }
        EXPECT_TRUE(writing) << "no temporary file appeared";
        if (!writing) {
            kill(pid, SIGKILL);
        } else if (c.by_cpu_limit) {
            // One second, which the start-up has most likely used already: the kernel then sends
            // SIGXCPU at its next look, and otherwise once the run has used it. The hard limit
            // stays unlimited, so that no SIGKILL follows.
            const rlimit cpu = {1, RLIM_INFINITY};
            EXPECT_EQ(prlimit(pid, RLIMIT_CPU, &cpu, nullptr), 0) << std::strerror(errno);
        } else {
            kill(pid, c.sig);
        }
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 12000 && !ended; i++) {
            ended = waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) usleep(10000);
        }
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(ended) << "the run did not end within two minutes";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << "status " << status;
        EXPECT_EQ(files_in(dir), (std::set<std::string>{"a.ppm", "s.wav"}));
        EXPECT_TRUE(slurp(dir / "a.ppm") == "old picture") << "a.ppm was replaced";
        EXPECT_TRUE(slurp(dir / "s.wav") == "old sound") << "s.wav was replaced";
        for (const std::string& n : files_in(dir)) fs::remove(dir / n);
    }
}

// A preview stopped while it writes its picture takes its temporary file with it and ends by the
// signal, sent twice at once as `timeout` does; the old picture stays. The signal goes as soon as
// the picture's temporary is made, and a fast disk may finish the write first: a few tries each,
// and the test says skipped when none caught the preview with its temporary there.
TEST_F(Program, StoppedPreviewLeavesTheOldPicture) {
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    constexpr int TRIES = 10;
    constexpr int WAIT_MS = 60000; // for the picture's temporary, which a preview makes in a second
    std::string not_caught;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (int sig : signals) {
        bool caught = false;
        for (int attempt = 0; attempt < TRIES && !caught; attempt++) {
            SCOPED_TRACE("signal " + std::to_string(sig) + ", try " + std::to_string(attempt));
            std::ofstream(dir / "b.bmp") << "old picture";
            const int watch = inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0) << std::strerror(errno);
            ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_DELETE | IN_MODIFY), 0)
                << std::strerror(errno);
            const pid_t pid = start_program(dir, {"--bezel-preview", "b.bmp"});
            ASSERT_GT(pid, 0);
            // The check made before drawing creates a temporary and removes it empty: the picture's
            // own is the one created after that, or the first that takes data. A temporary without
            // a name makes no event: it is looked for among the preview's descriptors.
            bool checked = false, writing = false;
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
            while (!writing && std::chrono::steady_clock::now() < give_up) {
                writing = !qv_unnamed::held_by(pid, dir).empty();
                pollfd p = {watch, POLLIN, 0};
                if (writing || poll(&p, 1, 1) <= 0) continue;
                alignas(inotify_event) char events[4096];
                const ssize_t n = read(watch, events, sizeof events);
                for (ssize_t at = 0; at < n && !writing;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                    const std::string name = e->len ? e->name : "";
                    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
                        writing = (e->mask & IN_MODIFY) || ((e->mask & IN_CREATE) && checked);
                        checked |= (e->mask & IN_DELETE) != 0;
                    }
                    at += ssize_t(sizeof(inotify_event) + e->len);
                }
            }
            close(watch);
            // The preview is held still while its temporary is looked for: where it is there, the
            // signals land while the picture is written, and they are let through together. On a
            // busy machine the preview may have finished and ended before the stop reached it; the
            // wait for the stop then collects its end, and no signal goes to an id no longer its own.
            bool in_write = false, ended = false;
            int status = 0;
            if (writing) {
                kill(pid, SIGSTOP);
                ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid) << std::strerror(errno);
                ended = !WIFSTOPPED(status);
                if (!ended) {
                    // Held still between the rename and the close, the preview still holds its
                    // unnamed temporary (its descriptor keeps the unnamed entry's name), but the
                    // picture is already the new one: that is after the write, not in it.
                    in_write = (!qv_test_files::temporaries_beside(dir / "b.bmp").empty() ||
                                !qv_unnamed::held_by(pid, dir).empty()) &&
                               slurp(dir / "b.bmp") == "old picture";
                    kill(pid, sig);
                    kill(pid, sig);
                    kill(pid, SIGCONT);
                }
            }
            if (!ended) {
                ASSERT_EQ(waitpid(pid, &status, 0), pid) << std::strerror(errno);
            }
            ASSERT_TRUE(writing) << "the preview wrote no temporary; status " << status;
            const bool stopped = WIFSIGNALED(status) && WTERMSIG(status) == sig;
            const bool done = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            // Caught in its write, the preview ends by the signal and leaves the old picture;
            // otherwise it was done before the signal came, and its picture is the new one, whole.
            EXPECT_TRUE(in_write ? stopped : stopped || done) << "status " << status;
            EXPECT_TRUE(qv_test_files::temporaries_beside(dir / "b.bmp").empty()) << "a temporary stayed";
            EXPECT_EQ(files_in(dir), std::set<std::string>{"b.bmp"});
            const std::string picture = slurp(dir / "b.bmp");
            EXPECT_TRUE(picture == "old picture" || picture.substr(0, 2) == "BM") << "the picture is cut";
            EXPECT_TRUE(!in_write || picture == "old picture") << "the picture was replaced";
            caught = in_write;
        }
        if (!caught) not_caught += " " + std::to_string(sig);
    }
    unsetenv("SDL_VIDEODRIVER");
    if (!not_caught.empty())
        GTEST_SKIP() << "the write was over before the signal in every try, for the signals" << not_caught;
}

// As an unprivileged user, a run refused for a file it checks late leaves the files it checked
// before as it found them: a WAV the user may write in a folder where the user may not create
// files is written straight into, so it is opened, and cut, only once every file has passed.
TEST_F(Program, RefusedRunLeavesEveryFileAsItFoundIt) {
    const std::string why = qv_unprivileged::unavailable(QV_PROGRAM);
    if (!why.empty()) GTEST_SKIP() << why;
    struct Case {
        const char* args;
        const char* line; // the last line of standard error
    } cases[] = {
        {"--headless 3600 p.ppm --wav locked/take1.wav --native-verify --native-profile-out "
         "/nonexistent/prof.txt",
         "quillorvane: cannot write /nonexistent/prof.txt: No such file or directory"},
        {"--native-verify --headless 3600 p.ppm --native-profile-out ro.tsv --wav locked/take1.wav",
         "quillorvane: cannot write ro.tsv: Permission denied"},
        {"--headless 1400000 p.ppm --wav locked/take1.wav",
         "quillorvane: cannot write locked/take1.wav: 1400000 frames of sound exceed the WAV size limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        fs::create_directories(dir / "locked");
        std::ofstream(dir / "locked" / "take1.wav") << "old sound";
        std::ofstream(dir / "ro.tsv") << "old profile";
        fs::copy_file(idle_set(), dir / "idle.zip", fs::copy_options::overwrite_existing);
        ASSERT_TRUE(qv_unprivileged::give(dir));
        chmod(dir.c_str(), 0755);
        chmod((dir / "ro.tsv").c_str(), 0444);
        chmod((dir / "locked").c_str(), 0555);
        const RunResult r =
            run(dir, "KZ_AUDIO_PENDING=1 " + qv_unprivileged::as_user(), "idle.zip " + std::string(c.args));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(last_line(r.err), c.line) << r.err;
        EXPECT_EQ(r.err.find(FRAME_3600), std::string::npos) << "frames ran\n" << r.err;
        EXPECT_TRUE(slurp(dir / "locked" / "take1.wav") == "old sound") << "take1.wav was written";
        EXPECT_TRUE(slurp(dir / "ro.tsv") == "old profile") << "ro.tsv was written";
        EXPECT_EQ(files_in(dir), (std::set<std::string>{"idle.zip", "locked", "ro.tsv"}));
        EXPECT_EQ(files_in(dir / "locked"), std::set<std::string>{"take1.wav"});
        chmod((dir / "locked").c_str(), 0755);
    }
}

// The sound a recording will hold is known before its first frame: as the run counts it, frame by
// frame with the fraction carried, but counted only until it passes the limit, so that the largest
// frame count is judged as fast as a small one.
TEST(RecordedFrames, CountedUntilTheyPassTheLimit) {
    // The WAV's limit, 1,073,741,814 stereo frames, lies between two frame counts: found here by
    // the plain sum of the blocks the run writes, frame after frame.
    AudioBlockCarry carry;
    uint64_t total = 0;
    int within = 0; // the most frames whose sound fits
    uint64_t within_total = 0, past_total = 0;
    for (int f = 1; past_total == 0; f++) {
        total += uint64_t(carry.next());
        if (total <= WAV_MAX_FRAMES) {
            within = f;
            within_total = total;
        } else {
            past_total = total;
        }
    }
    ASSERT_EQ(within, 1318465); // 1,073,741,814 / 814.3875, rounded down
    struct Case {
        int frames;
        uint64_t limit;
        uint64_t count;
    } cases[] = {
        // 814.3875 per frame, the fractions carried: the figures of a WAV's data chunk.
        {0, WAV_MAX_FRAMES, 0},
        {1, WAV_MAX_FRAMES, 814},
        {2, WAV_MAX_FRAMES, 1628},
        {3, WAV_MAX_FRAMES, 2443},
        {10, WAV_MAX_FRAMES, 8143},
        {3600, WAV_MAX_FRAMES, 2931795},
        {within, WAV_MAX_FRAMES, within_total},
        {within + 1, WAV_MAX_FRAMES, past_total},
        // Past the limit the count stops at the first sum beyond it.
        {within + 2, WAV_MAX_FRAMES, past_total},
        {INT_MAX, WAV_MAX_FRAMES, past_total},
        {INT_MAX, 0, 814},
        {2, 1628, 1628},
        {3, 1628, 2443},
        {INT_MAX, 1628, 2443},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qv_recorded_frames(c.frames, c.limit), c.count) << c.frames << " frames, limit " << c.limit;
}

TEST_F(Program, HeadlessFigures) {
    RunResult r = run(dir, "KZ_PROF=1 KZ_BENCH=1", "'" + idle_set() + "' --headless 3 out.ppm");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("prof per frame (ms): main CPU "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("render x"), std::string::npos) << "fewer than 301 frames time nothing\n" << r.err;
    RunResult report =
        run(dir, "", "'" + idle_set() + "' --interpreter --native-report --headless 1 out.ppm");
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_NE(report.err.find("interpreter mode (reference)\n"), std::string::npos) << report.err;
    EXPECT_NE(report.out.find("native: "), std::string::npos) << report.out;
    RunResult native = run(dir, "", "'" + idle_set() + "' --native-profile missing.txt --headless 1 out.ppm");
    EXPECT_NE(native.err.find("cannot read profile missing.txt: No such file or directory\n"
                              "recompiled game code enabled\n"),
              std::string::npos)
        << native.err;
    RunResult verify =
        run(dir, "", "'" + idle_set() + "' --native-profile missing.txt --native-verify --headless 1 o.ppm");
    EXPECT_EQ(verify.err.find("cannot read profile"), std::string::npos) << verify.err;
    EXPECT_NE(verify.err.find("recompiled game code enabled (verify)\n"), std::string::npos) << verify.err;
}

TEST_F(Program, RomSetFailures) {
    RunResult none = run(dir, "", "--headless 1 out.ppm");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("Quillorvane: ROM not found. Put your vindaroq.zip next to the executable"),
              std::string::npos)
        << none.err;
    RunResult missing = run(dir, "", "missing.zip --headless 1 out.ppm");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Quillorvane: "), std::string::npos) << missing.err;
    EXPECT_EQ(missing.err.find("ROM not found"), std::string::npos) << "a given path is not searched further";
    std::ofstream(dir / "junk.zip") << "not a zip at all";
    RunResult junk = run(dir, "", "junk.zip --headless 1 out.ppm");
    EXPECT_EQ(junk.status, 1) << junk.err;
    EXPECT_FALSE(fs::exists(dir / "out.ppm"));
    EXPECT_EQ(junk.err.find("data/romset.txt"), std::string::npos) << "only a file not found has the hint";
    // A set that opens but lacks a file by its CRC-32: the Part's line, then where the values
    // come from.
    std::vector<crcpack_entry_t> short_set = romset_fixture::good_set();
    short_set.erase(short_set.begin() + 3);
    const std::string lacking = romset_fixture::write_zip(short_set, "lacking.zip");
    RunResult missing_file = run(dir, "", "'" + lacking + "' --headless 1 out.ppm");
    EXPECT_EQ(missing_file.status, 1);
    const size_t at = missing_file.err.find("\nQuillorvane: missing ROM ");
    ASSERT_NE(at, std::string::npos) << missing_file.err;
    const size_t next = missing_file.err.find('\n', at + 1);
    ASSERT_NE(next, std::string::npos) << missing_file.err;
    EXPECT_EQ(
        missing_file.err.substr(next + 1),
        "Quillorvane: the CRC-32 values come from data/romset.txt; a ROM set of your own needs its values "
        "entered there and the program rebuilt, as README.md explains.\n");
    // Two files missing from the set found in roms/: the archive named once as it was opened, a
    // line for each file in the list's order, the hint once.
    std::vector<crcpack_entry_t> two_short = romset_fixture::good_set();
    two_short.erase(two_short.begin() + 10);
    two_short.erase(two_short.begin() + 1);
    fs::create_directory(dir / "roms");
    fs::copy_file(romset_fixture::write_zip(two_short, "two_short.zip"), dir / "roms" / "vindaroq.zip");
    RunResult two = run(dir, "", "--headless 1 out.ppm");
    EXPECT_EQ(two.status, 1);
    auto missing_line = [](int row) {
        char line[160];
        std::snprintf(line, sizeof line, "Quillorvane: missing ROM %s (CRC %08x)\n",
                      kz_romset_table[row].name, kz_romset_table[row].crc);
        return std::string(line);
    };
    const std::string expected_two =
        "Quillorvane: in roms/vindaroq.zip:\n" + missing_line(1) + missing_line(10) +
        "Quillorvane: the CRC-32 values come from data/romset.txt; a ROM set of your own needs its values "
        "entered there and the program rebuilt, as README.md explains.\n";
    ASSERT_GE(two.err.size(), expected_two.size()) << two.err;
    EXPECT_EQ(two.err.substr(two.err.size() - expected_two.size()), expected_two) << two.err;
    EXPECT_EQ(two.err.find("vindaroq.zip:"), two.err.rfind("vindaroq.zip:")) << "the archive is named once";
    EXPECT_EQ(two.err.find("data/romset.txt"), two.err.rfind("data/romset.txt")) << "the hint is given once";
    fs::remove_all(dir / "roms");
    // The setting names the set when the command line does not; a malformed file around it is fine.
    std::ofstream(dir / "settings.ini")
        << "garbage\nvolume=99999999999999999999\nrom=" << idle_set() << "\r\n"
        << std::string(5000, 'x') << "\n";
    RunResult from_settings = run(dir, "", "--headless 0 out.ppm");
    EXPECT_EQ(from_settings.status, 0) << from_settings.err;
    EXPECT_TRUE(fs::exists(dir / "out.ppm"));
}

TEST_F(Program, RendererList) {
    RunResult r =
        run(dir, "SDL_VIDEODRIVER=dummy", "--headless 1 out.ppm --list-renderers --bezel-preview x.bmp");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("video driver: dummy\nrender drivers:", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" software"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find(NOTICE_START), std::string::npos) << "tool modes print no notice";
    EXPECT_FALSE(fs::exists(dir / "x.bmp"));
    // What the command line ignores is named in the tool modes too, and settings.ini is not read.
    std::ofstream(dir / "settings.ini") << "volume=loud\n";
    RunResult bogus = run(dir, "SDL_VIDEODRIVER=dummy", "--list-renderers --bogus");
    EXPECT_EQ(bogus.status, 0) << bogus.err;
    EXPECT_EQ(bogus.err, "quillorvane: unknown option --bogus; ignored\n");
    EXPECT_EQ(bogus.out.rfind("video driver: dummy\n", 0), 0u) << bogus.out;
}

TEST_F(Program, BezelPreviewNamesWhatItIgnores) {
    RunResult r = run(dir, "SDL_VIDEODRIVER=dummy", "--bezel-preview b.bmp --with-men");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "quillorvane: unknown option --with-men; ignored\n");
    EXPECT_TRUE(fs::exists(dir / "b.bmp"));
}

// Holds that hold nothing and list entries that name no routine are named before the run, and
// a native-only list with nothing left installs no routine at all.
TEST_F(Program, IgnoredHoldsAndRoutinesAreNamed) {
    struct Case {
        std::string args;
        std::vector<std::string> lines; // in standard error, in this order
        const char* hooks;              // the report's start
    } cases[] = {
        {"--native-only zzz",
         {"quillorvane: --native-only zzz: zzz is not a routine address; ignored\n",
          "quillorvane: --native-only zzz names no recompiled routine; none is installed\n"},
         "native: 0 hooks,"},
        {"--native-only 0x464,123",
         {"quillorvane: --native-only 0x464,123: no recompiled routine at 0x000123; ignored\n"},
         "native: 1 hooks,"},
        {"--native-skip 123",
         {"quillorvane: --native-skip 123: no recompiled routine at 0x000123; ignored\n"},
         "native: 633 hooks,"},
        {"--press U:100-300 --press r:20-10 --press 5:1-2",
         {"quillorvane: --press U:100-300 holds nothing: U is not one of u d l r z x 1 2 5; ignored\n",
          "quillorvane: --press r:20-10 holds nothing: frame 20 is after frame 10; ignored\n"},
         "native: 633 hooks,"},
        {"", {}, "native: 633 hooks,"},
    };
    for (const Case& c : cases) {
        RunResult r = run(dir, "", "'" + idle_set() + "' --native-report --headless 1 out.ppm 7 " + c.args);
        ASSERT_EQ(r.status, 0) << c.args << "\n" << r.err;
        size_t at = r.err.find(NOTICE_START);
        ASSERT_EQ(at, 0u) << r.err;
        for (const std::string& line : c.lines) {
            const size_t next = r.err.find(line, at);
            EXPECT_NE(next, std::string::npos) << c.args << ": " << line << "in:\n" << r.err;
            if (next != std::string::npos) at = next;
        }
        EXPECT_NE(r.err.find("quillorvane: --headless scale 7 is not 1 to 4; scale 1 used\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.rfind(c.hooks, 0), 0u) << c.args << "\n" << r.out;
    }
}

// settings.ini's lines that are not read, and its values replaced by a default, are named once
// at start; a headless run reads the file as a windowed run does.
TEST_F(Program, SettingsLinesNamedAtStart) {
    std::ofstream(dir / "settings.ini")
        << "# mine\nvolume = 50\r\nvolume=loud\nbezel=yes\n\nrom=" << idle_set() << "\n";
    RunResult r = run(dir, "", "--headless 0 out.ppm");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string lines = "quillorvane: settings.ini line 2: 'volume = 50' is not a setting; ignored\n"
                              "quillorvane: settings.ini: volume=loud is not a number; 100 used\n"
                              "quillorvane: settings.ini: bezel=yes is not a number; 1 used\n";
    const size_t at = r.err.find(lines);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_GT(at, r.err.find(NOTICE_START)) << "after the notice";
    EXPECT_EQ(r.err.find(lines, at + 1), std::string::npos) << "once";
}

// The pixels of a bottom-up 24- or 32-bit BMP, top row first, as 0xRRGGBB; empty when the file is
// no such picture.
std::vector<uint32_t> bmp_pixels(const std::string& bmp) {
    if (bmp.size() < 54 || bmp.substr(0, 2) != "BM") return {};
    const uint32_t at = le32(bmp, 10), w = le32(bmp, 18), h = le32(bmp, 22);
    const uint32_t bpp = uint8_t(bmp[28]) | uint8_t(bmp[29]) << 8;
    if ((bpp != 24 && bpp != 32) || w > 8192 || h > 8192) return {};
    const size_t row = (size_t(w) * bpp / 8 + 3) / 4 * 4;
    if (bmp.size() < at + row * h) return {};
    std::vector<uint32_t> px;
    for (uint32_t y = 0; y < h; y++) {
        const size_t line = at + row * (h - 1 - y);
        for (uint32_t x = 0; x < w; x++) {
            const size_t p = line + size_t(x) * bpp / 8;
            px.push_back(uint32_t(uint8_t(bmp[p + 2])) << 16 | uint32_t(uint8_t(bmp[p + 1])) << 8 |
                         uint8_t(bmp[p]));
        }
    }
    return px;
}

TEST_F(Program, BezelPreview) {
    RunResult a = run(dir, "SDL_VIDEODRIVER=dummy", "--bezel-preview a.bmp");
    ASSERT_EQ(a.status, 0) << a.err;
    RunResult b = run(dir, "SDL_VIDEODRIVER=dummy", "--with-menu --bezel-preview b.bmp");
    ASSERT_EQ(b.status, 0) << b.err;
    std::string bmp = slurp(dir / "a.bmp");
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(le32(bmp, 18), 1280u);
    EXPECT_EQ(le32(bmp, 22), 720u);
    RunResult again = run(dir, "SDL_VIDEODRIVER=dummy", "--bezel-preview c.bmp");
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(slurp(dir / "c.bmp"), bmp) << "two previews with the same arguments are identical";
    // The picture is not blank: panel art, trim and status strip give it many colours.
    const std::vector<uint32_t> plain = bmp_pixels(bmp);
    ASSERT_EQ(plain.size(), 1280u * 720u);
    EXPECT_GT(std::set<uint32_t>(plain.begin(), plain.end()).size(), 100u);
    // The menu is drawn over the middle of the same picture.
    const std::string menu_bmp = slurp(dir / "b.bmp");
    const std::vector<uint32_t> menu = bmp_pixels(menu_bmp);
    ASSERT_EQ(menu.size(), plain.size());
    size_t middle_changed = 0;
    for (size_t y = 0; y < 720; y++)
        for (size_t x = 400; x < 880; x++) middle_changed += menu[y * 1280 + x] != plain[y * 1280 + x];
    EXPECT_GT(middle_changed, 20000u) << "the menu shows in the --with-menu picture";
    EXPECT_FALSE(fs::exists(dir / "settings.ini"));
    RunResult last = run(dir, "SDL_VIDEODRIVER=dummy", "--bezel-preview");
    EXPECT_EQ(last.status, 1);
    EXPECT_EQ(last.err, "quillorvane: --bezel-preview needs a file name\n");
    // A file that cannot be created is refused before anything is drawn, and named.
    const std::set<std::string> before = files_in(dir);
    RunResult missing = run(dir, "SDL_VIDEODRIVER=dummy", "--bezel-preview missing/b.bmp");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "quillorvane: cannot write missing/b.bmp: No such file or directory\n");
    EXPECT_EQ(files_in(dir), before);
}

// A command line with a value left out is refused before anything is read, started or written:
// no file is named after the next option, and the ROM set a missing picture name left in its
// place is not overwritten.
TEST_F(Program, RefusedCommandLinesWriteNothing) {
    const std::string set = idle_set();
    fs::copy_file(set, dir / "vindaroq.zip");
    const std::string zip = slurp(dir / "vindaroq.zip");
    struct Case {
        std::string args;
        const char* message;
    } cases[] = {
        {"--headless 6 pic.ppm --wav --press 5:1-2 '" + set + "'",
         "--wav needs a file name, not the option --press"},
        {"--native-profile --handheld '" + set + "'",
         "--native-profile needs a file name, not the option --handheld"},
        {"--bezel-preview --with-menu", "--bezel-preview needs a file name, not the option --with-menu"},
        {"--wav --headless 6 pic.ppm '" + set + "'", "--wav needs a file name, not the option --headless"},
        {"--native-profile --list-renderers",
         "--native-profile needs a file name, not the option --list-renderers"},
        {"--headless 6 vindaroq.zip",
         "--headless needs a file name after the frame count, not a name like a ROM set's: vindaroq.zip"},
        {"--headless 6 vindaroq.zip.ppm vindaroq.zip",
         "--headless needs a file name after the frame count, not a name like a ROM set's: vindaroq.zip.ppm"},
        // A negative frame count is refused as a word is (it would give a black picture).
        {"--headless -5 pic.ppm vindaroq.zip", "--headless needs a frame count, not -5"},
        {"--headless '' pic.ppm vindaroq.zip", "--headless needs a frame count, not ''"},
        {"--headless \"$(printf 'x\\ny')\" pic.ppm vindaroq.zip",
         "--headless needs a frame count, not x\\ny"},
    };
    for (const Case& c : cases) {
        RunResult r = run(dir, "SDL_VIDEODRIVER=dummy", c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err, std::string("quillorvane: ") + c.message + "\n") << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        std::set<std::string> files;
        for (const auto& e : fs::directory_iterator(dir)) files.insert(e.path().filename().string());
        EXPECT_EQ(files, (std::set<std::string>{"err.txt", "out.txt", "vindaroq.zip"})) << c.args;
        EXPECT_EQ(slurp(dir / "vindaroq.zip"), zip) << c.args;
    }
}

TEST_F(Program, WindowedStartAndShutDown) {
    // A small window without the bezel, and a settings file with junk that must not survive.
    std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\nnonsense\nvolume=-7\n";
    const std::string env = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_MENU_SHOT=shot.bmp "
                            "KZ_RENDERER='nosuch,,software' KZ_AUDIO_CTRL=0 KZ_AUDIO_TARGET_MS=nan";
    RunResult r = run(dir, env, "'" + idle_set() + "' --bogus");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line :
         {"quillorvane: unknown option --bogus; ignored\n", "recompiled game code enabled\n",
          "renderer 'nosuch' unavailable: Couldn't find matching render driver\n",
          "video driver dummy, renderer software, window 426x224, output 426x224\n",
          "audio: driver dummy, rate control off, target 80 ms, cap 200 ms\n"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << "in:\n" << r.err;
    // Shut-down wrote both files: the settings in the one format, the EEPROM as 128 bytes.
    std::string ini = slurp(dir / "settings.ini");
    EXPECT_NE(ini.find("# Quillorvane settings\nrom=\nwindow_scale=1\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\nvolume=100\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\nbezel=0\n"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("nonsense"), std::string::npos) << ini;
    EXPECT_EQ(fs::file_size(dir / "eeprom.nv"), 128u);
    EXPECT_TRUE(qv_test_files::temporaries_beside(dir / "settings.ini").empty());
    EXPECT_TRUE(qv_test_files::temporaries_beside(dir / "eeprom.nv").empty());
    std::string shot = slurp(dir / "shot.bmp");
    ASSERT_GT(shot.size(), 54u);
    EXPECT_EQ(le32(shot, 18), 426u);
    // The saved EEPROM comes back on the next start and is written again unchanged.
    std::string eeprom = slurp(dir / "eeprom.nv");
    RunResult again = run(dir, env, "'" + idle_set() + "'");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(slurp(dir / "eeprom.nv"), eeprom);
}

namespace {

// The names in a folder but the run's captured output.
std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n != "out.txt" && n != "err.txt") names.insert(n);
    }
    return names;
}

std::string byte_pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = char(i * 7 + 3);
    return s;
}

} // namespace

// With no display SDL falls back to a video driver that shows nothing, where a window would run
// unseen for ever: the run ends at once with one line and status 1, before anything is written,
// also when a misspelt option made it a windowed run, and when SDL_VIDEODRIVER is set but empty
// (which asks for no driver). A driver asked for by name is used.
TEST_F(Program, NoDisplayEndsTheRunBeforeAnythingIsWritten) {
    const std::string no_display =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "
        "timeout 60";
    // A run that went on would end soon after its menu picture, not at the time limit.
    const std::string empty_driver =
        "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= SDL_AUDIODRIVER=dummy "
        "KZ_RENDERER=software KZ_MENU_SHOT=shot.bmp timeout 60";
    const std::string line =
        "quillorvane: no display to open a window on; use --headless FRAMES FILE for a run without one\n";
    struct Case {
        const char* what;
        std::string env, args;
        int status;
        bool said;
    } cases[] = {
        {"no display", no_display, "'" + idle_set() + "'", 1, true},
        {"a misspelt --headless", no_display, "--headles 600 a.ppm '" + idle_set() + "'", 1, true},
        {"SDL_VIDEODRIVER set but empty", empty_driver, "'" + idle_set() + "'", 1, true},
        // The offscreen driver's EGL set-up keeps a few allocations to the end of the process; the
        // leak check of the same program runs under the dummy driver.
        {"the offscreen driver asked for",
         "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy KZ_RENDERER=software "
         "KZ_MENU_SHOT=shot.bmp timeout 60",
         "'" + idle_set() + "'", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        // A short EEPROM file is named at start; the run that ends here must leave it as it is.
        std::ofstream(dir / "eeprom.nv") << "short";
        const RunResult r = run(dir, c.env, c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err.find(line) != std::string::npos, c.said) << r.err;
        if (c.said) {
            EXPECT_EQ(names_in(dir), std::set<std::string>{"eeprom.nv"});
            EXPECT_EQ(slurp(dir / "eeprom.nv"), "short");
            EXPECT_EQ(r.err.find("video driver"), std::string::npos) << r.err;
            // Nothing is said to be kept aside that was not.
            EXPECT_EQ(r.err.find("kept"), std::string::npos) << r.err;
        } else {
            EXPECT_NE(r.err.find("video driver offscreen, renderer software"), std::string::npos) << r.err;
        }
    }
}

// An "eeprom.nv" that is not a 128-byte image is named at start. A windowed run, whose save at
// exit replaces the file, first puts the old one aside under a name not yet taken and says so
// then; a headless run saves nothing and keeps nothing aside. A missing file and a whole image say
// nothing.
TEST_F(Program, EepromFileOfTheWrongSizeIsNamedAndKeptAside) {
    const std::string windowed = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_RENDERER=software "
                                 "KZ_MENU_SHOT=shot.bmp";
    const std::string blank(128, '\xFF');
    struct Case {
        const char* what;
        long size; // -1: no file
        bool windowed;
        bool kept_before;  // an eeprom.nv.bad of an earlier run is there
        const char* line;  // expected on standard error; "" for no word of eeprom.nv
        const char* spare; // where the old file is afterwards; "" for nowhere
    } cases[] = {
        {"short, headless", 64, false, false,
         "eeprom.nv is 64 bytes, not 128: starting with a blank EEPROM\n", ""},
        {"long, headless", 200, false, false, "eeprom.nv is 200 bytes, not 128: using its first 128 bytes\n",
         ""},
        {"empty, windowed", 0, true, false, "eeprom.nv is 0 bytes, not 128: starting with a blank EEPROM\n",
         "eeprom.nv.bad"},
        {"short, windowed, a file kept before", 64, true, true,
         "eeprom.nv is 64 bytes, not 128: starting with a blank EEPROM\n", "eeprom.nv.bad.1"},
        {"one byte short, windowed", 127, true, false,
         "eeprom.nv is 127 bytes, not 128: starting with a blank EEPROM\n", "eeprom.nv.bad"},
        {"one byte long, windowed", 129, true, false,
         "eeprom.nv is 129 bytes, not 128: using its first 128 bytes\n", "eeprom.nv.bad"},
        {"long, windowed", 200, true, false, "eeprom.nv is 200 bytes, not 128: using its first 128 bytes\n",
         "eeprom.nv.bad"},
        {"an image, windowed", 128, true, false, "", ""},
        {"none, windowed", -1, true, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        const std::string old = c.size < 0 ? "" : byte_pattern(size_t(c.size));
        if (c.size >= 0) std::ofstream(dir / "eeprom.nv", std::ios::binary) << old;
        if (c.kept_before) std::ofstream(dir / "eeprom.nv.bad") << "an earlier one";
        const RunResult r = c.windowed ? run(dir, windowed, "'" + idle_set() + "'")
                                       : run(dir, "", "'" + idle_set() + "' --headless 1 out.ppm");
        ASSERT_EQ(r.status, 0) << r.err;
        if (*c.line) {
            EXPECT_NE(r.err.find(c.line), std::string::npos) << c.line << "in:\n" << r.err;
        } else {
            EXPECT_EQ(r.err.find("eeprom.nv"), std::string::npos) << r.err;
        }
        if (c.kept_before) {
            EXPECT_EQ(slurp(dir / "eeprom.nv.bad"), "an earlier one");
        }
        if (!c.windowed) {
            EXPECT_EQ(slurp(dir / "eeprom.nv"), old) << "a headless run leaves the file as it was";
            EXPECT_FALSE(fs::exists(dir / "eeprom.nv.bad"));
            EXPECT_EQ(r.err.find("kept"), std::string::npos) << r.err;
            continue;
        }
        if (*c.spare) {
            EXPECT_TRUE(slurp(dir / c.spare) == old) << c.spare << " holds the old file";
            // Said when it is done, at the end of the run.
            const std::string kept = std::string("the old eeprom.nv is kept as ") + c.spare + "\n";
            const size_t at = r.err.find(kept);
            EXPECT_NE(at, std::string::npos) << kept << "in:\n" << r.err;
            EXPECT_GT(at, r.err.find("video driver")) << r.err;
        } else {
            EXPECT_EQ(names_in(dir), (std::set<std::string>{"eeprom.nv", "settings.ini", "shot.bmp"}));
        }
        // The session's EEPROM: what was read of the old file, or blank.
        const std::string want = c.size >= 128 ? old.substr(0, 128) : blank;
        EXPECT_TRUE(slurp(dir / "eeprom.nv") == want);
    }
}

// The message for a set not found says to put it next to the program: a program started from
// another folder finds it there, after the working folder's two places.
TEST_F(Program, RomSetNextToTheProgram) {
    // The program's folder is where its executable is: a hard link in a fresh folder (a copy
    // where the file system has no links), since a symbolic link resolves to the build folder.
    const fs::path home = dir / "home", work = dir / "work";
    fs::create_directories(home / "roms");
    fs::create_directories(work);
    std::error_code ec;
    fs::create_hard_link(QV_PROGRAM, home / "quillorvane", ec);
    if (ec) fs::copy_file(QV_PROGRAM, home / "quillorvane");
    const std::string program = (home / "quillorvane").string();
    auto start = [&](const std::string& args) {
        std::string cmd = "cd '" + work.string() + "' && '" + program + "' " + args + " >out.txt 2>err.txt";
        const int rc = std::system(cmd.c_str());
        RunResult r;
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.err = slurp(work / "err.txt");
        return r;
    };
    RunResult none = start("--headless 0 out.ppm");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("Quillorvane: ROM not found. Put your vindaroq.zip next to the executable"),
              std::string::npos)
        << none.err;
    fs::copy_file(idle_set(), home / "roms" / "vindaroq.zip");
    RunResult in_roms = start("--headless 0 out.ppm");
    EXPECT_EQ(in_roms.status, 0) << in_roms.err;
    EXPECT_TRUE(fs::exists(work / "out.ppm"));
    fs::remove(work / "out.ppm");
    fs::copy_file(idle_set(), home / "vindaroq.zip");
    RunResult beside = start("--headless 0 out.ppm");
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_TRUE(fs::exists(work / "out.ppm"));
    // The working folder comes first: a broken set there is the one tried.
    std::ofstream(work / "vindaroq.zip") << "not a zip";
    RunResult here = start("--headless 0 out2.ppm");
    EXPECT_EQ(here.status, 1);
    EXPECT_NE(here.err.find("cannot open zip 'vindaroq.zip'"), std::string::npos) << here.err;
}

// A windowed run names what it ignores as a headless run does: the settings once at start, and
// the KZ_PRESS holds that hold nothing.
TEST_F(Program, WindowedRunNamesWhatItIgnores) {
    std::ofstream(dir / "settings.ini") << "window_scale=1\nbezel=0\nvolume=loud\nscale=2\n";
    const std::string env = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_MENU_SHOT=shot.bmp "
                            "KZ_RENDERER=software KZ_PRESS='5:1-2,bad,U:1-2,,r:9-8'";
    RunResult r = run(dir, env, "'" + idle_set() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line :
         {"quillorvane: settings.ini line 4: 'scale=2' is not a setting; ignored\n",
          "quillorvane: settings.ini: volume=loud is not a number; 100 used\n",
          "quillorvane: KZ_PRESS bad is not a hold K:FIRST-LAST; ignored\n",
          "quillorvane: KZ_PRESS U:1-2 holds nothing: U is not one of u d l r z x 1 2 5; ignored\n",
          "quillorvane: KZ_PRESS r:9-8 holds nothing: frame 9 is after frame 8; ignored\n"}) {
        const size_t at = r.err.find(line);
        EXPECT_NE(at, std::string::npos) << line << "in:\n" << r.err;
        if (at != std::string::npos) {
            EXPECT_EQ(r.err.find(line, at + 1), std::string::npos) << "twice: " << line;
        }
    }
    EXPECT_EQ(r.err.find("KZ_PRESS 5:1-2"), std::string::npos) << r.err;
    // The file written at the end holds the default the bad value was given.
    EXPECT_NE(slurp(dir / "settings.ini").find("\nvolume=100\n"), std::string::npos);
}
