// What a written file is given: a new file what the system gives any new file in its folder (the
// umask, or the folder's default ACL), a replaced file exactly the old one's permissions with its
// ACL, a file on a file system that fixes modes itself what it has there; and when the power to
// act as any file's owner counts (not over ids a user namespace does not map, nor over the ids
// that read as the overflow id there), and that a mode the writer cannot give is said.
#include "files/file_permissions.h"
#include "files/file_replace.h"
#include "support/acl_files.h"
#include "support/child_result.h"
#include "support/exfat_mount.h"
#include "support/test_files.h"
#include "support/unnamed_files.h"
#include "support/unprivileged.h"
#include "support/user_namespace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FilePermissions : public ::testing::Test {
  protected:
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/qv_perms_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0); // the unprivileged user passes through it
    }
    void TearDown() override { fs::remove_all(dir); }
};

void put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

mode_t mode_of(const fs::path& p) {
    struct stat st = {};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

std::string octal(mode_t m) {
    char s[8];
    std::snprintf(s, sizeof s, "%04o", unsigned(m));
    return s;
}

// Whether the unprivileged user may read (R_OK) or write (W_OK) p.
std::string user_may(const fs::path& p, int how) {
    return qv_unprivileged::in_child(
        [&] { return std::string(access(p.c_str(), how) == 0 ? "allowed" : "not allowed"); });
}

std::string user_may_write(const fs::path& p) {
    return user_may(p, W_OK) == "allowed" ? "writable" : "not writable";
}

std::string result(int rc, int error) {
    return rc == 0 ? "0" : std::string("-1 ") + std::strerror(error);
}

} // namespace

