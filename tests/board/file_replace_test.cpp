// Replacing files whole: the streamed writer and the whole-buffer save, their temporaries, the
// files they must never replace (devices, FIFOs, files open through /proc), the check that
// leaves nothing behind, what a replaced file keeps (owner, group, mode), the files a user may
// not replace, and the clean-up a stopping signal runs.
#include "board/file_replace.h"
#include "support/test_files.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <csignal>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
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
    std::set<std::string> names() const {
        std::set<std::string> n;
        for (const auto& e : fs::directory_iterator(dir)) n.insert(e.path().filename().string());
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

mode_t mode_of(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

} // namespace

// The stream goes to one temporary beside the target, which keeps its old contents until the
// commit; an abandoned stream leaves the old file and nothing else.
TEST_F(FileReplace, StreamReplacesTheFileOnlyWhenCommitted) {
    const std::string path = at("a.ppm");
    put(path, "old");
    int error = -1;
    {
        kz_replacing_file_t w;
        ASSERT_EQ(kz_replace_open(&w, path.c_str(), &error), 0) << std::strerror(error);
        ASSERT_NE(w.f, nullptr);
        std::fputs("new contents", w.f);
        std::fflush(w.f);
        EXPECT_EQ(slurp(path), "old");
        EXPECT_EQ(names().size(), 2u) << "the file and one temporary";
        ASSERT_EQ(kz_replace_commit(&w, &error), 0) << std::strerror(error);
        EXPECT_EQ(w.f, nullptr);
    }
    EXPECT_EQ(slurp(path), "new contents");
    EXPECT_EQ(names(), std::set<std::string>{"a.ppm"});
    for (bool destroyed : {false, true}) {
        {
            kz_replacing_file_t w;
            ASSERT_EQ(kz_replace_open(&w, path.c_str(), &error), 0);
            std::fputs("half", w.f);
            if (!destroyed) kz_replace_abandon(&w); // else the destructor abandons it
        }
        EXPECT_EQ(slurp(path), "new contents") << destroyed;
        EXPECT_EQ(names(), std::set<std::string>{"a.ppm"}) << destroyed;
    }
}

// Two streams to one name do not share a temporary: the one committed last wins, whole.
TEST_F(FileReplace, TwoStreamsToOneNameKeepApart) {
    const std::string path = at("same");
    int error = 0;
    kz_replacing_file_t a, b;
    ASSERT_EQ(kz_replace_open(&a, path.c_str(), &error), 0);
    ASSERT_EQ(kz_replace_open(&b, path.c_str(), &error), 0);
    EXPECT_NE(a.temp, b.temp);
    std::fputs("first", a.f);
    std::fputs("second, longer", b.f);
    ASSERT_EQ(kz_replace_commit(&a, &error), 0);
    ASSERT_EQ(kz_replace_commit(&b, &error), 0);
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
    ASSERT_EQ(kz_replace_file(at("link").c_str(), "new", 3, &error), 0) << std::strerror(error);
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(slurp(at("store/target")), "new");
    EXPECT_EQ(mode_of(at("store/target")) & 07777, 0604u);
    const mode_t mask = umask(027);
    ASSERT_EQ(kz_replace_file(at("fresh").c_str(), "x", 1, &error), 0);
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
    ASSERT_EQ(kz_replace_file(null.c_str(), "data", 4, &error), 0) << std::strerror(error);
    EXPECT_TRUE(S_ISCHR(mode_of(null)));
    ASSERT_EQ(kz_replace_check(null.c_str(), &error), 0);

    const std::string fifo = at("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    kz_replacing_file_t w;
    ASSERT_EQ(kz_replace_open(&w, fifo.c_str(), &error), 0) << std::strerror(error);
    EXPECT_TRUE(w.temp.empty());
    std::fputs("through the pipe", w.f);
    ASSERT_EQ(kz_replace_commit(&w, &error), 0) << std::strerror(error);
    char buf[64] = {};
    EXPECT_EQ(read(reader, buf, sizeof buf - 1), 16);
    EXPECT_STREQ(buf, "through the pipe");
    close(reader);
    EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));

    // A device that fails its writes (a full device of the test's own) reports them and stays.
    const std::string full = at("full");
    ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0) << std::strerror(errno);
    EXPECT_EQ(kz_replace_file(full.c_str(), "data", 4, &error), -1);
    EXPECT_EQ(error, ENOSPC) << std::strerror(error);
    EXPECT_TRUE(S_ISCHR(mode_of(full)));
    EXPECT_EQ(names(), (std::set<std::string>{"fifo", "full", "null"}));
}

