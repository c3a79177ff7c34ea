// The owner, group, mode and ACL a written file is given, each tried on the file and the system's
// answer taken.
#include "files/file_permissions.h"

#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Where the system keeps a file's ACL.
const char* const ACCESS_ACL = "system.posix_acl_access";
constexpr mode_t SET_ID_BITS = S_ISUID | S_ISGID;
// Tries at reading an attribute that keeps growing between asking its size and reading it.
constexpr int ATTRIBUTE_TRIES = 4;
// What an id the user namespace does not map reads as, where /proc cannot tell (the kernel's
// default).
constexpr unsigned long DEFAULT_OVERFLOW_ID = 65534;
// The ids a map covers when it maps them all: 0 to 4294967294 (the initial namespace's
// "0 0 4294967295").
constexpr unsigned long long EVERY_ID = 4294967295ull;

// An attribute of the file at path (or open as fd, where path is null), whole: true with its
// bytes, empty where the file has none or its file system keeps none; false with errno.
bool read_attribute(const char* path, int fd, const char* name, std::string* out) {
    out->clear();
    for (int i = 0; i < ATTRIBUTE_TRIES; i++) {
        ssize_t n = path ? getxattr(path, name, nullptr, 0) : fgetxattr(fd, name, nullptr, 0);
        if (n < 0) return errno == ENODATA || errno == EOPNOTSUPP;
        out->resize(size_t(n));
        n = path ? getxattr(path, name, out->data(), out->size())
                 : fgetxattr(fd, name, out->data(), out->size());
        if (n >= 0) {
            out->resize(size_t(n));
            return true;
        }
        if (errno == ENODATA || errno == EOPNOTSUPP) {
            out->clear();
            return true;
        }
        if (errno != ERANGE) return false;
    }
    errno = ERANGE;
    return false;
}

// The number a file of /proc/sys holds, or `otherwise` where it cannot be read.
unsigned long number_in(const char* path, unsigned long otherwise) {
    FILE* f = std::fopen(path, "re");
    if (!f) return otherwise;
    unsigned long n = otherwise;
    if (std::fscanf(f, "%lu", &n) != 1) n = otherwise;
    std::fclose(f);
    return n;
}

// Whether the map of this process's user namespace (lines of first id inside, first id outside,
// count) gives every id a meaning. False where it cannot be read: nothing then says that no id
// goes unmapped.
bool map_covers_every_id(const char* map) {
    FILE* f = std::fopen(map, "re");
    if (!f) return false;
    unsigned long long inside = 0, outside = 0, count = 0, covered = 0;
    while (std::fscanf(f, "%llu %llu %llu", &inside, &outside, &count) == 3) covered += count;
    std::fclose(f);
    return covered >= EVERY_ID;
}

// Whether id, as the file's owner or group reads, may stand for an id that this process's user
// namespace does not map. Such an id reads as the overflow id, and giving a file that number gives
// it the namespace's own id of that number where the namespace maps one (a rootless container maps
// 1 to 65536): fchown then says yes to another id, so the system cannot be asked whether the number
// is the old file's own. Hence this much is known rather than asked: where some id goes unmapped,
// an id that reads as the overflow id is one the process cannot give. (Where the namespace does
// not map the overflow id either, fchown refuses it by itself, with EINVAL.)
bool may_be_unmapped(unsigned long id, const char* overflow, const char* map) {
    return id == number_in(overflow, DEFAULT_OVERFLOW_ID) && !map_covers_every_id(map);
}

bool owner_may_be_unmapped(uid_t owner) {
    return may_be_unmapped(owner, "/proc/sys/kernel/overflowuid", "/proc/self/uid_map");
}

bool group_may_be_unmapped(gid_t group) {
    return may_be_unmapped(group, "/proc/sys/kernel/overflowgid", "/proc/self/gid_map");
}

int failed(int* error, int why) {
    *error = why;
    return -1;
}