// A new file has what the system gives a file made in its folder, as a shell's redirection or
// touch makes one: where the folder has a default ACL, that ACL, which no umask narrows; else
// 0666 less the umask.
TEST_F(FilePermissions, NewFileHasWhatItsFolderGives) {
    struct Case {
        const char* what;
        const char* folder_default; // setfacl -d -m words; null: no default ACL
        mode_t mask;
        mode_t expected;
        const char* user_access; // what the unprivileged user may do with the new file
    } cases[] = {
        {"a folder keeping others out", "u::rwx,g::rwx,o::---", 022, 0660, "not writable"},
        {"a folder letting a user write", "u:nobody:rw-", 022, 0664, "writable"},
        {"no default ACL, umask 022", nullptr, 022, 0644, "not writable"},
        {"no default ACL, umask 027", nullptr, 027, 0640, "not writable"},
    };
    for (const Case& c : cases) {
        const fs::path folder = dir / "folder";
        fs::remove_all(folder);
        fs::create_directory(folder);
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        if (c.folder_default) {
            const std::string why = qv_acl::set(std::string("-d -m ") + c.folder_default, folder);
            if (!why.empty()) GTEST_SKIP() << why;
        }
        const mode_t saved = umask(c.mask);
        // What the system itself makes there.
        const int fd = open((folder / "made").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        int error = 0;
        qv_replacing_file_t w;
        int rc = qv_replace_open(&w, (folder / "new.ppm").c_str(), &error);
        umask(saved);
        ASSERT_GE(fd, 0);
        close(fd);
        ASSERT_EQ(rc, 0) << c.what << ": " << std::strerror(error);
        std::fputs("new", w.f);
        std::fflush(w.f);
        // Whatever the folder lets others do with a new file, not while it is written.
        // A temporary without a name is reached only through this process's descriptors.
        const fs::path temp =
            w.unnamed ? fs::path("/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fileno(w.f)))
                      : folder / w.temp;
        if (geteuid() == 0) {
            EXPECT_EQ(user_may(temp, R_OK), "not allowed") << c.what;
        }
        rc = qv_replace_commit(&w, &error);
        ASSERT_EQ(rc, 0) << c.what << ": " << std::strerror(error);
        EXPECT_EQ(octal(mode_of(folder / "new.ppm")), octal(c.expected)) << c.what;
        EXPECT_EQ(octal(mode_of(folder / "new.ppm")), octal(mode_of(folder / "made"))) << c.what;
        EXPECT_EQ(qv_acl::of(folder / "new.ppm"), qv_acl::of(folder / "made"))
            << c.what << ":\n"
            << qv_acl::text(folder / "new.ppm") << "against\n"
            << qv_acl::text(folder / "made");
        if (geteuid() == 0) {
            EXPECT_EQ(user_may_write(folder / "new.ppm"), c.user_access) << c.what;
        }
    }
}

// A replaced file has exactly the old one's permissions, ACL included; one that had no ACL gets
// none, also in a folder whose default ACL a new file would take. A file saved in place of one
// put aside takes that one's ACL.
TEST_F(FilePermissions, ReplacedFileKeepsItsACL) {
    struct Case {
        const char* what;
        const char* folder_default; // setfacl -d -m words; null: none
        mode_t mode;
        const char* file_acl; // setfacl -m words for the old file; null: none
        bool put_aside;       // saved under a new name with the old file's attributes
        const char* user_access;
    } cases[] = {
        {"a 640 file with a user's entry", nullptr, 0640, "u:nobody:rw-", false, "writable"},
        {"a 600 file in a folder with a default ACL", "u:nobody:rwx", 0600, nullptr, false, "not writable"},
        {"a file with a group's entry, put aside", nullptr, 0604, "g:nogroup:r--,u:nobody:rw-", true,
         "writable"},
    };
    for (const Case& c : cases) {
        const fs::path folder = dir / "folder", old = folder / "old.ppm";
        fs::remove_all(folder);
        fs::create_directory(folder);
        if (c.folder_default) {
            const std::string why = qv_acl::set(std::string("-d -m ") + c.folder_default, folder);
            if (!why.empty()) GTEST_SKIP() << why;
        }
        put(old, "old");
        const std::string cleared = qv_acl::set("-b", old); // what the folder gave it
        if (!cleared.empty()) GTEST_SKIP() << cleared;
        ASSERT_EQ(chmod(old.c_str(), c.mode), 0);
        if (c.file_acl) {
            const std::string why = qv_acl::set(std::string("-m ") + c.file_acl, old);
            if (!why.empty()) GTEST_SKIP() << why;
        }
        const std::string acl = qv_acl::of(old);
        const mode_t mode = mode_of(old);
        ASSERT_EQ(acl.empty(), c.file_acl == nullptr) << c.what << ": the case itself is wrong";
        fs::path saved = old;
        int error = 0, rc;
        if (c.put_aside) {
            struct stat st;
            ASSERT_EQ(stat(old.c_str(), &st), 0);
            qv_file_attrs_t attrs;
            ASSERT_TRUE(qv_perms_of_file(old.c_str(), st, &attrs));
            saved = folder / "new.ppm";
            rc = qv_replace_file_as(saved.c_str(), "new", 3, &attrs, &error);
        } else {
            rc = qv_replace_file(old.c_str(), "new", 3, &error);
        }
        ASSERT_EQ(rc, 0) << c.what << ": " << std::strerror(error);
        EXPECT_EQ(qv_test_files::slurp(saved), "new") << c.what;
        EXPECT_EQ(octal(mode_of(saved)), octal(mode)) << c.what;
        EXPECT_EQ(qv_acl::of(saved), acl) << c.what << ":\n" << qv_acl::text(saved);
        if (geteuid() == 0) {
            EXPECT_EQ(user_may_write(saved), c.user_access) << c.what;
        }
    }
}

// On exFAT mounted for every user (umask=000,allow_other), every file is root's and open to all,
// and no mode can be changed. The unprivileged user may write files there with the shell, so the
// writer writes them too: a new one and one saved over, each with what every file there has.
TEST_F(FilePermissions, FileSystemThatFixesModes) {
    if (geteuid() == 0 && !qv_unprivileged::unavailable("/bin/true").empty())
        GTEST_SKIP() << qv_unprivileged::unavailable("/bin/true");
    const fs::path stick = dir / "stick";
    qv_exfat::Mount mount(stick);
    if (!mount.ok()) GTEST_SKIP() << "no exFAT file system: " << mount.why();
    const std::string seen = qv_unprivileged::in_child([&] {
        std::string s;
        const fs::path made = stick / "old.ppm";
        { std::ofstream(made, std::ios::binary) << "old"; } // as the shell makes a file there
        s = "shell " + std::string(qv_test_files::slurp(made) == "old" ? "wrote" : "did not write");
        for (const char* name : {"new.ppm", "old.ppm"}) {
            const std::string path = (stick / name).string();
            int error = 0;
            const int checked = qv_replace_check(path.c_str(), &error);
            s += std::string(", ") + name + " check " + result(checked, error);
            const int written = qv_replace_file(path.c_str(), "new", 3, &error);
            s += " write " + result(written, error);
            s += " " + qv_test_files::slurp(path);
        }
        return s;
    });
    EXPECT_EQ(seen, "shell wrote, new.ppm check 0 write 0 new, old.ppm check 0 write 0 new");
    EXPECT_TRUE(qv_test_files::temporaries_beside(stick / "new.ppm").empty());
    EXPECT_EQ(octal(mode_of(stick / "new.ppm")), "0777");
}

namespace {

// Takes a capability out of this process's effective set, keeping the others.
bool drop_capability(int cap) {
    __user_cap_header_struct head = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &head, data) != 0) return false;
    data[cap / 32].effective &= ~(1u << (cap % 32));
    return syscall(SYS_capset, &head, data) == 0;
}

bool write_text(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    return ok;
}

// Makes this process root of a user namespace of its own that maps only its own ids, as
// `unshare -r` does: "" or why not.
std::string become_namespace_root() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER) != 0) return std::string("unshare: ") + std::strerror(errno);
    if (!write_text("/proc/self/setgroups", "deny") ||
        !write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return std::string("id maps: ") + std::strerror(errno);
    return std::string();
}

} // namespace