// A file open through /proc (as /dev/stdout is) is written in place: the text of such a link is
// no path to rename over, and the process holding it open must see the new contents.
TEST_F(FileReplace, FileOpenThroughProcIsWrittenInPlace) {
    const std::string path = at("out.txt");
    for (const char* folder : {"/proc/self/fd/", "/dev/fd/"}) {
        put(path, "old contents");
        const int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const std::string through = folder + std::to_string(fd);
        int error = 0;
        ASSERT_EQ(kz_replace_file(through.c_str(), "new", 3, &error), 0)
            << through << ": " << std::strerror(error);
        char buf[32] = {};
        EXPECT_EQ(pread(fd, buf, sizeof buf - 1, 0), 3)
            << through << ": the open file was replaced by another";
        EXPECT_STREQ(buf, "new") << through;
        close(fd);
        EXPECT_EQ(names(), std::set<std::string>{"out.txt"}) << through;
    }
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
        {"", EINVAL},
    };
    const auto before = fs::last_write_time(dir / "old");
    for (const Case& c : cases) {
        int error = -1;
        EXPECT_EQ(kz_replace_check(c.path.c_str(), &error), c.error ? -1 : 0) << c.path;
        if (c.error) {
            EXPECT_EQ(error, c.error) << c.path << ": " << std::strerror(error);
        }
        EXPECT_EQ(names(), (std::set<std::string>{"folder", "old"})) << c.path;
        EXPECT_TRUE(fs::is_empty(dir / "folder"));
    }
    EXPECT_EQ(slurp(at("old")), "old");
    EXPECT_EQ(fs::last_write_time(dir / "old"), before);
    int error = 0;
    EXPECT_EQ(kz_replace_check(nullptr, &error), -1);
}

// The clean-up of a stopping signal removes every open stream's temporary; a commit after it
// fails and the old file stays.
TEST_F(FileReplace, StopCleanupRemovesTheTemporaries) {
    put(at("a"), "old a");
    int error = 0;
    kz_replacing_file_t a, b;
    ASSERT_EQ(kz_replace_open(&a, at("a").c_str(), &error), 0);
    ASSERT_EQ(kz_replace_open(&b, at("b").c_str(), &error), 0);
    std::fputs("partial", a.f);
    EXPECT_EQ(names().size(), 3u);
    kz_replace_remove_temps();
    EXPECT_EQ(names(), std::set<std::string>{"a"});
    EXPECT_EQ(kz_replace_commit(&a, &error), -1);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(slurp(at("a")), "old a");
    kz_replace_abandon(&b);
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
    kz_replacing_file_t w;
    int rc = kz_replace_open(&w, path.c_str(), &error);
    const std::string block(1000, 'x');
    for (int i = 0; rc == 0 && i < 10; i++) std::fwrite(block.data(), 1, block.size(), w.f);
    if (rc == 0) rc = kz_replace_commit(&w, &error);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(error, EFBIG) << std::strerror(error);
    EXPECT_EQ(slurp(path), "old");
    EXPECT_EQ(names(), std::set<std::string>{"big"});
}

namespace {

struct stat stat_of(const std::string& p) {
    struct stat st = {};
    stat(p.c_str(), &st);
    return st;
}

// The ids of the unprivileged user, when the suite runs as root and that user exists.
bool unprivileged_ids(uid_t* uid, gid_t* gid) {
    const passwd* pw = getpwnam(qv_unprivileged::USER);
    if (!pw) return false;
    *uid = pw->pw_uid;
    *gid = pw->pw_gid;
    return true;
}

// Runs `body` in a child process as the unprivileged user (as the suite's own user when it runs
// unprivileged) and returns what the body wrote, or why it could not run.
template <typename Body> std::string in_child_as_user(Body body) {
    int pipe_fd[2];
    if (pipe(pipe_fd) != 0) return "no pipe";
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (geteuid() == 0 && !unprivileged_ids(&uid, &gid)) return "no such user";
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fd[0]);
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0))
            _exit(2);
        const std::string seen = body();
        if (write(pipe_fd[1], seen.data(), seen.size()) != ssize_t(seen.size())) _exit(3);
        _exit(0);
    }
    close(pipe_fd[1]);
    std::string seen;
    char buf[512];
    for (ssize_t n; (n = read(pipe_fd[0], buf, sizeof buf)) > 0;) seen.append(buf, size_t(n));
    close(pipe_fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed: " + std::to_string(status);
    return seen;
}

std::string result(int rc, int error) {
    return rc == 0 ? "0" : std::string("-1 ") + std::strerror(error);
}

} // namespace

// The new file is given the old one's owner and group, then its mode (a change of owner clears
// the set-id bits, so the order matters).
TEST_F(FileReplace, OwnerGroupAndModeAreKept) {
    uid_t uid;
    gid_t gid;
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    if (!unprivileged_ids(&uid, &gid)) GTEST_SKIP() << "no user " << qv_unprivileged::USER;
    for (mode_t mode : {0640, 0604, 02750, 04755}) {
        const std::string path = at("owned");
        put(path, "old");
        ASSERT_EQ(chown(path.c_str(), uid, gid), 0);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        int error = 0;
        ASSERT_EQ(kz_replace_file(path.c_str(), "new", 3, &error), 0) << std::strerror(error);
        const struct stat st = stat_of(path);
        EXPECT_EQ(slurp(path), "new");
        EXPECT_EQ(st.st_uid, uid) << std::oct << mode;
        EXPECT_EQ(st.st_gid, gid) << std::oct << mode;
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
    }
}

