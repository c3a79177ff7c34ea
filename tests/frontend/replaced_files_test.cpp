// The program's files as a user meets them: a file the user may not write is refused before the
// run, a file in a folder the user may not write is written into, long names are written, a
// replaced picture keeps its owner, the stopping signals of a process group leave no temporary,
// a file-size limit is reported as a full disk is, and the "cannot write" line shows every name.
#include "support/program_run.h"
#include "support/test_files.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace qv_program_run;
using qv_test_files::slurp;
using qv_test_files::temporaries_beside;

namespace {

// The size of a picture at scale 1: the header and 320 x 224 pixels of three bytes.
constexpr uintmax_t PICTURE_BYTES = 15 + 320 * 224 * 3;
const char* const FRAME_3600 = "frame 3600: sound ring pending";

struct stat stat_of(const fs::path& p) {
    struct stat st = {};
    stat(p.c_str(), &st);
    return st;
}

// The file's size, or -1 (as the largest size) when there is no such file.
uintmax_t size_of(const fs::path& p) {
    std::error_code ec;
    return fs::file_size(p, ec);
}

// A copy of the idle set inside the test's folder, which that user may read.
std::string own_set(const fs::path& dir) {
    fs::copy_file(idle_set(), dir / "idle.zip", fs::copy_options::overwrite_existing);
    return (dir / "idle.zip").string();
}

} // namespace

// As an unprivileged user: a picture the user may not write is refused before the first frame
// (writing into it would be refused too), a picture the user may write in a folder the user may
// not is written straight into, and a name of 249 characters is written.
TEST_F(Program, FilesOfAnUnprivilegedUser) {
    const std::string why = qv_unprivileged::unavailable(QV_PROGRAM);
    if (!why.empty()) GTEST_SKIP() << why;
    const std::string long_name = std::string(245, 'n') + ".ppm";
    struct Case {
        std::string picture;
        int status;
        std::string message; // the last line of standard error, "" for none
        bool replaced;
    } cases[] = {
        {"ro.ppm", 1, "quillorvane: cannot write ro.ppm: Permission denied", false},
        {"locked/w.ppm", 0, "", true},
        {long_name, 0, "", true},
    };
    for (const Case& c : cases) {
        fs::create_directory(dir / "locked");
        std::ofstream(dir / "ro.ppm") << "old picture";
        std::ofstream(dir / "locked/w.ppm") << "old picture";
        const std::string set = own_set(dir);
        ASSERT_TRUE(qv_unprivileged::give(dir));
        chmod(dir.c_str(), 0755);
        chmod((dir / "ro.ppm").c_str(), 0444);
        chmod((dir / "locked").c_str(), 0555);
        RunResult r = run(dir, "KZ_AUDIO_PENDING=1 " + qv_unprivileged::as_user(),
                          "'" + set + "' --headless 3600 '" + c.picture + "'");
        const std::string what = c.picture.substr(0, 20);
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
        if (!c.message.empty()) {
            EXPECT_EQ(last_line(r.err), c.message) << what;
        } else {
            EXPECT_EQ(r.err.find("cannot write"), std::string::npos) << what << "\n" << r.err;
        }
        EXPECT_EQ(r.err.find(FRAME_3600) != std::string::npos, c.status == 0) << what << ": frames run";
        if (c.replaced) {
            EXPECT_EQ(size_of(dir / c.picture), PICTURE_BYTES) << what;
        } else {
            EXPECT_TRUE(slurp(dir / c.picture) == "old picture") << what << ": the picture was replaced";
        }
        EXPECT_TRUE(temporaries_beside(dir / c.picture).empty()) << what;
        EXPECT_EQ(files_in(dir / "locked"), std::set<std::string>{"w.ppm"});
        chmod((dir / "locked").c_str(), 0755);
        fs::remove(dir / long_name);
    }
}

// As root, who may give files away: a picture of another user comes back that user's, with its
// group and mode; a name of 249 characters is written too.
TEST_F(Program, ReplacedPictureKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    const passwd* pw = getpwnam(qv_unprivileged::USER);
    if (!pw) GTEST_SKIP() << "no user " << qv_unprivileged::USER;
    std::ofstream(dir / "pic.ppm") << "old picture";
    ASSERT_EQ(chown((dir / "pic.ppm").c_str(), pw->pw_uid, pw->pw_gid), 0);
    ASSERT_EQ(chmod((dir / "pic.ppm").c_str(), 0640), 0);
    const std::string long_name = std::string(245, 'n') + ".ppm";
    RunResult r = run(dir, "", "'" + idle_set() + "' --headless 2 pic.ppm");
    ASSERT_EQ(r.status, 0) << r.err;
    const struct stat st = stat_of(dir / "pic.ppm");
    EXPECT_EQ(st.st_size, off_t(PICTURE_BYTES));
    EXPECT_EQ(st.st_uid, pw->pw_uid);
    EXPECT_EQ(st.st_gid, pw->pw_gid);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    r = run(dir, "", "'" + idle_set() + "' --headless 2 " + long_name);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(size_of(dir / long_name), PICTURE_BYTES);
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"pic.ppm", long_name}));
}