// Root that may give a file away but not act as any owner (CAP_CHOWN without CAP_FOWNER): a file
// saved in place of one put aside gets its mode before it is given away; a set-user-id bit, which
// only a change of mode after the change of owner can give, is refused by the system, and the file
// is then saved as any new file there is saved: root's, with the mode the system gives a new file.
TEST_F(FilePermissions, AModeThatCannotBeGivenMakesAPlainNewFile) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    uid_t uid;
    gid_t gid;
    if (!qv_unprivileged::ids(&uid, &gid)) GTEST_SKIP() << "no user " << qv_unprivileged::USER;
    // What the system gives a new file in the folder.
    const fs::path probe = dir / "probe";
    const int made = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    ASSERT_GE(made, 0);
    close(made);
    const std::string fresh = octal(mode_of(probe));
    fs::remove(probe);
    struct Case {
        mode_t mode;
        std::string expected;
    } cases[] = {
        {0644, "0 0644 given"},
        {04755, "0 " + fresh + " kept"},
    };
    for (const Case& c : cases) {
        const fs::path path = dir / "saved.ppm";
        fs::remove(path);
        const std::string seen = qv_child::result_of([&] {
            if (!drop_capability(CAP_FOWNER)) return std::string("no capset");
            const qv_file_attrs_t attrs = {uid, gid, c.mode, {}};
            int error = 0;
            const int rc = qv_replace_file_as(path.c_str(), "new", 3, &attrs, &error);
            struct stat st;
            if (stat(path.c_str(), &st) != 0) return result(rc, error) + ", no file";
            return result(rc, error) + " " + octal(st.st_mode & 07777) +
                   (st.st_uid == uid ? " given" : " kept");
        });
        if (seen == "no capset") GTEST_SKIP() << "capabilities cannot be dropped here";
        EXPECT_EQ(seen, c.expected) << octal(c.mode);
        EXPECT_EQ(qv_test_files::slurp(path), "new") << octal(c.mode);
        EXPECT_TRUE(qv_test_files::temporaries_beside(path).empty());
    }
}

// Root of a user namespace holds the power to act as any owner, but the system grants it only
// over files whose owner and group the namespace maps. Another user's writable file in a third
// user's sticky folder is then written straight into, as for any user, not renamed over (which
// the system would refuse after the run).
TEST_F(FilePermissions, OwnersPowerCountsOnlyOverMappedFiles) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can leave files of other users in the folder";
    const fs::path st = dir / "st", f = st / "f";
    fs::create_directory(st);
    put(f, "old");
    ASSERT_EQ(chown(st.c_str(), 1000, 1000), 0);
    ASSERT_EQ(chmod(st.c_str(), 01777), 0);
    ASSERT_EQ(chown(f.c_str(), 1001, 1001), 0);
    ASSERT_EQ(chmod(f.c_str(), 0666), 0);
    struct stat before;
    ASSERT_EQ(stat(f.c_str(), &before), 0);
    const std::string seen = qv_child::result_of([&] {
        const std::string why = become_namespace_root();
        if (!why.empty()) return "skip " + why;
        int error = 0;
        const int checked = qv_replace_check(f.c_str(), &error);
        std::string s = "check " + result(checked, error);
        qv_replacing_file_t w;
        const int rc = qv_replace_open(&w, f.c_str(), &error);
        s += " open " + result(rc, error);
        if (rc == 0) {
            s += w.direct ? " direct" : " by a temporary";
            std::fputs("new", w.f);
            const int committed = qv_replace_commit(&w, &error);
            s += " commit " + result(committed, error);
        }
        return s;
    });
    if (seen.compare(0, 5, "skip ") == 0) GTEST_SKIP() << seen.substr(5);
    EXPECT_EQ(seen, "check 0 open 0 direct commit 0");
    struct stat after;
    ASSERT_EQ(stat(f.c_str(), &after), 0);
    EXPECT_EQ(qv_test_files::slurp(f), "new");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, 1001u);
}