// A name the system takes is written, however little room it leaves for a temporary's longer
// name: the temporary then takes a short name of its own in the same folder, and a path near the
// system's limit is written through its folder rather than by a longer path.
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
        kz_replacing_file_t w;
        ASSERT_EQ(kz_replace_open(&w, path.c_str(), &error), 0)
            << c.path.filename().string().size() << " characters: " << std::strerror(error);
        EXPECT_LE(w.temp.size(), 255u);
        EXPECT_EQ(qv_test_files::temporaries_beside(c.path), std::vector<std::string>{w.temp});
        std::fputs("new", w.f);
        ASSERT_EQ(kz_replace_commit(&w, &error), 0) << std::strerror(error);
        EXPECT_EQ(slurp(path), "new");
        EXPECT_TRUE(qv_test_files::temporaries_beside(c.path).empty());
    }
}

// What an unprivileged user may replace: not a file the user may not write (a rename in the
// user's folder would replace it all the same), and a file the user may write in a folder where
// no temporary can be made is written straight into. Root may write any file.
TEST_F(FileReplace, FilesTheUserMayNotWrite) {
    struct Case {
        const char* what;
        mode_t file_mode; // 0: no file of that name
        mode_t folder_mode;
        bool as_user;
        const char* expected; // "open check contents names"
    } cases[] = {
        {"a read-only file", 0444, 0755, true, "-1 Permission denied|-1 Permission denied|old|1 old"},
        {"a writable file in a locked folder", 0644, 0555, true, "0|0|new|1 direct"},
        {"a new file in a locked folder", 0, 0555, true, "-1 Permission denied|-1 Permission denied||0"},
        {"a read-only file, as root", 0444, 0755, false, "0|0|new|1 replaced"},
    };
    for (const Case& c : cases) {
        uid_t uid;
        gid_t gid;
        if (c.as_user && geteuid() == 0 && !unprivileged_ids(&uid, &gid))
            GTEST_SKIP() << "no user " << qv_unprivileged::USER;
        if (!c.as_user && geteuid() != 0) continue; // the root case needs root
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);     // the user passes through the test's folder
        const fs::path folder = dir / "folder";
        fs::remove_all(folder);
        fs::create_directory(folder);
        const std::string path = (folder / "f.ppm").string();
        if (c.file_mode) {
            put(path, "old");
            ASSERT_EQ(chmod(path.c_str(), c.file_mode), 0);
        }
        if (c.as_user) {
            ASSERT_TRUE(qv_unprivileged::give(folder));
        }
        ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
        auto body = [&] {
            int error = 0;
            std::string seen;
            {
                kz_replacing_file_t w;
                const int rc = kz_replace_open(&w, path.c_str(), &error);
                seen = result(rc, error);
                const bool direct = rc == 0 && w.temp.empty();
                if (rc == 0) std::fputs("new", w.f);
                if (rc == 0 && kz_replace_commit(&w, &error) != 0) seen += " commit " + result(-1, error);
                seen += "|" + result(kz_replace_check(path.c_str(), &error), error) + "|" + slurp(path);
                int count = 0;
                for (const auto& e : fs::directory_iterator(folder)) count += e.path() == path ? 1 : 100;
                seen += "|" + std::to_string(count);
                if (c.file_mode) seen += rc != 0 ? " old" : direct ? " direct" : " replaced";
            }
            return seen;
        };
        const std::string seen = c.as_user ? in_child_as_user(body) : body();
        EXPECT_EQ(seen, c.expected) << c.what;
        chmod(folder.c_str(), 0755);
    }
}

namespace {

extern "C" void stop_and_exit(int) {
    kz_replace_stop();
    _exit(0);
}

} // namespace

// A stopping signal that lands while temporaries come and go (the write check's, a stream's),
// on any thread, leaves none of them: each is listed before it is made.
TEST_F(FileReplace, StopWhileTemporariesAreMadeLeavesNone) {
    for (int round = 0; round < 40; round++) {
        const pid_t pid = fork();
        if (pid == 0) {
            signal(SIGTERM, stop_and_exit);
            const std::string checked = at("checked"), streamed = at("streamed");
            auto check = [&] {
                for (int error = 0;;) kz_replace_check(checked.c_str(), &error);
            };
            auto stream = [&] {
                for (int error = 0;;) {
                    kz_replacing_file_t w;
                    if (kz_replace_open(&w, streamed.c_str(), &error) == 0) std::fputs("data", w.f);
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
