// Replacing files whole: the streamed writer and the whole-buffer save, their temporaries, the
// files they must never replace (devices, FIFOs, files open through /proc), the check that
// leaves nothing behind, what a replaced file keeps (owner, group, mode), the files a user may
// not replace, that no moment opens the new contents to others, the clean-up a stopping signal
// runs, and the failed writes (a size limit, a full disk) and unreadable folders a save meets. Built
// twice: as the file system here makes temporaries, and as one that makes no unnamed one.
#include "files/file_replace.h"
#include "files/temporaries_list.h"
#include "support/acl_files.h"
#include "support/child_result.h"
#include "support/system_answers.h"
#include "support/test_files.h"
#include "support/unnamed_files.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include <csignal>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FileReplace : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/qv_replace_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string at(const char* name) const { return (dir / name).string(); }
    std::set<std::string> names() const { return names(dir); }
    static std::set<std::string> names(const fs::path& folder) {
        std::set<std::string> n;
        for (const auto& e : fs::directory_iterator(folder)) n.insert(e.path().filename().string());
        return n;
    }
};

std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void put(const std::string& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::string result(int rc, int error) {
    return rc == 0 ? "0" : std::string("-1 ") + std::strerror(error);
}

mode_t mode_of(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

struct stat stat_of(const std::string& p) {
    struct stat st = {};
    stat(p.c_str(), &st);
    return st;
}

} // namespace

// The stream goes to one temporary beside the target, which keeps its old contents until the
// commit; an abandoned stream leaves the old file and nothing else.
TEST_F(FileReplace, StreamReplacesTheFileOnlyWhenCommitted) {
    const std::string path = at("a.ppm");
    put(path, "old");
    int error = -1;
    {
        qv_replacing_file_t w;
        ASSERT_EQ(qv_replace_open(&w, path.c_str(), &error), 0) << std::strerror(error);
        ASSERT_NE(w.f, nullptr);
        std::fputs("new contents", w.f);
        std::fflush(w.f);
        EXPECT_EQ(slurp(path), "old");
        EXPECT_EQ(names().size() + qv_unnamed::held_by(getpid(), dir).size(), 2u)
            << "the file and one temporary";
        ASSERT_EQ(qv_replace_commit(&w, &error), 0) << std::strerror(error);
        EXPECT_EQ(w.f, nullptr);
    }
    EXPECT_EQ(slurp(path), "new contents");
    EXPECT_EQ(names(), std::set<std::string>{"a.ppm"});
    for (bool destroyed : {false, true}) {
        {
            qv_replacing_file_t w;
            ASSERT_EQ(qv_replace_open(&w, path.c_str(), &error), 0);
            std::fputs("half", w.f);
            if (!destroyed) qv_replace_abandon(&w); // else the destructor abandons it
        }
        EXPECT_EQ(slurp(path), "new contents") << destroyed;
        EXPECT_EQ(names(), std::set<std::string>{"a.ppm"}) << destroyed;
    }
}

// Two streams to one name do not share a temporary: the one committed last wins, whole.
TEST_F(FileReplace, TwoStreamsToOneNameKeepApart) {
    const std::string path = at("same");
    int error = 0;
    qv_replacing_file_t a, b;
    ASSERT_EQ(qv_replace_open(&a, path.c_str(), &error), 0);
    ASSERT_EQ(qv_replace_open(&b, path.c_str(), &error), 0);
    EXPECT_NE(stat_of("/proc/self/fd/" + std::to_string(fileno(a.f))).st_ino,
              stat_of("/proc/self/fd/" + std::to_string(fileno(b.f))).st_ino);
    std::fputs("first", a.f);
    std::fputs("second, longer", b.f);
    ASSERT_EQ(qv_replace_commit(&a, &error), 0);
    ASSERT_EQ(qv_replace_commit(&b, &error), 0);
    EXPECT_EQ(slurp(path), "second, longer");
    EXPECT_EQ(names(), std::set<std::string>{"same"});
}

// Links stay links and their final target is replaced; an existing file keeps its permission
// bits, a new one gets 0666 less the umask.
TEST_F(FileReplace, LinksAndPermissionsAreKept) {
    fs::create_directory(dir / "store");
    put(at("store/target"), "old");
    ASSERT_EQ(chmod(at("store/target").c_str(), 0604), 0);
    fs::create_symlink("store/target", dir / "link");
    int error = 0;
    ASSERT_EQ(qv_replace_file(at("link").c_str(), "new", 3, &error), 0) << std::strerror(error);
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(slurp(at("store/target")), "new");
    EXPECT_EQ(mode_of(at("store/target")) & 07777, 0604u);
    const mode_t mask = umask(027);
    ASSERT_EQ(qv_replace_file(at("fresh").c_str(), "x", 1, &error), 0);
    umask(mask);
    EXPECT_EQ(mode_of(at("fresh")) & 07777, 0640u);
    EXPECT_EQ(names(), (std::set<std::string>{"fresh", "link", "store"}));
}

// A name that exists as no regular file is written straight into and stays what it was: a
// rename would put a plain file in place of a device or a FIFO.
TEST_F(FileReplace, DevicesAndFifosAreWrittenIntoNotReplaced) {
    // A null device of the test's own, so that a fault replaces nothing outside the folder.
    const std::string null = at("null");
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "mknod: " << std::strerror(errno);
    int error = 0;
    ASSERT_EQ(qv_replace_file(null.c_str(), "data", 4, &error), 0) << std::strerror(error);
    EXPECT_TRUE(S_ISCHR(mode_of(null)));
    ASSERT_EQ(qv_replace_check(null.c_str(), &error), 0);

    const std::string fifo = at("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    qv_replacing_file_t w;
    ASSERT_EQ(qv_replace_open(&w, fifo.c_str(), &error), 0) << std::strerror(error);
    EXPECT_TRUE(w.direct);
    std::fputs("through the pipe", w.f);
    ASSERT_EQ(qv_replace_commit(&w, &error), 0) << std::strerror(error);
    char buf[64] = {};
    EXPECT_EQ(read(reader, buf, sizeof buf - 1), 16);
    EXPECT_STREQ(buf, "through the pipe");
    close(reader);
    EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));

    // A device that fails its writes (a full device of the test's own) reports them and stays.
    const std::string full = at("full");
    ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << std::strerror(errno);
    EXPECT_EQ(qv_replace_file(full.c_str(), "data", 4, &error), -1);
    EXPECT_EQ(error, ENOSPC) << std::strerror(error);
    EXPECT_TRUE(S_ISCHR(mode_of(full)));
    EXPECT_EQ(names(), (std::set<std::string>{"fifo", "full", "null"}));
}

// A terminal named as the file is written to, and never becomes the controlling terminal of a
// process that has none (a session leader started without one, as a service is).
TEST_F(FileReplace, ATerminalWrittenIntoIsNotTaken) {
    const std::string seen = qv_child::result_of([] {
        if (setsid() < 0) return std::string("no session: ") + std::strerror(errno);
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || !ptsname(master))
            return std::string("no terminal: ") + std::strerror(errno);
        const std::string terminal = ptsname(master);
        int error = 0;
        const int rc = qv_replace_file(terminal.c_str(), "data", 4, &error);
        std::string s = result(rc, error);
        char buf[16] = {};
        s += " " + std::string(buf, size_t(std::max<ssize_t>(0, read(master, buf, 4))));
        const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
        s += tty >= 0 ? ", the terminal was taken" : ", none taken";
        return s;
    });
    if (seen.compare(0, 3, "no ") == 0) GTEST_SKIP() << seen;
    EXPECT_EQ(seen, "0 data, none taken");
}

// A name that stands for a descriptor the process holds (/dev/stdout is one) is written through
// that descriptor as it was opened: from its offset, appended where it appends, never truncated,
// and still open afterwards. One opened for reading only, or not open, is refused by the check and
// the write alike. Another process's descriptor is no descriptor of this one: its name is opened.
TEST_F(FileReplace, HeldDescriptorsAreWrittenAsOpened) {
    const std::string path = at("out.txt");
    const std::string pid = std::to_string(getpid());
    const char* const forms[] = {"/proc/self/fd/", "/dev/fd/", "/proc/thread-self/fd/", "PID"};
    struct Case {
        const char* what;
        int flags;    // how the descriptor is opened; -1: not open
        off_t offset; // where it stands when written through
        int error;    // of the check and the write; 0: both work
        const char* contents;
    } cases[] = {
        {"appending", O_WRONLY | O_APPEND, 0, 0, "old contents\nnew!"},
        {"at an offset", O_RDWR, 4, 0, "old new!ents\n"},
        {"for reading only", O_RDONLY, 0, EBADF, "old contents\n"},
        {"not open", -1, 0, ENOENT, "old contents\n"},
    };
    for (const char* form : forms) {
        for (const Case& c : cases) {
            const std::string what = std::string(form) + " " + c.what;
            put(path, "old contents\n");
            const ino_t inode = stat_of(path).st_ino;
            int fd = open(path.c_str(), c.flags < 0 ? O_RDONLY : c.flags);
            ASSERT_GE(fd, 0);
            if (c.flags < 0) {
                close(fd); // a number the process holds no descriptor for
            } else {
                lseek(fd, c.offset, SEEK_SET);
            }
            const std::string through = std::string(form) == "PID"
                                            ? "/proc/" + pid + "/fd/" + std::to_string(fd)
                                            : form + std::to_string(fd);
            int error = 0;
            EXPECT_EQ(qv_replace_check(through.c_str(), &error), c.error ? -1 : 0) << what;
            EXPECT_EQ(error, c.error) << what << ": " << std::strerror(error);
            error = 0;
            EXPECT_EQ(qv_replace_file(through.c_str(), "new", 3, &error), c.error ? -1 : 0) << what;
            EXPECT_EQ(error, c.error) << what << ": " << std::strerror(error);
            if (c.flags >= 0) {
                // Still open, and standing after what was written.
                EXPECT_EQ(write(fd, "!", 1), c.error ? -1 : 1) << what << ": the descriptor was closed";
                close(fd);
            }
            EXPECT_EQ(slurp(path), c.contents) << what;
            EXPECT_EQ(stat_of(path).st_ino, inode) << what << ": the file was replaced by another";
            EXPECT_EQ(names(), std::set<std::string>{"out.txt"}) << what;
        }
    }
    // A descriptor of another process: the file it names is written as a name is.
    put(path, "old contents\n");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        const std::string number = std::to_string(fd);
        if (write(ready[1], number.c_str(), number.size()) < 0) _exit(1);
        close(ready[1]);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char number[16] = {};
    ASSERT_GT(read(ready[0], number, sizeof number - 1), 0);
    close(ready[0]);
    const std::string theirs = "/proc/" + std::to_string(holder) + "/fd/" + number;
    int error = 0;
    EXPECT_EQ(qv_replace_file(theirs.c_str(), "new", 3, &error), 0) << std::strerror(error);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(slurp(path), "new");
}