// Where a file saved in place of the old one could not be given its owner, group or ACL, the old
// file is written into and keeps them all, as a shell's redirection keeps them; a file saved in
// place of one put aside, which is not there to be written into, is saved as any new file is.
TEST_F(FilePermissions, AFileThatCouldNotKeepItsOwnerIsWrittenInto) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can leave files of other users in the folder";
    uid_t uid;
    gid_t gid;
    if (!qv_unprivileged::ids(&uid, &gid)) GTEST_SKIP() << "no user " << qv_unprivileged::USER;
    enum Who { USER, USER_IN_GROUP_1002, ROOT_WITHOUT_CHOWN, ROOT_WITHOUT_FOWNER, NAMESPACE_ROOT };
    struct Case {
        const char* what;
        Who who;
        uid_t owner;
        gid_t group;
        const char* file_acl; // setfacl -m words; null: none
        bool put_aside;       // saved under a new name with these attributes instead
        const char* expected;
        bool sticky = false; // the folder is the file owner's, and sticky
    } cases[] = {
        {"another user's file in the user's folder", USER, 1001, 1001, nullptr, false, "0 into it"},
        {"the user's file of a group not theirs", USER, uid, 0, nullptr, false, "0 into it"},
        {"the user's file of their own group", USER, uid, gid, nullptr, false, "0 replaced"},
        {"the user's file of another group of theirs", USER_IN_GROUP_1002, uid, 1002, nullptr, false,
         "0 replaced"},
        {"a user's file, by root that may not give files away", ROOT_WITHOUT_CHOWN, uid, gid, nullptr, false,
         "0 into it"},
        {"a file of ids the namespace does not map", NAMESPACE_ROOT, 1001, 1001, nullptr, false, "0 into it"},
        {"root's file whose ACL names an id the namespace does not map", NAMESPACE_ROOT, 0, 0, "u:1000:r--",
         false, "0 into it"},
        {"a file put aside, by root that may not give files away", ROOT_WITHOUT_CHOWN, uid, gid, nullptr,
         true, "0 root's"},
        // Given away as the old file is, the new file may not be renamed over it there: the
        // system says so at the commit.
        {"a user's file in their sticky folder, by root that may not act as any owner", ROOT_WITHOUT_FOWNER,
         uid, gid, nullptr, false, "0 into it", true},
    };
    for (const Case& c : cases) {
        const fs::path folder = dir / "folder", f = folder / "f.ppm";
        fs::remove_all(folder);
        fs::create_directory(folder);
        ASSERT_EQ(chmod(folder.c_str(), c.sticky ? 01777 : 0777), 0);
        if (c.sticky) {
            ASSERT_EQ(chown(folder.c_str(), c.owner, c.group), 0);
        }
        put(f, "old");
        ASSERT_EQ(chown(f.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(f.c_str(), 0666), 0);
        if (c.file_acl) {
            const std::string why = qv_acl::set(std::string("-m ") + c.file_acl, f);
            if (!why.empty()) GTEST_SKIP() << why;
        }
        struct stat before;
        ASSERT_EQ(stat(f.c_str(), &before), 0);
        const std::string acl = qv_acl::of(f);
        auto body = [&] {
            if ((c.who == ROOT_WITHOUT_CHOWN && !drop_capability(CAP_CHOWN)) ||
                (c.who == ROOT_WITHOUT_FOWNER && !drop_capability(CAP_FOWNER)))
                return std::string("skip no capset");
            const gid_t others[] = {1002};
            if (c.who == USER_IN_GROUP_1002 &&
                (setgroups(1, others) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0))
                return std::string("skip cannot become the user");
            if (c.who == NAMESPACE_ROOT) {
                const std::string why = become_namespace_root();
                if (!why.empty()) return "skip " + why;
            }
            int error = 0;
            if (c.put_aside) {
                const qv_file_attrs_t attrs = {c.owner, c.group, 0644, {}};
                const int rc = qv_replace_file_as((folder / "new.ppm").c_str(), "new", 3, &attrs, &error);
                struct stat made;
                if (stat((folder / "new.ppm").c_str(), &made) != 0) return result(rc, error) + ", no file";
                return result(rc, error) + (made.st_uid == geteuid() ? " root's" : " given");
            }
            const int rc = qv_replace_file(f.c_str(), "new", 3, &error);
            struct stat after;
            if (stat(f.c_str(), &after) != 0) return result(rc, error) + ", gone";
            return result(rc, error) + (after.st_ino == before.st_ino ? " into it" : " replaced");
        };
        const std::string seen = c.who == USER ? qv_unprivileged::in_child(body) : qv_child::result_of(body);
        if (seen.compare(0, 5, "skip ") == 0) GTEST_SKIP() << seen.substr(5);
        EXPECT_EQ(seen, c.expected) << c.what;
        struct stat after;
        ASSERT_EQ(stat(f.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, c.owner) << c.what;
        EXPECT_EQ(after.st_gid, c.group) << c.what;
        EXPECT_EQ(octal(after.st_mode & 07777), "0666") << c.what;
        EXPECT_EQ(qv_acl::of(f), acl) << c.what;
        EXPECT_EQ(qv_test_files::slurp(f), c.put_aside ? "old" : "new") << c.what;
        if (c.put_aside) {
            EXPECT_EQ(qv_test_files::slurp(folder / "new.ppm"), "new") << c.what;
        } else {
            EXPECT_FALSE(fs::exists(folder / "new.ppm")) << c.what;
        }
        EXPECT_TRUE(qv_test_files::temporaries_beside(f).empty()) << c.what;
    }
}

// Where a user namespace leaves ids unmapped, a file's unmapped owner or group reads as the
// overflow id, and a number the namespace does map may stand for it: giving a new file that number
// would give it another owner or group. Such a file keeps its owner and group: it is written into
// (or its save fails with the reason), never replaced by a file of the namespace's own ids. A file
// of ids the namespace maps is replaced and keeps them. The user is 4242, in group 4243 too.
TEST_F(FilePermissions, IdsAUserNamespaceDoesNotMapAreKept) {
    const qv_user_namespace::HostIds user = {4242, 4242, {4243}};
    // A rootless container's subordinate ids begin here: its 5 is this plus 4.
    constexpr unsigned long FIRST_SUB = 200000;
    struct Case {
        const char* what;
        bool container; // a rootless container's maps; else the user's own ids alone
        uid_t owner;    // the old file's, on the host
        gid_t group;
        mode_t mode;
        const char* expected; // "check|save how"
    } cases[] = {
        {"in a container, a group-writable file of an unmapped owner", true, 5000, 4242, 0664, "0|0 into it"},
        {"in a container, the user's file of their group that it does not map", true, 4242, 4243, 0660,
         "0|0 into it"},
        {"in a container, a file of its own id 5", true, FIRST_SUB + 4, FIRST_SUB + 4, 0666, "0|0 replaced"},
        {"with the user's ids alone, the user's file of their group that it does not map", false, 4242, 4243,
         0660, "0|0 into it"},
    };
    for (const Case& c : cases) {
        const fs::path folder = dir / "folder", f = folder / "f.ppm";
        fs::remove_all(folder);
        fs::create_directory(folder);
        ASSERT_EQ(chown(folder.c_str(), user.uid, user.gid), 0);
        put(f, "old");
        ASSERT_EQ(chown(f.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(f.c_str(), c.mode), 0);
        struct stat before;
        ASSERT_EQ(stat(f.c_str(), &before), 0);
        const qv_user_namespace::Maps maps =
            c.container ? qv_user_namespace::container(user, FIRST_SUB) : qv_user_namespace::Maps{};
        const std::string seen = qv_user_namespace::run_in(user, maps, [&] {
            int error = 0;
            const int checked = qv_replace_check(f.c_str(), &error);
            std::string s = result(checked, error);
            const int rc = qv_replace_file(f.c_str(), "new", 3, &error);
            struct stat after;
            if (stat(f.c_str(), &after) != 0) return s + "|" + result(rc, error) + ", gone";
            return s + "|" + result(rc, error) + (after.st_ino == before.st_ino ? " into it" : " replaced");
        });
        if (seen.compare(0, 5, "skip ") == 0) GTEST_SKIP() << seen.substr(5);
        EXPECT_EQ(seen, c.expected) << c.what;
        struct stat after;
        ASSERT_EQ(stat(f.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, c.owner) << c.what;
        EXPECT_EQ(after.st_gid, c.group) << c.what;
        EXPECT_EQ(octal(after.st_mode & 07777), octal(c.mode)) << c.what;
        EXPECT_EQ(qv_test_files::slurp(f), "new") << c.what;
        EXPECT_TRUE(qv_test_files::temporaries_beside(f).empty()) << c.what;
    }
}
