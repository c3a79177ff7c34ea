// What a save leaves and what the comparison of names costs, where the writer falls back or runs
// long: an old file written into holds the new contents alone; the list of named files that a stop
// removes is given back entry by entry, however many saves a process makes; the probe that compares
// two spellings is never left in a folder that keeps every name; and two files that the system
// tells apart are told apart without reading their folder. Built twice: as the file system here
// makes temporaries, and as one that makes no unnamed one.
#include "files/file_replace.h"
#include "files/temporaries_list.h"
#include "files/same_file.h"
#include "support/child_result.h"
#include "support/test_files.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FileWrites : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/qv_writes_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // The unprivileged user passes through the test's folder.
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    }
    void TearDown() override {
        for (const auto& e : fs::recursive_directory_iterator(dir)) set_flags(e.path(), FS_APPEND_FL, false);
        set_flags(dir, FS_APPEND_FL, false);
        fs::remove_all(dir);
    }
    std::set<std::string> names(const fs::path& folder) const {
        std::set<std::string> n;
        for (const auto& e : fs::directory_iterator(folder)) n.insert(e.path().filename().string());
        return n;
    }

  public:
    // Sets or clears inode flags (append-only) of a file or folder: 0, or the system's reason.
    static int set_flags(const fs::path& p, int flags, bool on) {
        const int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return errno;
        int now = 0;
        int rc = ioctl(fd, FS_IOC_GETFLAGS, &now);
        if (rc == 0 && bool(now & flags) != on) {
            now = on ? now | flags : now & ~flags;
            rc = ioctl(fd, FS_IOC_SETFLAGS, &now);
        }
        const int why = rc == 0 ? 0 : errno;
        close(fd);
        return why;
    }
};

void put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::string result(int rc, int error) {
    return rc == 0 ? "0" : std::string("-1 ") + std::strerror(error);
}

// Takes a capability out of this process's effective set, keeping the others.
bool drop_capability(int cap) {
    __user_cap_header_struct head = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &head, data) != 0) return false;
    data[cap / 32].effective &= ~(1u << (cap % 32));
    return syscall(SYS_capset, &head, data) == 0;
}

} // namespace