// One give step on what fstat shows: where `has` does not hold yet, `give` asks the system, and
// the file is looked at again, since a file system may answer yes and do nothing (a FUSE mount that
// ignores chmod and chown): what it did not give counts as a refusal (EPERM). 0, or -1 with *error.
template <typename Has, typename Give> int give_looked_at(int fd, Has has, Give give, int* error) {
    struct stat now;
    if (fstat(fd, &now) != 0) return failed(error, errno);
    if (has(now)) return 0;
    if (give() != 0) return failed(error, errno);
    if (fstat(fd, &now) != 0) return failed(error, errno);
    return has(now) ? 0 : failed(error, EPERM);
}

// What a file has, from its status and its ACL (read by path, or by fd where path is null).
bool perms_of(const char* path, int fd, const struct stat& st, qv_file_attrs_t* out) {
    out->owner = st.st_uid;
    out->group = st.st_gid;
    out->mode = st.st_mode & 07777;
    return read_attribute(path, fd, ACCESS_ACL, &out->acl);
}

} // namespace

bool qv_perms_of_file(const char* path, const struct stat& st, qv_file_attrs_t* out) {
    return perms_of(path, -1, st, out);
}

bool qv_perms_of_fd(int fd, qv_file_attrs_t* out) {
    struct stat st;
    return fstat(fd, &st) == 0 && perms_of(nullptr, fd, st, out);
}

bool qv_perms_refused(int error) {
    return error == EPERM || error == EACCES || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

int qv_perms_give(int fd, const qv_file_attrs_t& to, unsigned steps, int* error) {
    assert((steps & ~unsigned(QV_GIVE_ALL)) == 0);
    const mode_t plain = to.mode & 07777 & ~SET_ID_BITS;
    // The bits as a whole: a change of owner, or a write by a process without CAP_FSETID, may have
    // taken the set-id bits the file had.
    const mode_t whole = plain | (to.mode & SET_ID_BITS);
    auto mode_is = [](mode_t m) { return [m](const struct stat& st) { return (st.st_mode & 07777) == m; }; };
    if (steps & QV_GIVE_GROUP) {
        if (group_may_be_unmapped(to.group)) return failed(error, EPERM);
        if (give_looked_at(
                fd, [&](const struct stat& st) { return st.st_gid == to.group; },
                [&] { return fchown(fd, uid_t(-1), to.group); }, error) != 0)
            return -1;
    }
    if (steps & QV_GIVE_ACL) {
        std::string has;
        if (!read_attribute(nullptr, fd, ACCESS_ACL, &has)) return failed(error, errno);
        // A file made in a folder with a default ACL took that ACL; one that is to have none loses it.
        if (has != to.acl) {
            if ((to.acl.empty() ? fremovexattr(fd, ACCESS_ACL)
                                : fsetxattr(fd, ACCESS_ACL, to.acl.data(), to.acl.size(), 0)) != 0)
                return failed(error, errno);
            if (!read_attribute(nullptr, fd, ACCESS_ACL, &has)) return failed(error, errno);
            if (has != to.acl) return failed(error, EPERM);
        }
    }
    if ((steps & QV_GIVE_MODE) && give_looked_at(
                                      fd, mode_is(plain), [&] { return fchmod(fd, plain); }, error) != 0)
        return -1;
    if (steps & QV_GIVE_OWNER) {
        if (owner_may_be_unmapped(to.owner)) return failed(error, EPERM);
        if (give_looked_at(
                fd, [&](const struct stat& st) { return st.st_uid == to.owner; },
                [&] { return fchown(fd, to.owner, gid_t(-1)); }, error) != 0)
            return -1;
    }
    if ((steps & QV_GIVE_SET_ID) && give_looked_at(
                                        fd, mode_is(whole), [&] { return fchmod(fd, whole); }, error) != 0)
        return -1;
    return 0;
}