// The check creates nothing, touches no file of that name, and gives the reason of a name that
// cannot be written.
TEST_F(FileReplace, CheckLeavesNothingBehind) {
    put(at("old"), "old");
    fs::create_directory(dir / "folder");
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {at("old"), 0},
        {at("new"), 0},
        {at("missing/new"), ENOENT},
        {at("folder"), EISDIR},
        {at("old/below"), ENOTDIR},
        {"", ENOENT},
    };
    const auto before = fs::last_write_time(dir / "old");
    for (const Case& c : cases) {
        int error = -1;
        EXPECT_EQ(qv_replace_check(c.path.c_str(), &error), c.error ? -1 : 0) << c.path;
        if (c.error) {
            EXPECT_EQ(error, c.error) << c.path << ": " << std::strerror(error);
        }
        EXPECT_EQ(names(), (std::set<std::string>{"folder", "old"})) << c.path;
        EXPECT_TRUE(fs::is_empty(dir / "folder"));
    }
    EXPECT_EQ(slurp(at("old")), "old");
    EXPECT_EQ(fs::last_write_time(dir / "old"), before);
    int error = 0;
    EXPECT_EQ(qv_replace_check(nullptr, &error), -1);
}

// The clean-up of a stopping signal removes every open stream's named temporary; a commit after it
// fails and the old file stays. (A temporary without a name goes with the process.)
TEST_F(FileReplace, StopCleanupRemovesTheTemporaries) {
    put(at("a"), "old a");
    int error = 0;
    qv_replacing_file_t a, b;
    ASSERT_EQ(qv_replace_open(&a, at("a").c_str(), &error), 0);
    ASSERT_EQ(qv_replace_open(&b, at("b").c_str(), &error), 0);
    if (a.unnamed) GTEST_SKIP() << "the temporaries have no name here: the named test program runs this";
    std::fputs("partial", a.f);
    EXPECT_EQ(names().size(), 3u);
    qv_temps_remove_all();
    EXPECT_EQ(names(), std::set<std::string>{"a"});
    EXPECT_EQ(qv_replace_commit(&a, &error), -1);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(slurp(at("a")), "old a");
    qv_replace_abandon(&b);
    EXPECT_EQ(names(), std::set<std::string>{"a"});
}

// A write that fails midway (a file size limit standing in for a full disk): the commit reports
// it, the temporary goes and the old file stays.
TEST_F(FileReplace, FailedWriteKeepsTheOldFile) {
    const std::string path = at("big");
    put(path, "old");
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tiny = saved;
    tiny.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    int error = 0;
    qv_replacing_file_t w;
    int rc = qv_replace_open(&w, path.c_str(), &error);
    const std::string block(1000, 'x');
    for (int i = 0; rc == 0 && i < 10; i++) std::fwrite(block.data(), 1, block.size(), w.f);
    if (rc == 0) rc = qv_replace_commit(&w, &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(error, EFBIG) << std::strerror(error);
    EXPECT_EQ(slurp(path), "old");
    EXPECT_EQ(names(), std::set<std::string>{"big"});
}

// A write that the file-size limit cuts short and then refuses (EFBIG) fails the save with the
// system's reason, whichever write meets the limit: the temporary's (saved whole, or streamed and
// committed), the old file's where it is written into from the open (a folder the user may not
// write), or the copy into the old file at the commit, where the system refuses the rename
// (another user's file in that user's sticky folder, saved by root without CAP_FOWNER) or the
// named temporary's mode (a file system that refuses chmod). The limit falls inside the last block
// written, so that the last write comes up short before the next is refused. The old file is whole
// after a temporary's failure and holds what fitted after a write into it; no temporary is left,
// and no save is said done with a cut file.
TEST_F(FileReplace, AWriteCutShortByTheSizeLimitFailsTheSave) {
    uid_t uid = getuid();
    gid_t gid = getgid();
    const bool root = geteuid() == 0;
    if (root && !qv_unprivileged::ids(&uid, &gid)) GTEST_SKIP() << "no user " << qv_unprivileged::USER;
    enum How { TEMP_WHOLE, TEMP_STREAMED, INTO_FROM_THE_OPEN, COPY_AT_REFUSED_RENAME, COPY_AT_REFUSED_CHMOD };
    struct Case {
        const char* what;
        How how;
        const char* expected;
    } cases[] = {
        {"the temporary, saved whole", TEMP_WHOLE, "-1 File too large"},
        {"the temporary, streamed", TEMP_STREAMED, "temporary, -1 File too large"},
        {"the old file, written into from the open", INTO_FROM_THE_OPEN, "direct, -1 File too large"},
        {"the copy into the old file at a refused rename", COPY_AT_REFUSED_RENAME,
         "temporary, -1 File too large"},
        {"the copy into the old file at a refused chmod", COPY_AT_REFUSED_CHMOD,
         "temporary, -1 File too large"},
    };
    // Three blocks of the copy and part of a fourth, each byte telling where it stands.
    std::string data(3 * 65536 + 3000, '\0');
    for (size_t i = 0; i < data.size(); i++) data[i] = char('a' + i % 26);
    const rlim_t LIMIT = data.size() - 500;
    const std::string OLD = "old contents";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0); // the user passes through the test's folder
    for (const Case& c : cases) {
        if (c.how == COPY_AT_REFUSED_RENAME && !root) continue; // the files of other users need root
        const bool at_commit = c.how == COPY_AT_REFUSED_RENAME || c.how == COPY_AT_REFUSED_CHMOD;
        const fs::path folder = dir / "folder", f = folder / "f.ppm";
        chmod(folder.c_str(), 0755);
        fs::remove_all(folder);
        fs::create_directory(folder);
        put(f.string(), OLD);
        if (c.how == INTO_FROM_THE_OPEN) {
            ASSERT_EQ(chown(f.c_str(), uid, gid), 0);
            ASSERT_EQ(chown(folder.c_str(), uid, gid), 0);
            ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        }
        if (c.how == COPY_AT_REFUSED_RENAME) {
            ASSERT_EQ(chown(folder.c_str(), 4243, 4243), 0);
            ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
            ASSERT_EQ(chown(f.c_str(), 4242, 4242), 0);
        }
        const struct stat before = stat_of(f.string());
        auto body = [&] {
            signal(SIGXFSZ, SIG_IGN); // the write then fails, as the program has it
            if (c.how == COPY_AT_REFUSED_RENAME && !qv_answers::drop_capability(CAP_FOWNER))
                return std::string("skip capabilities cannot be dropped here");
            if (c.how == COPY_AT_REFUSED_CHMOD) {
                std::string why = qv_unnamed::refuse();
                if (why.empty()) why = qv_answers::answer({__NR_fchmod}, EPERM);
                if (!why.empty()) return "skip " + why;
            }
            auto limit = [&] {
                rlimit r;
                getrlimit(RLIMIT_FSIZE, &r);
                r.rlim_cur = LIMIT;
                return setrlimit(RLIMIT_FSIZE, &r) == 0;
            };
            if (!at_commit && !limit()) return std::string("skip no file-size limit");
            int error = 0;
            if (c.how == TEMP_WHOLE) {
                const int rc = qv_replace_file(f.c_str(), data.data(), data.size(), &error);
                return result(rc, error);
            }
            qv_replacing_file_t w;
            if (qv_replace_open(&w, f.c_str(), &error) != 0) return "open " + result(-1, error);
            const std::string how = w.direct ? "direct, " : "temporary, ";
            // Whether the writes took it all is the commit's to say.
            std::fwrite(data.data(), 1, data.size(), w.f);
            if (at_commit && (std::fflush(w.f) != 0 || !limit()))
                return how + "the temporary was not written";
            const int rc = qv_replace_commit(&w, &error);
            return how + result(rc, error);
        };
        const std::string seen =
            c.how == INTO_FROM_THE_OPEN ? qv_unprivileged::in_child(body) : qv_child::result_of(body);
        chmod(folder.c_str(), 0755);
        if (seen.compare(0, 5, "skip ") == 0) GTEST_SKIP() << seen.substr(5);
        EXPECT_EQ(seen, c.expected) << c.what;
        const std::string now = slurp(f.string());
        if (c.how == INTO_FROM_THE_OPEN || at_commit) {
            // Cut where the limit is: a part of the last block went in before the refusal.
            EXPECT_EQ(now.size(), size_t(LIMIT)) << c.what;
            EXPECT_TRUE(now == data.substr(0, LIMIT))
                << c.what << ": not the first bytes of the new contents";
        } else {
            EXPECT_TRUE(now == OLD) << c.what << ": the old file holds " << now.size() << " bytes";
        }
        const struct stat after = stat_of(f.string());
        EXPECT_EQ(after.st_ino, before.st_ino) << c.what << ": replaced by a cut file";
        EXPECT_EQ(after.st_uid, before.st_uid) << c.what;
        EXPECT_EQ(names(folder), std::set<std::string>{"f.ppm"}) << c.what;
    }
}