// An old file that no temporary may replace is written into, and cut before the new contents go
// in: contents shorter than the old leave no tail of the old file, whether the file is written
// into from the open (a folder the user may not write, another user's file in the user's folder,
// a folder marked append-only) or the contents are copied in at a rename the system refuses at
// the commit (a user's file in their sticky folder, saved by root that may not act as any owner).
// Both the whole-buffer save and the stream are tried.
TEST_F(FileWrites, WritingIntoAnOldFileCutsItFirst) {
    if (geteuid() != 0) GTEST_SKIP() << "the cases need files of two users and root's flags";
    uid_t uid;
    gid_t gid;
    if (!qv_unprivileged::ids(&uid, &gid)) GTEST_SKIP() << "no user " << qv_unprivileged::USER;
    enum Who { USER, ROOT, ROOT_WITHOUT_FOWNER };
    struct Case {
        const char* what;
        Who who;
        mode_t folder_mode;
        bool users_folder;
        bool users_file;
        int folder_flags;
    } cases[] = {
        {"the user's file in a folder the user may not write", USER, 0555, true, true, 0},
        {"another user's file in the user's folder", USER, 0755, true, false, 0},
        {"a file in a folder marked append-only", ROOT, 0755, false, false, FS_APPEND_FL},
        {"a user's file in their sticky folder, by root that may not act as any owner", ROOT_WITHOUT_FOWNER,
         01777, true, true, 0},
    };
    // Longer than a block of the file system, so that a tail would be whole blocks of it.
    const std::string old_contents(100000, 'o');
    const std::string new_contents = "new";
    for (const Case& c : cases) {
        for (const bool stream : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (stream ? ", streamed" : ", saved whole"));
            const fs::path folder = dir / "folder", f = folder / "f.ppm";
            set_flags(folder, FS_APPEND_FL, false);
            fs::remove_all(folder);
            fs::create_directory(folder);
            put(f, old_contents);
            ASSERT_EQ(chmod(f.c_str(), c.users_file ? 0644 : 0666), 0);
            if (c.users_file) {
                ASSERT_EQ(chown(f.c_str(), uid, gid), 0);
            }
            if (c.users_folder) {
                ASSERT_EQ(chown(folder.c_str(), uid, gid), 0);
            }
            ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
            if (c.folder_flags) {
                const int why = set_flags(folder, c.folder_flags, true);
                if (why)
                    GTEST_SKIP() << "the folder cannot be marked append-only here: " << std::strerror(why);
            }
            struct stat before;
            ASSERT_EQ(stat(f.c_str(), &before), 0);
            auto body = [&] {
                if (c.who == ROOT_WITHOUT_FOWNER && !drop_capability(CAP_FOWNER))
                    return std::string("skip no capset");
                int error = 0;
                int rc = 0;
                if (stream) {
                    qv_replacing_file_t w;
                    rc = qv_replace_open(&w, f.c_str(), &error);
                    if (rc == 0) {
                        std::fputs(new_contents.c_str(), w.f);
                        rc = qv_replace_commit(&w, &error);
                    }
                } else {
                    rc = qv_replace_file(f.c_str(), new_contents.data(), new_contents.size(), &error);
                }
                return result(rc, error);
            };
            const std::string seen =
                c.who == USER ? qv_unprivileged::in_child(body) : qv_child::result_of(body);
            if (seen == "skip no capset") GTEST_SKIP() << "capabilities cannot be dropped here";
            EXPECT_EQ(seen, "0");
            struct stat after;
            ASSERT_EQ(stat(f.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "not written into, which this case is about";
            EXPECT_EQ(after.st_size, off_t(new_contents.size()));
            // The first bytes show a tail that is there without printing all of it.
            const std::string now = qv_test_files::slurp(f);
            EXPECT_EQ(now.substr(0, 32), new_contents) << now.size() << " bytes";
            EXPECT_EQ(names(folder), std::set<std::string>{"f.ppm"});
        }
    }
}

namespace {

// The stop handler of a process that removes what the writer listed and ends by the signal, as a
// program ends by SIGTERM.
void stop_and_end(int sig) {
    qv_temps_stop();
    signal(sig, SIG_DFL);
    raise(sig);
}

} // namespace

// The list of named temporaries and probes that a stop removes gives each entry back once its name
// is gone: one process that saves (over a file and anew, whole and streamed, committed and
// abandoned), checks and compares names far more often than such a list could hold at once keeps
// doing each of them, and a SIGTERM after all that still takes away a stream's temporary and a
// probe it then makes: the folder holds only what was saved.
TEST_F(FileWrites, AStopStillCleansUpAfterManySaves) {
    constexpr int ROUNDS = 300;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(ready[0]);
        auto say = [&](const std::string& text) {
            if (write(ready[1], text.data(), text.size()) != ssize_t(text.size())) _exit(3);
        };
        struct sigaction stop {};
        stop.sa_handler = stop_and_end;
        sigemptyset(&stop.sa_mask);
        sigaction(SIGTERM, &stop, nullptr);
        const std::string saved = (dir / "saved.ppm").string(), streamed = (dir / "streamed.ppm").string();
        for (int i = 0; i < ROUNDS; i++) {
            int error = 0;
            const std::string fresh = (dir / ("new-" + std::to_string(i % 2) + ".ppm")).string();
            const std::string text = "round " + std::to_string(i);
            if (qv_replace_file(saved.c_str(), text.data(), text.size(), &error) != 0) {
                say("save " + std::to_string(i) + ": " + result(-1, error));
                _exit(0);
            }
            if (qv_replace_check(saved.c_str(), &error) != 0 ||
                qv_replace_check(fresh.c_str(), &error) != 0) {
                say("check " + std::to_string(i) + ": " + result(-1, error));
                _exit(0);
            }
            qv_replacing_file_t w;
            if (qv_replace_open(&w, (i % 2 ? streamed : fresh).c_str(), &error) != 0) {
                say("open " + std::to_string(i) + ": " + result(-1, error));
                _exit(0);
            }
            std::fputs(text.c_str(), w.f);
            if (i % 2 && qv_replace_commit(&w, &error) != 0) {
                say("commit " + std::to_string(i) + ": " + result(-1, error));
                _exit(0);
            }
            qv_replace_abandon(&w);
            // Two spellings not there yet: a probe is made under the first and removed.
            if (qv_same_file((dir / "Shot.ppm").string(), (dir / "shot.ppm").string())) {
                say("compare " + std::to_string(i) + ": one file");
                _exit(0);
            }
        }
        int error = 0;
        qv_replacing_file_t partial;
        if (qv_replace_open(&partial, (dir / "partial.ppm").c_str(), &error) != 0) {
            say("the last open: " + result(-1, error));
            _exit(0);
        }
        std::fputs("partial", partial.f);
        std::fflush(partial.f);
        const int folder = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (qv_temps_make_listed(folder, "probe", &error) < 0) {
            say("the last probe: " + result(-1, error));
            _exit(0);
        }
        say("ready");
        for (;;) pause();
    }
    close(ready[1]);
    std::string seen;
    char buf[256];
    for (ssize_t n; seen != "ready" && (n = read(ready[0], buf, sizeof buf)) > 0;)
        seen.append(buf, size_t(n));
    close(ready[0]);
    if (seen == "ready") kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(seen, "ready") << "the process stopped working";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    EXPECT_EQ(names(dir), (std::set<std::string>{"saved.ppm", "streamed.ppm"}));
    EXPECT_EQ(qv_test_files::slurp(dir / "saved.ppm"), "round " + std::to_string(ROUNDS - 1));
}

