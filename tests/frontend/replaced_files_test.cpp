// The program's files as a user meets them: a file the user may not write is refused before the
// run, a file in a folder the user may not write is written into, long names are written, a
// replaced picture keeps its owner, the stopping signals of a process group leave no temporary,
// a file-size limit is reported as a full disk is, the "cannot write" line shows every name, a
// descriptor the shell opened is written as it was opened, and another user's file in a sticky
// folder is written into where that user let everyone write it.
#include "support/program_run.h"
#include "support/test_files.h"
#include "support/unnamed_files.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/resource.h>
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
// The WAV of 3600 frames: its header and 2,931,795 stereo frames of four bytes.
constexpr uintmax_t WAV_3600_BYTES = 44 + 11727180;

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
        // The signals come once the WAV's temporary holds a megabyte, well into the run. Where it
        // has no name, it is seen through the program's descriptors.
        bool writing = false;
        for (int i = 0; i < 4000 && !writing; i++) {
            std::vector<std::string> temps = qv_unnamed::held_by(pid, dir);
            for (const std::string& t : temporaries_beside(dir / "s.wav"))
                temps.push_back((dir / t).string());
            for (const std::string& t : temps) {
                const uintmax_t size = size_of(t);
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

// A picture whose last write the file-size limit cuts short, in a program started with SIGXFSZ at
// its default action (as prlimit or a shell's ulimit starts it): the program is not ended by that
// signal, but says the system's reason for the picture and ends with status 1; the old picture
// stays whole and no temporary is left.
TEST_F(Program, APictureCutShortByTheSizeLimitIsNotSaved) {
    std::ofstream(dir / "p.ppm") << "old picture";
    const std::string set = idle_set(); // made here, not under the child's limit
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_DFL);
        rlimit limit = {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = PICTURE_BYTES - 1000; // within the last block of the picture
        const int err = open((dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || chdir(dir.c_str()) != 0 || err < 0) _exit(126);
        dup2(err, 1);
        dup2(err, 2);
        execl(QV_PROGRAM, QV_PROGRAM, set.c_str(), "--headless", "30", "p.ppm", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string err = slurp(dir / "err.txt");
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status) << ":\n" << err;
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_EQ(last_line(err), "quillorvane: cannot write p.ppm: File too large") << err;
    EXPECT_TRUE(slurp(dir / "p.ppm") == "old picture") << "p.ppm was replaced";
    EXPECT_EQ(files_in(dir), std::set<std::string>{"p.ppm"});
}

// The "cannot write" line shows the name as every message shows a typed value: an empty one as ''
// and a line feed escaped, so that the line stays one line.
TEST_F(Program, CannotWriteLineShowsTheName) {
    struct Case {
        const char* picture; // a shell word
        const char* message;
    } cases[] = {
        {"''", "quillorvane: cannot write '': No such file or directory"},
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

namespace {

const std::string YESTERDAY = "YESTERDAY\n";

// Runs the program in `dir` through the shell with a log of one line there, the redirections
// given (which open the log as the user would), and standard error in err.txt.
RunResult run_with_log(const fs::path& dir, const std::string& env, const std::string& args,
                       const std::string& redirections) {
    const std::string cmd = "cd '" + dir.string() + "' && printf '" + "YESTERDAY\\n" + "' >log && " + env +
                            " '" + QV_PROGRAM "' " + args + " " + redirections + " 2>err.txt";
    const int rc = std::system(cmd.c_str());
    RunResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.err = slurp(dir / "err.txt");
    return r;
}

// What follows the log's old line: a picture, a WAV or a profile, whole.
std::string what_follows(const std::string& log) {
    if (log.compare(0, YESTERDAY.size(), YESTERDAY) != 0) return "the old line is gone";
    const std::string rest = log.substr(YESTERDAY.size());
    if (rest.empty()) return "nothing";
    if (rest.compare(0, 15, "P6\n320 224\n255\n") == 0)
        return rest.size() == PICTURE_BYTES ? "a picture" : "a picture of " + std::to_string(rest.size());
    if (rest.compare(0, 4, "RIFF") == 0 && rest.size() > 44)
        return rest.size() == 8 + qv_test_files::le32(rest, 4) ? "a WAV" : "a cut WAV";
    if (rest.compare(0, 7, "# addr\t") == 0) return "a profile";
    return "something else";
}

} // namespace

// A name that stands for a descriptor the shell opened (/dev/stdout, /dev/fd/3) is written as the
// shell opened it: after the log's line where it appends. A descriptor opened for reading only,
// or not open, is refused before the first frame with the system's reason, the log untouched.
TEST_F(Program, FilesTheShellOpenedAreWrittenAsOpened) {
    struct Case {
        const char* args; // after the ROM set
        const char* redirections;
        int status;
        const char* message; // the last line of standard error, "" for no "cannot write"
        const char* follows; // what follows the log's old line
    } cases[] = {
        {"--headless 5 /dev/stdout", ">>log", 0, "", "a picture"},
        {"--headless 5 a.ppm --wav /dev/stdout", ">>log", 0, "", "a WAV"},
        {"--headless 5 a.ppm --native-verify --native-profile-out /dev/stdout", ">>log", 0, "", "a profile"},
        {"--headless 5 /dev/fd/3", ">out.txt 3>>log", 0, "", "a picture"},
        {"--headless 3600 a.ppm --wav /dev/fd/3", ">out.txt 3<log", 1,
         "quillorvane: cannot write /dev/fd/3: Bad file descriptor", "nothing"},
        // Closed, as the shell may have inherited a descriptor 3 of its own.
        {"--headless 3600 /dev/fd/3", ">out.txt 3>&-", 1,
         "quillorvane: cannot write /dev/fd/3: No such file or directory", "nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.redirections);
        const RunResult r =
            run_with_log(dir, "KZ_AUDIO_PENDING=1", "'" + idle_set() + "' " + c.args, c.redirections);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (*c.message) {
            EXPECT_EQ(last_line(r.err), c.message) << r.err;
            EXPECT_EQ(r.err.find(FRAME_3600), std::string::npos) << "frames were run\n" << r.err;
        } else {
            EXPECT_EQ(r.err.find("cannot write"), std::string::npos) << r.err;
        }
        EXPECT_EQ(what_follows(slurp(dir / "log")), c.follows);
        for (const std::string& name : files_in(dir)) {
            EXPECT_TRUE(name == "log" || name == "a.ppm") << name;
            fs::remove(dir / name);
        }
    }
}

// As an unprivileged user, in a sticky folder (as /tmp is) that holds files of another user: one
// that everyone may write is written straight into, since a rename over it would be refused, and
// keeps its owner and mode; one the user may not write refuses the run before its first frame.
TEST_F(Program, StickyFolderFilesOfAnotherUser) {
    const std::string why = qv_unprivileged::unavailable(QV_PROGRAM);
    if (!why.empty()) GTEST_SKIP() << why;
    if (geteuid() != 0) GTEST_SKIP() << "only root can leave files of another user in the folder";
    struct Case {
        const char* file; // in the sticky folder, root's
        mode_t mode;
        const char* args; // after the ROM set
        int status;
        const char* message; // the last line of standard error, "" for no "cannot write"
        uintmax_t size;      // of the file after the run
    } cases[] = {
        {"shot.wav", 0666, "--headless 3600 new.ppm --wav st/shot.wav", 0, "", WAV_3600_BYTES},
        {"pic.ppm", 0666, "--headless 3600 st/pic.ppm", 0, "", PICTURE_BYTES},
        {"shot.wav", 0644, "--headless 3600 new.ppm --wav st/shot.wav", 1,
         "quillorvane: cannot write st/shot.wav: Permission denied", 9},
    };
    const std::string set = own_set(dir);
    ASSERT_TRUE(qv_unprivileged::give(dir));
    chmod(dir.c_str(), 0755);
    for (const Case& c : cases) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", unsigned(c.mode));
        SCOPED_TRACE(std::string(c.args) + " over a " + mode + " file");
        const fs::path st = dir / "st", file = st / c.file;
        fs::remove_all(st);
        fs::remove(dir / "new.ppm");
        fs::create_directory(st);
        ASSERT_EQ(chmod(st.c_str(), 01777), 0);
        std::ofstream(file) << "old sound";
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        const ino_t inode = stat_of(file).st_ino;
        const RunResult r =
            run(dir, "KZ_AUDIO_PENDING=1 " + qv_unprivileged::as_user(), "'" + set + "' " + c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (*c.message) {
            EXPECT_EQ(last_line(r.err), c.message) << r.err;
        } else {
            EXPECT_EQ(r.err.find("cannot write"), std::string::npos) << r.err;
        }
        EXPECT_EQ(r.err.find(FRAME_3600) != std::string::npos, c.status == 0) << "frames run\n" << r.err;
        const struct stat after = stat_of(file);
        EXPECT_EQ(after.st_ino, inode) << "the file was replaced by another";
        EXPECT_EQ(after.st_uid, 0u);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(uintmax_t(after.st_size), c.size);
        if (c.status != 0) {
            EXPECT_TRUE(slurp(file) == "old sound") << "the file was written";
        }
        EXPECT_EQ(files_in(st), std::set<std::string>{c.file}) << "a temporary was left";
    }
}

namespace {

// The windowed run that no one watches: SDL's dummy drivers and a menu picture after which it ends.
const std::string UNWATCHED =
    "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KZ_RENDERER=software KZ_MENU_SHOT=shot.bmp";

} // namespace

// A windowed run of an unprivileged user in a sticky folder where "eeprom.nv" and "settings.ini"
// are another user's, writable by everyone: the saves at exit write both straight into, and each
// keeps its owner and mode.
TEST_F(Program, WindowedSavesInAStickyFolder) {
    const std::string why = qv_unprivileged::unavailable(QV_PROGRAM);
    if (!why.empty()) GTEST_SKIP() << why;
    if (geteuid() != 0) GTEST_SKIP() << "only root can leave files of another user in the folder";
    chmod(dir.c_str(), 0755);
    const fs::path st = dir / "st";
    fs::create_directory(st);
    ASSERT_EQ(chmod(st.c_str(), 01777), 0);
    fs::copy_file(idle_set(), st / "rom.zip");
    std::string eeprom(128, '\0');
    for (size_t i = 0; i < eeprom.size(); i++) eeprom[i] = char(i * 7 + 3);
    std::ofstream(st / "eeprom.nv", std::ios::binary) << eeprom;
    std::ofstream(st / "settings.ini") << "volume=7\n";
    const std::string saved[] = {"eeprom.nv", "settings.ini"};
    ino_t inodes[2];
    for (int i = 0; i < 2; i++) {
        const fs::path p = st / saved[i];
        ASSERT_EQ(chmod(p.c_str(), 0666), 0);
        const timespec long_ago[2] = {{946684800, 0}, {946684800, 0}}; // 2000-01-01
        ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), long_ago, 0), 0);
        inodes[i] = stat_of(p).st_ino;
    }
    const RunResult r = run(st, qv_unprivileged::as_user() + UNWATCHED, "rom.zip");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("cannot"), std::string::npos) << r.err;
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(saved[i]);
        const struct stat after = stat_of(st / saved[i]);
        EXPECT_EQ(after.st_ino, inodes[i]) << "the file was replaced by another";
        EXPECT_GT(after.st_mtime, 946684800) << "the file was not saved";
        EXPECT_EQ(after.st_uid, 0u);
        EXPECT_EQ(after.st_mode & 07777, 0666u);
    }
    const std::string ini = slurp(st / "settings.ini");
    EXPECT_EQ(ini.rfind("# Quillorvane settings\n", 0), 0u) << ini;
    EXPECT_NE(ini.find("\nvolume=7\n"), std::string::npos) << ini;
    EXPECT_EQ(fs::file_size(st / "eeprom.nv"), 128u);
    EXPECT_EQ(files_in(st), (std::set<std::string>{"eeprom.nv", "rom.zip", "settings.ini", "shot.bmp"}));
}