namespace {} // namespace

// The new file is given the old one's owner and group, then its mode (a change of owner clears
// the set-id bits, so the order matters).
TEST_F(FileReplace, OwnerGroupAndModeAreKept) {
    uid_t uid;
    gid_t gid;
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    if (!qv_unprivileged::ids(&uid, &gid)) GTEST_SKIP() << "no user " << qv_unprivileged::USER;
    for (mode_t mode : {0640, 0604, 02750, 04755}) {
        const std::string path = at("owned");
        put(path, "old");
        ASSERT_EQ(chown(path.c_str(), uid, gid), 0);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        int error = 0;
        ASSERT_EQ(qv_replace_file(path.c_str(), "new", 3, &error), 0) << std::strerror(error);
        const struct stat st = stat_of(path);
        EXPECT_EQ(slurp(path), "new");
        EXPECT_EQ(st.st_uid, uid) << std::oct << mode;
        EXPECT_EQ(st.st_gid, gid) << std::oct << mode;
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    }
}

// A name the system takes is written, however little room it leaves for a temporary's longer
// name: the temporary then takes a short name of its own in the same folder (one without a name
// takes it at the commit), and a path near the system's limit is written through its folder rather
// than by a longer path.
TEST_F(FileReplace, EveryNameTheSystemTakesIsWritten) {
    // Sixteen folders of 250 characters take the path to about 4040 characters.
    fs::path deep = dir;
    for (int i = 0; i < 16; i++) deep /= std::string(250, char('a' + i));
    fs::create_directories(deep);
    struct Case {
        fs::path path;
    } cases[] = {
        {dir / "a.ppm"},
        {dir / (std::string(243, 'n') + ".ppm")},
        {dir / (std::string(245, 'n') + ".ppm")}, // 249 characters
        {dir / std::string(255, 'n')},
        {deep / std::string(4090 - deep.string().size(), 'd')},
    };
    for (const Case& c : cases) {
        const std::string path = c.path.string();
        put(path, "old");
        ASSERT_EQ(slurp(path), "old") << path.size() << " characters: the case itself is wrong";
        int error = 0;
        qv_replacing_file_t w;
        ASSERT_EQ(qv_replace_open(&w, path.c_str(), &error), 0)
            << c.path.filename().string().size() << " characters: " << std::strerror(error);
        EXPECT_LE(w.temp.size(), 255u);
        EXPECT_EQ(qv_test_files::temporaries_beside(c.path),
                  w.unnamed ? std::vector<std::string>{} : std::vector<std::string>{w.temp});
        std::fputs("new", w.f);
        ASSERT_EQ(qv_replace_commit(&w, &error), 0) << std::strerror(error);
        EXPECT_EQ(slurp(path), "new");
        EXPECT_TRUE(qv_test_files::temporaries_beside(c.path).empty());
    }
}

// A named temporary's long name ("NAME.PID-N.tmp") of exactly 255 bytes, the most a name may have
// (NAME_MAX), is the one used, and is listed whole: a stop's clean-up removes that very file. One
// byte more takes the short name ("quillorvane-PID-N.tmp"), listed and removed the same way. Each
// save of such a name succeeds, also where the temporary takes its name only at the commit.
TEST_F(FileReplace, ATemporaryNameOfTheLongestLengthIsUsedAndListed) {
    const std::string seen = qv_child::result_of([&] {
        const std::string why = qv_unnamed::refuse();
        if (!why.empty()) return "skip " + why;
        const std::string pid = std::to_string(getpid());
        // The count the next temporary takes, learnt from the name of the last one ("...-N.tmp").
        unsigned long next = 0;
        auto learn = [&](const std::string& temp) {
            const size_t dash = temp.rfind('-');
            next = std::stoul(temp.substr(dash + 1, temp.size() - 4 - dash - 1)) + 1;
        };
        const std::string probe = at("probe");
        put(probe, "old");
        {
            int error = 0;
            qv_replacing_file_t w;
            if (qv_replace_open(&w, probe.c_str(), &error) != 0) return "probe " + result(-1, error);
            learn(w.temp);
        }
        fs::remove(probe);
        std::string s;
        for (const size_t length : {size_t(255), size_t(256)}) {
            for (const bool stopped : {false, true}) {
                // The target's name that makes the long name `length` bytes with the next count.
                const std::string tail = "." + pid + "-" + std::to_string(next) + ".tmp";
                const std::string name(length - tail.size(), 'n');
                const std::string path = at(name.c_str());
                put(path, "old");
                int error = 0;
                qv_replacing_file_t w;
                if (qv_replace_open(&w, path.c_str(), &error) != 0)
                    return std::to_string(length) + " open " + result(-1, error);
                const std::string temp = w.temp;
                learn(temp);
                const bool short_form =
                    temp == "quillorvane-" + pid + "-" + std::to_string(next - 1) + ".tmp";
                s += std::to_string(length) + (temp == name + tail ? " long"
                                               : short_form        ? " short"
                                                                   : " " + temp);
                // It is there, under that name, while the file is written.
                std::fputs("new", w.f);
                std::fflush(w.f);
                s += fs::exists(dir / temp) ? "" : " (no such file)";
                if (stopped) {
                    qv_temps_remove_all();
                    s += fs::exists(dir / temp) ? " not removed by a stop" : " removed by a stop";
                    qv_replace_commit(&w, &error);
                    s += slurp(path) == "old" ? ", old kept" : ", old lost";
                } else {
                    const int rc = qv_replace_commit(&w, &error);
                    s += " saved " + result(rc, error) + (slurp(path) == "new" ? ", new" : ", not new");
                }
                fs::remove(path);
                s += names().empty() ? "; " : ", left behind; ";
            }
        }
        return s;
    });
    if (seen.compare(0, 5, "skip ") == 0) GTEST_SKIP() << seen.substr(5);
    EXPECT_EQ(seen, "255 long saved 0, new; 255 long removed by a stop, old kept; "
                    "256 short saved 0, new; 256 short removed by a stop, old kept; ");

    // The name a temporary without one takes at its commit (linkat) follows the same rule, as the
    // names made in the folder show (each save's count learnt from the name the one before made).
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) GTEST_SKIP() << "inotify: " << std::strerror(errno);
    ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
    auto made = [watch] {
        std::vector<std::string> found;
        alignas(inotify_event) char buf[1 << 14];
        for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;) {
            for (ssize_t off = 0; off < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
                off += ssize_t(sizeof(inotify_event) + e->len);
                if (e->len) found.push_back(e->name);
            }
        }
        return found;
    };
    const std::string pid = std::to_string(getpid());
    auto save = [&](const std::string& name) {
        const std::string path = at(name.c_str());
        put(path, "old");
        int error = 0;
        const int rc = qv_replace_file(path.c_str(), "new", 3, &error);
        const std::string said = result(rc, error) + (slurp(path) == "new" ? "" : ", not saved");
        fs::remove(path);
        std::string temp; // the last name made that is no target's
        for (const std::string& m : made())
            if (m != name) temp = m;
        return said + "|" + temp;
    };
    std::string last = save("first");
    std::string s;
    for (const size_t length : {size_t(255), size_t(256)}) {
        const std::string temp = last.substr(last.find('|') + 1);
        const size_t dash = temp.rfind('-');
        ASSERT_NE(dash, std::string::npos) << "no temporary's name was seen: " << last;
        const std::string tail =
            "." + pid + "-" + std::to_string(std::stoul(temp.substr(dash + 1)) + 1) + ".tmp";
        const std::string name(length - tail.size(), 'u');
        last = save(name);
        const std::string now = last.substr(last.find('|') + 1);
        s += std::to_string(length) + " " + last.substr(0, last.find('|')) +
             (now == name + tail                                           ? " long; "
              : now.compare(0, 12 + pid.size(), "quillorvane-" + pid) == 0 ? " short; "
                                                                           : " " + now + "; ");
    }
    close(watch);
    EXPECT_EQ(s, "255 0 long; 256 0 short; ");
    EXPECT_EQ(names(), std::set<std::string>{});
}