// Stopping signals at once, as `timeout` sends them to the program and to its process group, and
// a burst of them: whichever threads they land on, the run ends by one of them, leaves no
// temporary and keeps the old files.
TEST_F(Program, StopSignalsAtOnceLeaveTheOldFiles) {
    const struct {
        int first, second;
        int burst; // signals sent to the group after the first, alternating second and first
    } cases[] = {
        {SIGTERM, SIGTERM, 1}, {SIGTERM, SIGINT, 200}, {SIGINT, SIGHUP, 200}, {SIGHUP, SIGTERM, 200}};
    for (const auto& c : cases) {
        std::ofstream(dir / "a.ppm") << "old picture";
        std::ofstream(dir / "s.wav") << "old sound";
        const pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0); // a group of its own, as `timeout` signals it
            if (chdir(dir.c_str()) != 0) _exit(127);
            for (int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
            const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(out, 2);
            execl(QV_PROGRAM, QV_PROGRAM, idle_set().c_str(), "--headless", "1000000", "a.ppm", "--wav",
                  "s.wav", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        setpgid(pid, pid);
        // The signals come once the WAV's temporary holds a megabyte, well into the run.
        bool writing = false;
        for (int i = 0; i < 4000 && !writing; i++) {
            for (const std::string& t : temporaries_beside(dir / "s.wav")) {
                const uintmax_t size = size_of(dir / t);
                writing |= size != uintmax_t(-1) && size >= (1u << 20);
            }
            if (!writing) usleep(5000);
        }
        EXPECT_TRUE(writing) << "no temporary of a megabyte appeared";
        if (writing) {
            kill(pid, c.first);
            for (int i = 0; i < c.burst; i++) kill(-pid, i % 2 == 0 ? c.second : c.first);
        } else {
            kill(pid, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string what = std::to_string(c.first) + "+" + std::to_string(c.second);
        EXPECT_TRUE(WIFSIGNALED(status) && (WTERMSIG(status) == c.first || WTERMSIG(status) == c.second))
            << what << ": status " << status;
        EXPECT_EQ(files_in(dir), (std::set<std::string>{"a.ppm", "s.wav"})) << what;
        EXPECT_TRUE(slurp(dir / "a.ppm") == "old picture") << what << ": a.ppm was replaced";
        EXPECT_TRUE(slurp(dir / "s.wav") == "old sound") << what << ": s.wav was replaced";
    }
}

// A file-size limit fails the write as a full disk does: the file named with the reason, status 1,
// the old file kept and no temporary; the picture, below the limit, is still written.
TEST_F(Program, FileSizeLimitFailsTheWrite) {
    std::ofstream(dir / "s.wav") << "old sound";
    // 500 blocks (of 512 or 1024 bytes, as the shell counts them): the picture's 215,055 bytes fit,
    // 1000 frames of sound (3,257,594 bytes) do not.
    RunResult r = run(dir, "ulimit -f 500;", "'" + idle_set() + "' --headless 1000 a.ppm --wav s.wav");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(last_line(r.err), "quillorvane: cannot write s.wav: File too large") << r.err;
    EXPECT_TRUE(slurp(dir / "s.wav") == "old sound") << "s.wav was replaced";
    EXPECT_EQ(size_of(dir / "a.ppm"), PICTURE_BYTES);
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"a.ppm", "s.wav"}));
}

// The "cannot write" line shows the name as every message shows a typed value: an empty one as ''
// and a line feed escaped, so that the line stays one line.
TEST_F(Program, CannotWriteLineShowsTheName) {
    struct Case {
        const char* picture; // a shell word
        const char* message;
    } cases[] = {
        {"''", "quillorvane: cannot write '': Invalid argument"},
        {"'miss\ning/a.ppm'", "quillorvane: cannot write miss\\ning/a.ppm: No such file or directory"},
        {"'miss\ting/a.ppm'", "quillorvane: cannot write miss\\ting/a.ppm: No such file or directory"},
    };
    for (const Case& c : cases) {
        RunResult r = run(dir, "", "'" + idle_set() + "' --headless 2 " + c.picture);
        EXPECT_EQ(r.status, 1) << c.picture << "\n" << r.err;
        EXPECT_EQ(last_line(r.err), c.message) << r.err;
        EXPECT_TRUE(files_in(dir).empty()) << c.picture;
    }
}