// Two spellings of a name not there yet are never compared by a probe in a folder marked
// append-only, which keeps every name made in it: the comparison leaves the folder as it was, and
// says nothing.
TEST_F(FileWrites, NoProbeInAFolderThatKeepsEveryName) {
    if (geteuid() != 0) GTEST_SKIP() << "marking a folder append-only needs root";
    const fs::path folder = dir / "kept";
    fs::create_directory(folder);
    put(folder / "old.ppm", "old");
    const int why = set_flags(folder, FS_APPEND_FL, true);
    if (why) GTEST_SKIP() << "the folder cannot be marked append-only here: " << std::strerror(why);
    testing::internal::CaptureStderr();
    const bool same = qv_same_file((folder / "Shot.ppm").string(), (folder / "shot.ppm").string());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(same);
    EXPECT_EQ(said, "");
    EXPECT_EQ(names(folder), std::set<std::string>{"old.ppm"});
}

// Two files of one folder whose status differs in more than the inode are two files without a
// word of the folder's listing: a capture folder used again, with many files in it, is not read
// for every capture compared with the run's files beside it. (The watch on the folder sees a
// listing as an access to the folder itself, as the last look here shows.)
TEST_F(FileWrites, FilesThatDifferAreToldApartWithoutReadingTheFolder) {
    put(dir / "f00002.bmp", "an earlier capture");
    put(dir / "settings.ini", "volume=7\n");
    put(dir / "eeprom.nv", std::string(128, '\0'));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0) << std::strerror(errno);
    ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_ACCESS), 0) << std::strerror(errno);
    // Accesses to the folder itself (events of the folder's own, with no name of an entry).
    auto folder_reads = [watch] {
        int reads = 0;
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len == 0 && (e->mask & IN_ACCESS)) reads++;
                p += sizeof(inotify_event) + e->len;
            }
        return reads;
    };
    const std::string capture = (dir / "f00002.bmp").string();
    for (const char* other : {"settings.ini", "eeprom.nv"}) {
        EXPECT_FALSE(qv_same_file(capture, (dir / other).string())) << other;
        EXPECT_FALSE(qv_same_written_file({capture}, {(dir / other).string()})) << other;
    }
    EXPECT_EQ(folder_reads(), 0) << "the folder was listed";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
    EXPECT_GT(folder_reads(), 0) << "the watch does not see a listing here";
    close(watch);
}