// What an unprivileged user may replace: not a file the user may not write (a rename in the
// user's folder would replace it all the same); a file the user may write where no temporary can
// be made, where the rename could not replace it (another user's file in a sticky folder, as
// /tmp is), or where the file in its place would not be that user's (another user's file in the
// user's folder), is written straight into and keeps its owner and mode. Root may write any file
// and rename over any file.
TEST_F(FileReplace, FilesTheUserMayNotWrite) {
    enum Whose { NOBODYS, USERS, ROOTS }; // the unprivileged user's, or root's (the suite's)
    struct Case {
        const char* what;
        mode_t file_mode; // 0: no file of that name
        Whose file;
        mode_t folder_mode;
        Whose folder;
        bool as_user;
        const char* expected; // "open|check|contents|names how mode whose", whose as the writer sees it
    } cases[] = {
        {"a read-only file", 0444, USERS, 0755, USERS, true,
         "-1 Permission denied|-1 Permission denied|old|1 old 0444 mine"},
        {"a writable file in a locked folder", 0644, USERS, 0555, USERS, true, "0|0|new|1 direct 0644 mine"},
        {"a new file in a locked folder", 0, NOBODYS, 0555, USERS, true,
         "-1 Permission denied|-1 Permission denied||0"},
        {"another user's 666 file in a sticky folder", 0666, ROOTS, 01777, ROOTS, true,
         "0|0|new|1 direct 0666 theirs"},
        {"another user's 644 file in a sticky folder", 0644, ROOTS, 01777, ROOTS, true,
         "-1 Permission denied|-1 Permission denied|old|1 old 0644 theirs"},
        {"the user's own file in a sticky folder", 0644, USERS, 01777, ROOTS, true,
         "0|0|new|1 replaced 0644 mine"},
        // The user's writes take the bits from the file they go into; the new file has them again.
        {"the user's own set-user-ID file", 04755, USERS, 0755, USERS, true, "0|0|new|1 replaced 4755 mine"},
        // A file in its place would be the user's: the file is written into and stays theirs.
        {"another user's file in the user's sticky folder", 0666, ROOTS, 01777, USERS, true,
         "0|0|new|1 direct 0666 theirs"},
        {"another user's file in the user's folder", 0666, ROOTS, 0755, USERS, true,
         "0|0|new|1 direct 0666 theirs"},
        {"a read-only file, as root", 0444, ROOTS, 0755, ROOTS, false, "0|0|new|1 replaced 0444 mine"},
        {"another user's file in a sticky folder, as root", 0644, USERS, 01777, ROOTS, false,
         "0|0|new|1 replaced 0644 theirs"},
        // Neither the file nor the folder is root's here: only root's power over any owner lets
        // the rename replace the file.
        {"another user's file in that user's sticky folder, as root", 0644, USERS, 01777, USERS, false,
         "0|0|new|1 replaced 0644 theirs"},
    };
    for (const Case& c : cases) {
        uid_t uid = getuid();
        gid_t gid = getgid();
        const bool root = geteuid() == 0;
        if (root && !qv_unprivileged::ids(&uid, &gid)) GTEST_SKIP() << "no user " << qv_unprivileged::USER;
        // Root's files and root's own writes need the suite to run as root.
        if (!root && (!c.as_user || c.file == ROOTS || c.folder == ROOTS)) continue;
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0); // the user passes through the test's folder
        const fs::path folder = dir / "folder";
        chmod(folder.c_str(), 0755);
        fs::remove_all(folder);
        fs::create_directory(folder);
        const std::string path = (folder / "f.ppm").string();
        if (c.file_mode) {
            put(path, "old");
            // The mode after the owner, whose change takes the set-id bits.
            if (c.file == USERS) {
                ASSERT_EQ(chown(path.c_str(), uid, gid), 0);
            }
            ASSERT_EQ(chmod(path.c_str(), c.file_mode), 0);
        }
        if (c.folder == USERS) {
            ASSERT_EQ(chown(folder.c_str(), uid, gid), 0);
        }
        ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
        auto body = [&] {
            int error = 0;
            std::string seen;
            {
                qv_replacing_file_t w;
                const int rc = qv_replace_open(&w, path.c_str(), &error);
                seen = result(rc, error);
                const bool direct = rc == 0 && w.direct;
                if (rc == 0) std::fputs("new", w.f);
                if (rc == 0 && qv_replace_commit(&w, &error) != 0) seen += " commit " + result(-1, error);
                const int checked = qv_replace_check(path.c_str(), &error);
                seen += "|" + result(checked, error) + "|" + slurp(path);
                int count = 0;
                for (const auto& e : fs::directory_iterator(folder)) count += e.path() == path ? 1 : 100;
                seen += "|" + std::to_string(count);
                if (c.file_mode) {
                    const struct stat st = stat_of(path);
                    char mode[8];
                    std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
                    seen += std::string(rc != 0  ? " old "
                                        : direct ? " direct "
                                                 : " replaced ") +
                            mode + (st.st_uid == geteuid() ? " mine" : " theirs");
                }
            }
            return seen;
        };
        const std::string seen = c.as_user ? qv_unprivileged::in_child(body) : body();
        EXPECT_EQ(seen, c.expected) << c.what;
        chmod(folder.c_str(), 0755);
    }
}

namespace {

// Sets or clears inode flags (append-only, immutable) of a file or folder: 0, or the reason.
int set_inode_flags(const std::string& p, int flags, bool on) {
    const int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    int now = 0;
    int rc = ioctl(fd, FS_IOC_GETFLAGS, &now);
    if (rc == 0) {
        now = on ? now | flags : now & ~flags;
        rc = ioctl(fd, FS_IOC_SETFLAGS, &now);
    }
    const int why = rc == 0 ? 0 : errno;
    close(fd);
    return why;
}

} // namespace

// Files a rename cannot replace: one marked append-only or immutable can be neither replaced nor
// cut short, so it is refused by the check and the write alike; one in a folder marked
// append-only, or bound over its name by a mount, is written straight into.
TEST_F(FileReplace, FilesARenameCannotReplace) {
    struct Case {
        const char* what;
        int file_flags, folder_flags;
        bool bound;
        const char* expected; // "open|check|contents|names how"
        bool exists = true;   // false: a new file, and "check|names" before the open come first
        bool as_user = false; // the writes run as the unprivileged user, who may not write the folder
    } cases[] = {
        {"an append-only file", FS_APPEND_FL, 0, false,
         "-1 Operation not permitted|-1 Operation not permitted|old|1 old"},
        {"an immutable file", FS_IMMUTABLE_FL, 0, false,
         "-1 Operation not permitted|-1 Operation not permitted|old|1 old"},
        {"a file in an append-only folder", 0, FS_APPEND_FL, false, "0|0|new|1 direct"},
        {"a file bound over its name", 0, 0, true, "0|0|new|1 direct"},
        // Nothing the check makes, and no temporary, could be taken away from such a folder again.
        {"a new file in an append-only folder", 0, FS_APPEND_FL, false, "0|0 names|0|0|new|1 direct", false},
        // The check makes nothing there, so it must ask whether the user may make the file.
        {"a new file in an append-only folder of another user", 0, FS_APPEND_FL, false,
         "-1 Permission denied|0 names|-1 Permission denied|-1 Permission denied||0 old", false, true},
    };
    if (geteuid() != 0) GTEST_SKIP() << "marking files and mounting them needs root";
    uid_t uid;
    gid_t gid;
    if (!qv_unprivileged::ids(&uid, &gid)) GTEST_SKIP() << "no user " << qv_unprivileged::USER;
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0); // the user passes through the test's folder
    for (const Case& c : cases) {
        const fs::path folder = dir / "folder";
        fs::create_directory(folder);
        const std::string path = (folder / "f.ppm").string(), source = at("source");
        put(path, "old");
        put(source, "old");
        if (!c.exists) fs::remove(path);
        int why = 0;
        if (c.file_flags) why = set_inode_flags(path, c.file_flags, true);
        if (!why && c.folder_flags) why = set_inode_flags(folder.string(), c.folder_flags, true);
        if (!why && c.bound && mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            why = errno;
        auto body = [&] {
            std::string seen;
            if (!c.exists) {
                int error = 0;
                const int checked = qv_replace_check(path.c_str(), &error);
                seen =
                    result(checked, error) + "|" +
                    std::to_string(std::distance(fs::directory_iterator(folder), fs::directory_iterator())) +
                    " names|";
            }
            int error = 0;
            qv_replacing_file_t w;
            const int rc = qv_replace_open(&w, path.c_str(), &error);
            seen += result(rc, error);
            const bool direct = rc == 0 && w.direct;
            if (rc == 0) std::fputs("new", w.f);
            if (rc == 0 && qv_replace_commit(&w, &error) != 0) seen += " commit " + result(-1, error);
            const int checked = qv_replace_check(path.c_str(), &error);
            seen += "|" + result(checked, error) + "|" + slurp(path);
            int count = 0;
            for (const auto& e : fs::directory_iterator(folder)) count += e.path() == path ? 1 : 100;
            seen += "|" + std::to_string(count) + (rc != 0 ? " old" : direct ? " direct" : " replaced");
            return seen;
        };
        std::string seen;
        if (!why) seen = c.as_user ? qv_unprivileged::in_child(body) : body();
        if (c.bound) umount2(path.c_str(), MNT_DETACH);
        set_inode_flags(folder.string(), c.folder_flags, false);
        set_inode_flags(path, c.file_flags, false);
        fs::remove_all(folder);
        fs::remove(source);
        if (why) GTEST_SKIP() << c.what << ": " << std::strerror(why);
        EXPECT_EQ(seen, c.expected) << c.what;
    }
}

// A temporary may be read and written by its owner alone while it is written (one without a name
// has none to be opened by); the commit gives it the old file's mode, or what a new file gets under
// the umask, or the mode it was asked to take (which no umask narrows).
TEST_F(FileReplace, TemporariesArePrivateUntilTheCommit) {
    uid_t uid = getuid();
    gid_t gid = getgid();
    const bool root = geteuid() == 0;
    if (root && !qv_unprivileged::ids(&uid, &gid)) GTEST_SKIP() << "no user " << qv_unprivileged::USER;
    struct Case {
        const char* what;
        mode_t old_mode; // 0: a new file
        mode_t mask;
        bool as_new;  // qv_replace_file_as with another owner (as root) and mode 0640
        mode_t final; // the file's mode after the commit
    } cases[] = {
        {"an old 644 file", 0644, 022, false, 0644},
        {"an old 600 file", 0600, 022, false, 0600},
        {"an old 664 file under a narrow umask", 0664, 077, false, 0664},
        {"a new file under 022", 0, 022, false, 0644},
        {"a new file under 002", 0, 002, false, 0664},
        {"a new file under 077", 0, 077, false, 0600},
        {"a new file given a mode", 0, 077, true, 0640},
    };
    for (const Case& c : cases) {
        const std::string path = at("f");
        fs::remove(path);
        if (c.old_mode) {
            put(path, "old");
            ASSERT_EQ(chmod(path.c_str(), c.old_mode), 0);
        }
        const qv_file_attrs_t attrs = {uid, gid, 0640, {}};
        const mode_t saved = umask(c.mask);
        int error = 0;
        qv_replacing_file_t w;
        const int rc = qv_replace_open(&w, path.c_str(), &error, c.as_new ? &attrs : nullptr);
        umask(saved);
        ASSERT_EQ(rc, 0) << c.what << ": " << std::strerror(error);
        std::fputs("new", w.f);
        std::fflush(w.f);
        if (w.unnamed) {
            // Nobody may open it by a name: it has none.
            EXPECT_EQ(names(), c.old_mode ? std::set<std::string>{"f"} : std::set<std::string>{}) << c.what;
        } else {
            const struct stat temp = stat_of((dir / w.temp).string());
            EXPECT_EQ(temp.st_mode & 07777, 0600u) << c.what << ": the temporary while it is written";
            EXPECT_EQ(temp.st_uid, geteuid()) << c.what;
        }
        ASSERT_EQ(qv_replace_commit(&w, &error), 0) << c.what << ": " << std::strerror(error);
        const struct stat done = stat_of(path);
        EXPECT_EQ(done.st_mode & 07777, c.final) << c.what;
        if (c.as_new) {
            EXPECT_EQ(done.st_uid, uid) << c.what;
            EXPECT_EQ(done.st_gid, gid) << c.what;
        }
        EXPECT_EQ(slurp(path), "new") << c.what;
    }
}

