// Replacing files whole: the streamed writer and the whole-buffer save, their temporaries, the
// files they must never replace (devices, FIFOs, files open through /proc), the check that
// leaves nothing behind, and the clean-up a stopping signal runs.
#include "board/file_replace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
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