// Every temporary, the write check's and a stream's, is private from the moment it appears: a
// watcher looking at each one as it is created never finds it open to others, not even before
// a stream's temporary is given the old file's mode.
TEST_F(FileReplace, EveryTemporaryIsPrivateAsItAppears) {
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0) GTEST_SKIP() << "inotify: " << std::strerror(errno);
    ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
    const int folder = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const std::string checked = at("checked"), streamed = at("streamed");
    put(checked, "old");
    put(streamed, "private");
    ASSERT_EQ(chmod(checked.c_str(), 0644), 0);
    ASSERT_EQ(chmod(streamed.c_str(), 0600), 0);
    constexpr int ROUNDS = 2000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0, error = 0; i < ROUNDS; i++) {
            qv_replace_check(checked.c_str(), &error);
            qv_replace_file(streamed.c_str(), "private", 7, &error);
        }
        done = true;
    });
    int seen = 0;
    std::vector<std::string> open_to_others;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        // Until the writer is done and every event of its temporaries has been read.
        const bool finished = done;
        pollfd ready = {watch, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) {
            if (finished) break;
            continue;
        }
        const ssize_t n = read(watch, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            const std::string name = e->len ? e->name : "";
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".tmp") != 0) continue;
            struct stat st;
            if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue; // gone already
            // A stat that found the name just before the check's unlink may read the mode given
            // just after it: a name gone by now could not be opened with that mode.
            struct stat again;
            if ((st.st_mode & 077) != 0 && (fstatat(folder, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 ||
                                            again.st_ino != st.st_ino))
                continue;
            seen++;
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
            if ((st.st_mode & 077) != 0) open_to_others.push_back(name + " " + mode);
        }
    }
    writer.join();
    close(folder);
    close(watch);
    EXPECT_GT(seen, 0) << "no temporary was caught while it existed";
    EXPECT_TRUE(open_to_others.empty()) << open_to_others.size() << " of " << seen << ", first "
                                        << (open_to_others.empty() ? "" : open_to_others[0]);
}

namespace {

// The writer's steps that put contents into a file or change who may open it. A thread whose
// filter names them is held at each of them (before the step is made) until its supervisor lets
// it go on.
bool hold_at_every_step(int* listener) {
#if !defined(__x86_64__)
    (void)listener;
    return false;
#else
    const unsigned steps[] = {__NR_write,  __NR_fchown,   __NR_fchmod,    __NR_fsetxattr, __NR_fremovexattr,
                              __NR_linkat, __NR_renameat, __NR_renameat2, __NR_fsync};
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (size_t i = 0; i < std::size(steps); i++)
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, steps[i], __u8(std::size(steps) - i), 0));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    sock_fprog prog = {static_cast<unsigned short>(filter.size()), filter.data()};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    *listener = int(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &prog));
    return *listener >= 0;
#endif
}

// What a process of the user `uid` in the group `gid` alone can open for reading now: each name
// in the folder, and each descriptor of the process `holder` (where a file without a name is
// reached). Started from a process of more threads, it makes system calls only.
std::string openable_by(uid_t uid, gid_t gid, const fs::path& folder, pid_t holder) {
    int report[2];
    if (pipe(report) != 0) return "no pipe";
    const std::string fds = "/proc/" + std::to_string(holder) + "/fd";
    const pid_t pid = fork();
    if (pid == 0) {
        // Nothing of the holder's comes along: its descriptors are not this reader's to use.
        close_range(0, unsigned(report[1]) - 1, 0);
        close_range(unsigned(report[1]) + 1, ~0u, 0);
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0)
            _exit(2);
        auto each = [&](const char* at, bool in_folder) {
            const int d = open(at, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (d < 0) return;
            alignas(8) char buf[4096];
            for (long n; (n = syscall(SYS_getdents64, d, buf, sizeof buf)) > 0;) {
                for (long off = 0; off < n;) {
                    const auto* e = reinterpret_cast<const dirent64*>(buf + off);
                    off += e->d_reclen;
                    if (e->d_name[0] == '.') continue;
                    const int f =
                        openat(d, e->d_name,
                               O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (in_folder ? O_NOFOLLOW : 0));
                    if (f < 0) continue;
                    close(f);
                    const char* what[] = {in_folder ? "" : "descriptor ", e->d_name, " "};
                    for (const char* w : what)
                        if (write(report[1], w, std::strlen(w)) < 0) _exit(3);
                }
            }
            close(d);
        };
        each(folder.c_str(), true);
        each(fds.c_str(), false);
        _exit(0);
    }
    close(report[1]);
    std::string seen;
    char buf[256];
    for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) seen.append(buf, size_t(n));
    close(report[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seen : "the reader failed";
}

} // namespace

// The new contents are never open to a user or group the old file did not admit, at any moment:
// the writer is held at each step that writes them or changes who may open the file (its writes,
// the group, ACL, mode and owner it is given, its sync, its name and its rename), and at each a
// member of the writer's own group, whom the old file keeps out, tries to open every name in the
// folder and every descriptor of the writer. The writer is root, or a user who gives the file
// another group of theirs.
TEST_F(FileReplace, NoMomentOpensTheNewContentsToOthers) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can take the ids of the writer and the reader";
    const uid_t READER = 4244;
    const gid_t OTHER_GROUP = 4243;
    struct Case {
        const char* what;
        uid_t writer;   // with its primary group of the same number, and OTHER_GROUP too
        uid_t owner;    // of the old file, whose group is OTHER_GROUP
        bool put_aside; // saved under a new name with the old file's attributes
    } cases[] = {
        {"root saving a 0640 file of another group", 0, 0, false},
        {"a user saving their 0640 file of another group of theirs", 4242, 4242, false},
        {"root saving another user's 0640 file", 0, 4242, false},
        {"root saving in place of a 0640 file put aside", 0, 0, true},
    };
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    for (const Case& c : cases) {
        const fs::path folder = dir / "folder", old = folder / "f.ppm";
        fs::remove_all(folder);
        fs::create_directory(folder);
        ASSERT_EQ(chown(folder.c_str(), c.writer, c.writer), 0);
        put(old.string(), "old");
        ASSERT_EQ(chown(old.c_str(), c.owner, OTHER_GROUP), 0);
        ASSERT_EQ(chmod(old.c_str(), 0640), 0);
        const qv_file_attrs_t attrs = {c.owner, OTHER_GROUP, 0640, {}};
        const fs::path saved = c.put_aside ? folder / "new.ppm" : old;
        const std::string seen = qv_child::result_of([&] {
            std::atomic<int> listener{-1};
            std::atomic<bool> done{false};
            std::string saving;
            std::thread writer([&] {
                // This thread alone takes the writer's ids; the process stays root, to start readers.
                const gid_t groups[] = {OTHER_GROUP};
                if (c.writer != 0 && (syscall(SYS_setgroups, 1, groups) != 0 ||
                                      syscall(SYS_setresgid, c.writer, c.writer, c.writer) != 0 ||
                                      syscall(SYS_setresuid, c.writer, c.writer, c.writer) != 0)) {
                    listener = -2;
                    return;
                }
                int fd = -1;
                if (!hold_at_every_step(&fd)) {
                    listener = -2;
                    return;
                }
                listener = fd;
                int error = 0;
                qv_replacing_file_t w;
                int rc = qv_replace_open(&w, saved.c_str(), &error, c.put_aside ? &attrs : nullptr);
                if (rc == 0) {
                    std::fputs("new and private", w.f);
                    std::fflush(w.f);
                    std::fputs(", still private", w.f);
                    rc = qv_replace_commit(&w, &error);
                }
                saving = result(rc, error);
                done = true;
            });
            while (listener == -1) sched_yield();
            if (listener == -2) {
                writer.join();
                return std::string("skip no filter that holds a thread could be installed");
            }
            std::string opened;
            int writes = 0;
            seccomp_notif_sizes sizes = {};
            syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes);
            std::vector<char> request(std::max<size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
            std::vector<char> reply(std::max<size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
            for (;;) {
                // Once the writer is done, nothing is held any more (its end hangs the filter up).
                pollfd p = {listener, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) {
                    if (done) break;
                    continue;
                }
                std::fill(request.begin(), request.end(), 0);
                auto* req = reinterpret_cast<seccomp_notif*>(request.data());
                if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, req) != 0) continue;
                writes += req->data.nr == __NR_write;
                const std::string now = openable_by(READER, c.writer, folder, getpid());
                if (!now.empty()) opened += "at call " + std::to_string(req->data.nr) + ": " + now + "; ";
                std::fill(reply.begin(), reply.end(), 0);
                auto* resp = reinterpret_cast<seccomp_notif_resp*>(reply.data());
                resp->id = req->id;
                resp->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
                ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, resp);
            }
            writer.join();
            close(listener);
            if (writes == 0) return "the save was never held in its write; " + saving;
            return saving + (opened.empty() ? ", opened by nobody" : ", opened " + opened);
        });
        if (seen.compare(0, 5, "skip ") == 0) GTEST_SKIP() << seen.substr(5);
        EXPECT_EQ(seen, "0, opened by nobody") << c.what;
        const struct stat st = stat_of(saved.string());
        EXPECT_EQ(slurp(saved.string()), "new and private, still private") << c.what;
        EXPECT_EQ(st.st_uid, c.owner) << c.what;
        EXPECT_EQ(st.st_gid, OTHER_GROUP) << c.what;
        EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what;
    }
}

namespace {

// Makes every fchmod of this process fail as a file system that keeps no modes fails it.
bool refuse_mode_changes() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fchmod, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog prog = {static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog) == 0;
}

} // namespace

namespace {

extern "C" void stop_and_exit(int) {
    qv_temps_stop();
    _exit(0);
}

} // namespace

// Where the file system gives every file one mode and refuses to change it (FAT, say, which makes
// no unnamed file either): a new file is written all the same, with the mode it got; an old file
// whose mode the temporary cannot take is written into, cut first, and keeps its mode.
TEST_F(FileReplace, FileSystemThatKeepsNoModes) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the stand-in for such a file system is built for x86-64";
#endif
    put(at("old"), "old contents, longer than the new");
    ASSERT_EQ(chmod(at("old").c_str(), 0644), 0);
    int pipe_fd[2];
    ASSERT_EQ(pipe(pipe_fd), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fd[0]);
        std::string seen;
        // Such a file system makes no unnamed file either.
        if (!refuse_mode_changes() || !qv_unnamed::refuse().empty()) {
            seen = "no filter";
        } else {
            for (const char* name : {"new", "old"}) {
                int error = 0;
                const int rc = qv_replace_file(at(name).c_str(), "new", 3, &error);
                seen += std::string(seen.empty() ? "" : ", ") + name + " " + result(rc, error);
            }
        }
        if (write(pipe_fd[1], seen.data(), seen.size()) < 0) _exit(1);
        _exit(0);
    }
    close(pipe_fd[1]);
    char buf[256] = {};
    const ssize_t n = read(pipe_fd[0], buf, sizeof buf - 1);
    close(pipe_fd[0]);
    waitpid(pid, nullptr, 0);
    const std::string seen(buf, n > 0 ? size_t(n) : 0);
    if (seen == "no filter") GTEST_SKIP() << "no seccomp filter could be installed";
    EXPECT_EQ(seen, "new 0, old 0");
    EXPECT_EQ(slurp(at("new")), "new");
    EXPECT_EQ(slurp(at("old")), "new");
    EXPECT_EQ(mode_of(at("old")) & 07777, 0644u);
    EXPECT_EQ(names(), (std::set<std::string>{"new", "old"}));
}

// The steps of a commit as the system may answer them, where no unnamed temporary is made and the
// named one gets its mode only after its contents: refused (EPERM), answered yes and not done (a
// file system that ignores chmod and chown), or failed for a fault of the disk (EIO). The check
// before a run says what the save will say; a refusal, or a step that did not take, chooses the
// old file written into (its owner, group and mode kept) or a new file made under its own name
// with what a new file gets there; a fault fails the save and leaves the old file as it was. A file
// saved in place of one put aside (given the old file's owner, group and mode) whose steps are
// refused or not taken is saved as a new file is; a fault fails it too.
TEST_F(FileReplace, CommitStepsRefusedIgnoredOrFailed) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the stand-in for such a file system is built for x86-64";
#else
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user's to save over";
    // What the system gives a new file here, asked of it.
    const int probe = open(at("probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(probe, 0);
    close(probe);
    const mode_t new_mode = mode_of(at("probe")) & 07777;
    fs::remove(at("probe"));
    const uid_t OTHER = 4242;
    const std::string OLD = "old contents, longer than the new";
    struct Case {
        const char* what;
        std::vector<unsigned> calls;
        int answer;
        uid_t owner; // of the old file, of mode 0640
        const char* expected;
        bool saved;
    } cases[] = {
        {"chmod refused", {__NR_fchmod}, EPERM, 0, "check old 0, check new 0, old 0, new 0, aside 0", true},
        {"chmod answered yes, not done",
         {__NR_fchmod},
         0,
         0,
         "check old 0, check new 0, old 0, new 0, aside 0",
         true},
        {"chmod and chown answered yes, not done, another user's file",
         {__NR_fchmod, __NR_fchown},
         0,
         OTHER,
         "check old 0, check new 0, old 0, new 0, aside 0",
         true},
        {"chmod failing with EIO",
         {__NR_fchmod},
         EIO,
         0,
         "check old -1 Input/output error, check new -1 Input/output error, old -1 Input/output error, new "
         "-1 Input/output error, aside -1 Input/output error",
         false},
    };
    for (const Case& c : cases) {
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        put(at("old"), OLD);
        ASSERT_EQ(chown(at("old").c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(chmod(at("old").c_str(), 0640), 0);
        const std::string seen = qv_child::result_of([&] {
            std::string why = qv_unnamed::refuse();
            if (why.empty()) {
                if (c.calls.size() == 1)
                    why = qv_answers::answer({c.calls[0]}, c.answer);
                else
                    why = qv_answers::answer({c.calls[0], c.calls[1]}, c.answer);
            }
            if (!why.empty()) return "skip " + why;
            std::string out;
            for (const char* name : {"old", "new"}) {
                int error = 0;
                const int rc = qv_replace_check(at(name).c_str(), &error);
                out += std::string(out.empty() ? "" : ", ") + "check " + name + " " + result(rc, error);
            }
            for (const char* name : {"old", "new"}) {
                int error = 0;
                const int rc = qv_replace_file(at(name).c_str(), "new", 3, &error);
                out += std::string(", ") + name + " " + result(rc, error);
            }
            // In place of the old file put aside: what it had, refused or not taken.
            const qv_file_attrs_t had = {c.owner, c.owner, 0640, {}};
            int error = 0;
            const int rc = qv_replace_file_as(at("aside").c_str(), "new", 3, &had, &error);
            return out + ", aside " + result(rc, error);
        });
        if (seen.compare(0, 5, "skip ") == 0) GTEST_SKIP() << seen.substr(5);
        EXPECT_EQ(seen, c.expected) << c.what;
        const struct stat old = stat_of(at("old"));
        EXPECT_EQ(slurp(at("old")), c.saved ? "new" : OLD) << c.what;
        EXPECT_EQ(old.st_mode & 07777, 0640u) << c.what;
        EXPECT_EQ(old.st_uid, c.owner) << c.what;
        EXPECT_EQ(old.st_gid, c.owner) << c.what;
        if (c.saved) {
            for (const char* made : {"new", "aside"}) {
                EXPECT_EQ(slurp(at(made)), "new") << c.what << ", " << made;
                EXPECT_EQ(mode_of(at(made)) & 07777, new_mode) << c.what << ", " << made;
                EXPECT_EQ(stat_of(at(made)).st_uid, 0u) << c.what << ", " << made;
            }
        }
        const std::set<std::string> kept =
            c.saved ? std::set<std::string>{"aside", "new", "old"} : std::set<std::string>{"old"};
        EXPECT_EQ(names(), kept) << c.what;
    }
#endif
}

// A system that answers yes to a give step and does not take it, on whichever temporary this file
// system makes (unnamed where it can, named where it cannot): the step read back differs, and the
// old file is written into, keeping its owner, group, mode and ACL, with status 0.
TEST_F(FileReplace, GiveStepsAnsweredYesAndNotTakenWriteIntoTheOldFile) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the stand-in for such a file system is built for x86-64";
#else
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user's to save over";
    struct Case {
        const char* what;
        unsigned call;
        uid_t owner;     // of the old file, of mode 0640
        const char* acl; // given to the old file with setfacl, or null
    } cases[] = {
        {"fchmod, the user's own file", __NR_fchmod, 0, nullptr},
        {"fchown, another user's file", __NR_fchown, 4242, nullptr},
        {"fsetxattr, a file with an ACL", __NR_fsetxattr, 0, "-m u:4243:rw-"},
    };
    for (const Case& c : cases) {
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        const std::string old = at("old");
        put(old, "old contents, longer than the new");
        ASSERT_EQ(chown(old.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(chmod(old.c_str(), 0640), 0);
        if (c.acl) {
            const std::string why = qv_acl::set(c.acl, old);
            if (!why.empty()) GTEST_SKIP() << why;
        }
        const std::string acl = qv_acl::of(old);
        const mode_t mode = mode_of(old) & 07777; // an ACL's mask shows as the group's bits
        const std::string seen = qv_child::result_of([&] {
            const std::string why = qv_answers::answer({c.call}, 0);
            if (!why.empty()) return "skip " + why;
            int error = 0;
            const int rc = qv_replace_file(old.c_str(), "new", 3, &error);
            return result(rc, error);
        });
        if (seen.compare(0, 5, "skip ") == 0) GTEST_SKIP() << seen.substr(5);
        EXPECT_EQ(seen, "0") << c.what;
        const struct stat st = stat_of(old);
        EXPECT_EQ(slurp(old), "new") << c.what;
        EXPECT_EQ(st.st_mode & 07777, mode) << c.what;
        EXPECT_EQ(st.st_uid, c.owner) << c.what;
        EXPECT_EQ(st.st_gid, c.owner) << c.what;
        EXPECT_EQ(qv_acl::of(old), acl) << c.what;
        EXPECT_EQ(names(), std::set<std::string>{"old"}) << c.what;
    }
#endif
}

// A file made under its own name, where the temporary cannot take what a new file gets there, is
// listed for a stop until it is complete and removed when its copy fails: a stopping signal during
// the copy, or a full disk, leaves no part of it, and the disk's own reason is said.
TEST_F(FileReplace, NewFileMadeUnderItsOwnNameIsWholeOrGone) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the stand-in for such a file system is built for x86-64";
#else
    // A stop while the new file is being copied into: the watcher sends it once the name exists.
    const std::string big = at("big.wav");
    const size_t BIG = size_t(48) << 20;
    const pid_t pid = fork();
    if (pid == 0) {
        if (!qv_unnamed::refuse().empty() || !qv_answers::answer({__NR_fchmod}, EPERM).empty()) _exit(2);
        signal(SIGTERM, stop_and_exit);
        const int watch = inotify_init1(IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, dir.c_str(), IN_CREATE) < 0) _exit(3);
        std::thread([watch] {
            alignas(inotify_event) char buf[4096];
            for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;) {
                for (ssize_t off = 0; off < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buf + off);
                    off += ssize_t(sizeof(inotify_event) + e->len);
                    if (e->len && std::strcmp(e->name, "big.wav") == 0) kill(getpid(), SIGTERM);
                }
            }
        }).detach();
        const std::string data(BIG, 'w');
        int error = 0;
        qv_replace_file(big.c_str(), data.data(), data.size(), &error);
        _exit(4); // the stop came too late
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no seccomp filter could be installed";
    ASSERT_NE(WEXITSTATUS(status), 3) << "no inotify";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save ended before the stop";
    std::error_code ec;
    EXPECT_EQ(names(), std::set<std::string>{})
        << "after a stop, " << fs::file_size(big, ec) << " bytes of " << BIG;

    // A full disk: the temporary fits, its copy does not.
    if (geteuid() != 0) GTEST_SKIP() << "only root can mount a small disk";
    const fs::path small = dir / "small";
    const qv_answers::SmallDisk disk(small, "1m");
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    const std::string seen = qv_child::result_of([&] {
        const std::string why = qv_unnamed::refuse();
        if (!why.empty() || !qv_answers::answer({__NR_fchmod}, EPERM).empty()) return std::string("skip");
        const std::string data(700 << 10, 'p');
        int error = 0;
        const int rc = qv_replace_file((small / "new.ppm").c_str(), data.data(), data.size(), &error);
        return result(rc, error);
    });
    if (seen == "skip") GTEST_SKIP() << "no seccomp filter could be installed";
    EXPECT_EQ(seen, "-1 No space left on device");
    EXPECT_EQ(names(small), std::set<std::string>{});
#endif
}

namespace {

// The steps of `body` (run on a thread of its own) that put a file's contents or name on the disk,
// in order: "write F", "fsync F", "link", "rename", "sync" (of every file system), F the name of the
// file in `folder` the call was made on ("temp" for a temporary, with or without a name; "folder"
// for the folder itself).
// Each call is held while its file is looked at, then let through. "skip ..." where no filter can
// hold a thread here.
template <typename Body> std::string disk_steps(const fs::path& folder, Body body) {
#if !defined(__x86_64__)
    (void)folder;
    (void)body;
    return "skip the filter is built for x86-64";
#else
    return qv_child::result_of([&] {
        const unsigned steps[] = {__NR_write, __NR_fsync,  __NR_fdatasync, __NR_syncfs,
                                  __NR_sync,  __NR_linkat, __NR_renameat,  __NR_renameat2};
        std::atomic<int> listener{-1};
        std::atomic<bool> done{false};
        std::thread worker([&] {
            std::vector<sock_filter> filter = {
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
                BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
                BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
                BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            };
            for (size_t i = 0; i < std::size(steps); i++)
                filter.push_back(
                    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, steps[i], __u8(std::size(steps) - i), 0));
            filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
            filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
            sock_fprog prog = {static_cast<unsigned short>(filter.size()), filter.data()};
            const int fd = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
                               ? int(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                                             SECCOMP_FILTER_FLAG_NEW_LISTENER, &prog))
                               : -1;
            listener = fd < 0 ? -2 : fd;
            if (fd < 0) return;
            body();
            done = true;
        });
        while (listener == -1) sched_yield();
        if (listener == -2) {
            worker.join();
            return std::string("skip no filter that holds a thread could be installed");
        }
        std::string trace;
        seccomp_notif_sizes sizes = {};
        syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes);
        std::vector<char> request(std::max<size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
        std::vector<char> reply(std::max<size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
        for (;;) {
            pollfd p = {listener, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) {
                if (done) break;
                continue;
            }
            std::fill(request.begin(), request.end(), 0);
            auto* req = reinterpret_cast<seccomp_notif*>(request.data());
            if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, req) != 0) continue;
            const int nr = req->data.nr;
            std::string step;
            if (nr == __NR_linkat) {
                step = "link";
            } else if (nr == __NR_renameat || nr == __NR_renameat2) {
                step = "rename";
            } else if (nr == __NR_sync) {
                step = "sync";
            } else {
                // The threads share their descriptors: this one names the file the call is made on.
                char link[4096];
                const std::string fd_name = "/proc/self/fd/" + std::to_string(int(req->data.args[0]));
                const ssize_t n = readlink(fd_name.c_str(), link, sizeof link - 1);
                const std::string file = n > 0 ? std::string(link, size_t(n)) : "";
                std::string name;
                if (file == folder.string())
                    name = "folder";
                else if (file.compare(0, folder.string().size() + 1, folder.string() + "/") == 0)
                    name = file.substr(folder.string().size() + 1);
                if (name.find(".tmp") != std::string::npos || name.compare(0, 1, "#") == 0) name = "temp";
                if (!name.empty()) step = std::string(nr == __NR_write ? "write " : "fsync ") + name;
            }
            // Writes one after another count as one step.
            if (!step.empty() && !trace.ends_with(step)) trace += (trace.empty() ? "" : ", ") + step;
            std::fill(reply.begin(), reply.end(), 0);
            auto* resp = reinterpret_cast<seccomp_notif_resp*>(reply.data());
            resp->id = req->id;
            resp->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
            ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, resp);
        }
        worker.join();
        close(listener);
        return trace;
    });
#endif
}

// Whether `then` comes in the steps after the last `first`.
bool comes_after(const std::string& trace, const std::string& first, const std::string& then) {
    const size_t at = trace.rfind(first);
    return at != std::string::npos && trace.find(then, at + first.size()) != std::string::npos;
}

} // namespace

// A save said to be done is on the disk: a rename (and the link of an unnamed temporary before it)
// is followed by a sync of the folder, and a file written into, or made under its own name, is
// synced after its last write (the folder too, for a name made).
TEST_F(FileReplace, SavesAreOnTheDiskBeforeTheyAreDone) {
    put(at("old"), "old contents");
    std::string trace = disk_steps(dir, [&] {
        int error = 0;
        qv_replace_file(at("old").c_str(), "new", 3, &error);
        qv_replace_file(at("new").c_str(), "new", 3, &error);
    });
    if (trace.compare(0, 5, "skip ") == 0) GTEST_SKIP() << trace.substr(5);
    EXPECT_TRUE(comes_after(trace, "rename", "fsync folder")) << trace;
    EXPECT_EQ(slurp(at("old")), "new");
    const size_t first_rename = trace.find("rename");
    EXPECT_TRUE(first_rename != std::string::npos &&
                trace.find("fsync folder", first_rename) < trace.find("rename", first_rename + 1))
        << "each rename is followed by a sync of the folder: " << trace;

    // The fallbacks that copy, where no unnamed temporary is made and chmod is refused.
    fs::remove(at("new"));
    const std::string copied = qv_child::result_of([&] {
        const std::string why = qv_unnamed::refuse();
        if (!why.empty() || !qv_answers::answer({__NR_fchmod}, EPERM).empty()) return std::string("skip");
        return disk_steps(dir, [&] {
            int error = 0;
            qv_replace_file(at("old").c_str(), "newer", 5, &error);
            qv_replace_file(at("new").c_str(), "newer", 5, &error);
        });
    });
    if (copied.compare(0, 4, "skip") == 0) GTEST_SKIP() << "no seccomp filter could be installed";
    EXPECT_TRUE(comes_after(copied, "write old", "fsync old")) << copied;
    EXPECT_TRUE(comes_after(copied, "write new", "fsync new")) << copied;
    EXPECT_TRUE(comes_after(copied, "fsync new", "fsync folder")) << copied;
    EXPECT_EQ(slurp(at("old")), "newer");
    EXPECT_EQ(slurp(at("new")), "newer");
}

// A user's save into a folder they may write and search but not read (mode 0333): the folder
// cannot be opened to be synced, so every file system is synced (sync) after the rename, or after
// the name that a copy made; the save succeeds, its contents whole. Over an old file and anew,
// with the temporary this file system makes and a named one, and by the copies of a file system
// that refuses chmod (into the old file, which makes no new name; a new file under its own name).
TEST_F(FileReplace, SavesInAFolderTheUserMayNotReadAreSynced) {
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (geteuid() == 0 && !qv_unprivileged::ids(&uid, &gid))
        GTEST_SKIP() << "no user " << qv_unprivileged::USER;
    struct Case {
        const char* what;
        const char* name;
        bool named;         // no unnamed temporary
        bool chmod_refused; // and no chmod: the copies
        const char* first;  // the step that the sync must come after
    } cases[] = {
        {"over an old file", "old", false, false, "rename"},
        {"a new file", "new", false, false, "rename"},
        {"over an old file, by a named temporary", "old", true, false, "rename"},
        {"a new file, by a named temporary", "new", true, false, "rename"},
        {"a new file made under its own name", "new", true, true, "fsync new"},
        {"an old file written into", "old", true, true, nullptr},
    };
    std::string data(100000, '\0');
    for (size_t i = 0; i < data.size(); i++) data[i] = char('a' + i % 26);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0); // the user passes through the test's folder
    const fs::path folder = dir / "folder";
    for (const Case& c : cases) {
        chmod(folder.c_str(), 0755);
        fs::remove_all(folder);
        fs::create_directory(folder);
        put((folder / "old").string(), "old contents");
        ASSERT_EQ(chown((folder / "old").c_str(), uid, gid), 0);
        ASSERT_EQ(chown(folder.c_str(), uid, gid), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0333), 0);
        const std::string path = (folder / c.name).string();
        const std::string seen = qv_unprivileged::in_child([&] {
            std::string why = c.named ? qv_unnamed::refuse() : "";
            if (why.empty() && c.chmod_refused) why = qv_answers::answer({__NR_fchmod}, EPERM);
            if (!why.empty()) return "skip " + why;
            if (open(folder.c_str(), O_RDONLY | O_DIRECTORY) >= 0)
                return std::string("skip the folder can be read");
            // The save's own answer, from the process that traces it.
            int answer[2];
            if (pipe(answer) != 0) return std::string("no pipe");
            const std::string trace = disk_steps(folder, [&] {
                int error = 0;
                const int rc = qv_replace_file(path.c_str(), data.data(), data.size(), &error);
                const std::string said = result(rc, error);
                if (write(answer[1], said.data(), said.size()) < 0) _exit(3);
            });
            close(answer[1]);
            char buf[128] = {};
            const ssize_t n = read(answer[0], buf, sizeof buf - 1);
            close(answer[0]);
            return std::string(buf, size_t(std::max<ssize_t>(n, 0))) + "|" + trace;
        });
        if (seen.compare(0, 5, "skip ") == 0) GTEST_SKIP() << seen.substr(5);
        const size_t bar = seen.find('|');
        ASSERT_NE(bar, std::string::npos) << c.what << ": " << seen;
        const std::string said = seen.substr(0, bar), trace = seen.substr(bar + 1);
        if (trace.compare(0, 5, "skip ") == 0) GTEST_SKIP() << trace.substr(5);
        EXPECT_EQ(said, "0") << c.what << ": " << trace;
        if (c.first) {
            EXPECT_TRUE(comes_after(trace, c.first, ", sync")) << c.what << ": " << trace;
        }
        EXPECT_EQ(trace.find("fsync folder"), std::string::npos) << c.what << ": " << trace;
        EXPECT_TRUE(slurp(path) == data) << c.what << ": not the new contents whole";
        chmod(folder.c_str(), 0755);
        const std::set<std::string> expected =
            std::string(c.name) == "old" ? std::set<std::string>{"old"} : std::set<std::string>{"new", "old"};
        EXPECT_EQ(names(folder), expected) << c.what;
    }
}

// An old file whose rename is refused (another user's file in a sticky folder, saved by root
// without CAP_FOWNER) and whose copy then fails on a full disk: the disk's reason is said, and the
// temporary, given the old file's owner, is taken back and removed.
TEST_F(FileReplace, FailedCopyAfterARefusedRenameLeavesNoTemporary) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can mount a small disk and drop CAP_FOWNER";
    const fs::path small = dir / "small";
    const qv_answers::SmallDisk disk(small, "1m");
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    // The folder is a third user's, so that only CAP_FOWNER would let root rename over the file.
    ASSERT_EQ(chown(small.c_str(), 4243, 4243), 0);
    ASSERT_EQ(chmod(small.c_str(), 01777), 0);
    const fs::path old = small / "o.ppm";
    put(old.string(), "old");
    ASSERT_EQ(chown(old.c_str(), 4242, 4242), 0);
    const std::string seen = qv_child::result_of([&] {
        if (!qv_answers::drop_capability(CAP_FOWNER)) return std::string("skip");
        const std::string data(700 << 10, 'p');
        int error = 0;
        const int rc = qv_replace_file(old.c_str(), data.data(), data.size(), &error);
        return result(rc, error);
    });
    if (seen == "skip") GTEST_SKIP() << "capabilities cannot be dropped here";
    EXPECT_EQ(seen, "-1 No space left on device");
    EXPECT_EQ(names(small), std::set<std::string>{"o.ppm"});
    EXPECT_EQ(stat_of(old.string()).st_uid, 4242u);
}

// The same save whose write fails before any copy (a disk too small for the temporary): the
// temporary, given the old file's owner before its contents, is taken back to be removed (in a
// sticky folder only its owner may remove it), whether the write fails in a whole save, in the
// commit's flush of a stream, or in a stream's write that its caller went past (the commit then
// fails too, with a reason). A temporary with no name goes with its descriptor. The old file stays
// as it was.
TEST_F(FileReplace, FailedWriteOfAGivenAwayTemporaryLeavesNone) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can mount a small disk and drop CAP_FOWNER";
    const fs::path small = dir / "small";
    const qv_answers::SmallDisk disk(small, "1m");
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    // The folder is a third user's, so that only CAP_FOWNER would let root remove the user's names.
    ASSERT_EQ(chown(small.c_str(), 4243, 4243), 0);
    ASSERT_EQ(chmod(small.c_str(), 01777), 0);
    const fs::path old = small / "o.ppm";
    const std::string data(3 << 19, 'p'); // 1.5 MiB
    enum How { WHOLE, FAILING_AT_THE_COMMIT, FAILING_BEFORE_THE_COMMIT };
    struct Case {
        const char* what;
        How how;
        const char* expected;
    } cases[] = {
        {"saved whole", WHOLE, "-1 No space left on device"},
        {"streamed, its flush at the commit failing", FAILING_AT_THE_COMMIT, "-1 No space left on device"},
        {"streamed, a write failing before the commit", FAILING_BEFORE_THE_COMMIT,
         "write -1 No space left on device, commit -1"},
    };
    for (const bool named : {false, true}) {
        for (const Case& c : cases) {
            const std::string what =
                std::string(named ? "named, " : "as the file system makes it, ") + c.what;
            for (const auto& e : fs::directory_iterator(small)) fs::remove(e.path());
            put(old.string(), "old");
            ASSERT_EQ(chown(old.c_str(), 4242, 4242), 0);
            ASSERT_EQ(chmod(old.c_str(), 0644), 0);
            const std::string seen = qv_child::result_of([&] {
                if (!qv_answers::drop_capability(CAP_FOWNER))
                    return std::string("skip capabilities cannot be dropped here");
                if (named) {
                    const std::string why = qv_unnamed::refuse();
                    if (!why.empty()) return "skip " + why;
                }
                int error = 0;
                if (c.how == WHOLE) {
                    const int rc = qv_replace_file(old.c_str(), data.data(), data.size(), &error);
                    return result(rc, error);
                }
                qv_replacing_file_t w;
                if (qv_replace_open(&w, old.c_str(), &error) != 0) return "open " + result(-1, error);
                // Given away while it was empty, as the case is meant.
                const struct stat temp = stat_of("/proc/self/fd/" + std::to_string(fileno(w.f)));
                if (temp.st_uid != 4242) return std::string("the temporary was not given away");
                // A buffer that holds it all leaves every write to the commit's flush.
                std::vector<char> buffer(data.size() + 4096);
                if (c.how == FAILING_AT_THE_COMMIT) setvbuf(w.f, buffer.data(), _IOFBF, buffer.size());
                errno = 0;
                const size_t written = std::fwrite(data.data(), 1, data.size(), w.f);
                const std::string wrote = written == data.size() ? "" : "write " + result(-1, errno) + ", ";
                if (c.how == FAILING_AT_THE_COMMIT && !wrote.empty()) return wrote + "before the commit";
                const int rc = qv_replace_commit(&w, &error);
                // The reason of the write that failed before is the write's to say.
                return wrote + (c.how == FAILING_AT_THE_COMMIT ? result(rc, error)
                                : rc == 0                      ? "commit 0"
                                : error == 0                   ? "commit -1 with no reason"
                                                               : "commit -1");
            });
            if (seen.compare(0, 5, "skip ") == 0) GTEST_SKIP() << seen.substr(5);
            EXPECT_EQ(seen, c.expected) << what;
            EXPECT_EQ(names(small), std::set<std::string>{"o.ppm"}) << what;
            EXPECT_EQ(slurp(old.string()), "old") << what;
            EXPECT_EQ(stat_of(old.string()).st_uid, 4242u) << what;
        }
    }
}

// A stopping signal that lands while temporaries come and go (the write check's, a stream's),
// on any thread, leaves none of them: each is listed before it is made.
TEST_F(FileReplace, StopWhileTemporariesAreMadeLeavesNone) {
    for (int round = 0; round < 40; round++) {
        const pid_t pid = fork();
        if (pid == 0) {
            signal(SIGTERM, stop_and_exit);
            const std::string checked = at("checked"), streamed = at("streamed");
            auto check = [&] {
                for (int error = 0;;) qv_replace_check(checked.c_str(), &error);
            };
            auto stream = [&] {
                for (int error = 0;;) {
                    qv_replacing_file_t w;
                    if (qv_replace_open(&w, streamed.c_str(), &error) == 0) std::fputs("data", w.f);
                }
            };
            std::thread(check).detach();
            std::thread(check).detach();
            std::thread(stream).detach();
            usleep(useconds_t(2000 + 150 * round));
            kill(getpid(), SIGTERM); // to the process: any thread may take it
            for (;;) pause();
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(names(), std::set<std::string>{}) << "round " << round;
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    }
}
