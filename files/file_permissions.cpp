// The owner, group, mode and ACL a written file is given, as the system would give them.
#include "files/file_permissions.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <endian.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Where the system keeps a file's ACL and a folder's ACL for new files, in the same layout: a
// version word, then an entry of tag, permissions and id for each line of the ACL.
const char* const ACCESS_ACL = "system.posix_acl_access";
const char* const DEFAULT_ACL = "system.posix_acl_default";
// What a new file is made with before the umask or the folder's default ACL, as the C library's
// fopen makes one.
constexpr mode_t NEW_FILE_MODE = 0666;
constexpr mode_t SET_ID_BITS = S_ISUID | S_ISGID;
// Tries at reading an attribute that keeps growing between asking its size and reading it.
constexpr int ATTRIBUTE_TRIES = 4;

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

// The entries of an ACL in the system's layout: false for a layout not known.
bool acl_entries(const std::string& acl, std::vector<posix_acl_xattr_entry>* out) {
    const size_t head = sizeof(posix_acl_xattr_header), entry = sizeof(posix_acl_xattr_entry);
    out->clear();
    if (acl.size() < head || (acl.size() - head) % entry != 0) return false;
    posix_acl_xattr_header h;
    std::memcpy(&h, acl.data(), head);
    if (le32toh(h.a_version) != POSIX_ACL_XATTR_VERSION) return false;
    out->resize((acl.size() - head) / entry);
    std::memcpy(out->data(), acl.data() + head, acl.size() - head);
    return true;
}

// The access ACL and mode that the system makes from a folder's default ACL for a file created
// with NEW_FILE_MODE: the owner's, the group class's (the mask where there is one) and the
// others' entries keep only what that mode allows; the named entries stay as they are. A result
// with no entries beyond those three is kept as the mode alone. False for a layout not known.
bool access_from_default(const std::string& from, std::string* acl, mode_t* mode) {
    std::vector<posix_acl_xattr_entry> entries;
    if (!acl_entries(from, &entries)) return false;
    const bool has_mask = std::any_of(entries.begin(), entries.end(), [](const posix_acl_xattr_entry& e) {
        return le16toh(e.e_tag) == ACL_MASK;
    });
    mode_t bits = 0;
    for (posix_acl_xattr_entry& e : entries) {
        const unsigned tag = le16toh(e.e_tag);
        unsigned perm = le16toh(e.e_perm);
        if (tag == ACL_USER_OBJ) {
            perm &= (NEW_FILE_MODE >> 6) & 7;
            bits |= mode_t(perm) << 6;
        } else if (tag == ACL_MASK || (tag == ACL_GROUP_OBJ && !has_mask)) {
            perm &= (NEW_FILE_MODE >> 3) & 7;
            bits |= mode_t(perm) << 3;
        } else if (tag == ACL_OTHER) {
            perm &= NEW_FILE_MODE & 7;
            bits |= mode_t(perm);
        }
        e.e_perm = htole16(uint16_t(perm));
    }
    *mode = bits;
    acl->clear();
    if (entries.size() > 3) {
        *acl = from.substr(0, sizeof(posix_acl_xattr_header));
        acl->append(reinterpret_cast<const char*>(entries.data()),
                    entries.size() * sizeof(posix_acl_xattr_entry));
    }
    return true;
}

// The umask at start-up, read while no other thread runs (static initialisation), for where
// /proc cannot tell it: reading it by setting it would give a file created meanwhile on another
// thread the wrong mode.
const mode_t startup_umask = [] {
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}();

// The process's umask as it stands, read without changing it.
mode_t current_umask() {
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return startup_umask;
    std::string status;
    char buf[1024];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) status.append(buf, size_t(n));
    close(fd);
    const char* const key = "\nUmask:";
    const size_t at = status.find(key);
    if (at == std::string::npos) return startup_umask;
    char* end = nullptr;
    const unsigned long mask = std::strtoul(status.c_str() + at + std::strlen(key), &end, 8);
    if (end == status.c_str() + at + std::strlen(key) || mask > 0777) return startup_umask;
    return mode_t(mask);
}

// Whether the process holds the capability `cap` (CAP_FOWNER, CAP_CHOWN) in its user namespace.
bool holds(int cap) {
    __user_cap_header_struct head = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &head, data) != 0) return false;
    return (data[cap / 32].effective & (1u << (cap % 32))) != 0;
}

// Whether the process belongs to the group: its effective group or one of its others.
bool in_group(gid_t group) {
    if (getegid() == group) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(size_t(count), 0);
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; i++)
        if (groups[size_t(i)] == group) return true;
    return false;
}

// Whether every entry of the ACL names an id this process can give again: in a user namespace an
// id it does not map reads as undefined, and the system refuses to set an ACL with that id.
bool acl_ids_known(const std::string& acl) {
    if (acl.empty()) return true;
    std::vector<posix_acl_xattr_entry> entries;
    if (!acl_entries(acl, &entries)) return false;
    return std::none_of(entries.begin(), entries.end(), [](const posix_acl_xattr_entry& e) {
        const unsigned tag = le16toh(e.e_tag);
        return (tag == ACL_USER || tag == ACL_GROUP) && le32toh(e.e_id) == uint32_t(ACL_UNDEFINED_ID);
    });
}

// Whether id is one of the ids that the map of this process's user namespace (/proc/self/uid_map
// or gid_map: lines of first id inside, first id outside, count) gives it. An id the namespace
// does not map is shown as the overflow id, which is then not in the map either. Where the map
// cannot be read there is no namespace to speak of, and every id counts.
bool id_in_map(const char* map, unsigned long id) {
    FILE* f = std::fopen(map, "re");
    if (!f) return true;
    bool mapped = false;
    unsigned long inside = 0, outside = 0, count = 0;
    while (!mapped && std::fscanf(f, "%lu %lu %lu", &inside, &outside, &count) == 3)
        mapped = id >= inside && id - inside < count;
    std::fclose(f);
    return mapped;
}

} // namespace

bool kz_perms_of_file(const char* path, const struct stat& st, kz_file_attrs_t* out) {
    out->owner = st.st_uid;
    out->group = st.st_gid;
    out->mode = st.st_mode & 07777;
    return read_attribute(path, -1, ACCESS_ACL, &out->acl);
}

bool kz_perms_of_new_file(const char* folder, kz_file_attrs_t* out) {
    std::string given;
    if (!read_attribute(folder, -1, DEFAULT_ACL, &given)) return false;
    out->owner = 0;
    out->group = 0;
    if (!given.empty() && access_from_default(given, &out->acl, &out->mode)) return true;
    out->acl.clear();
    out->mode = NEW_FILE_MODE & ~current_umask();
    return true;
}

bool kz_perms_may_act_as_owner(const struct stat& st) {
    return holds(CAP_FOWNER) && id_in_map("/proc/self/uid_map", st.st_uid) &&
           id_in_map("/proc/self/gid_map", st.st_gid);
}

bool kz_perms_can_give(const struct stat& made, const kz_file_attrs_t& to) {
    // Giving a file away takes the capability, over ids the user namespace maps: an id it does
    // not map reads as the overflow id, which would be given in its place.
    const bool may_chown = holds(CAP_CHOWN) && id_in_map("/proc/self/uid_map", to.owner) &&
                           id_in_map("/proc/self/gid_map", to.group);
    const bool owner = made.st_uid == to.owner || may_chown;
    // The owner of a file may give it any group of their own.
    const bool group =
        made.st_gid == to.group || may_chown || (made.st_uid == geteuid() && in_group(to.group));
    return owner && group && acl_ids_known(to.acl);
}

int kz_perms_give(int fd, const kz_file_attrs_t& to, bool give_owner, bool new_file, int* error) {
    struct stat made;
    if (fstat(fd, &made) != 0) {
        *error = errno;
        return -1;
    }
    // A file system that fixes every file's owner and mode (exFAT, FAT) shows it on the file just
    // made: it is not the process's own, or it is open to more than it was made with.
    const bool fixed_by_fs = made.st_uid != geteuid() || (made.st_mode & 0777 & ~KZ_PRIVATE_MODE) != 0;
    // A refusal to change the mode of a file the process has just made, while it is still the one
    // it made (its own, or the file system's), comes from a file system that keeps no modes: a new
    // file then has the mode every file there has.
    auto mode_refused = [&](int why, bool as_made) {
        return new_file && (why == EPERM || why == EOPNOTSUPP) && (as_made || fixed_by_fs);
    };
    // The ACL and permission bits first, while the file is still the process's own: a change of
    // owner would take away the right to set them.
    std::string has;
    if (!read_attribute(nullptr, fd, ACCESS_ACL, &has)) {
        *error = errno;
        return -1;
    }
    if (has != to.acl) {
        // A file made in a folder with a default ACL took that ACL; one that is to have none loses it.
        const int rc = to.acl.empty() ? fremovexattr(fd, ACCESS_ACL)
                                      : fsetxattr(fd, ACCESS_ACL, to.acl.data(), to.acl.size(), 0);
        if (rc != 0 && !(to.acl.empty() && (errno == ENODATA || errno == EOPNOTSUPP))) {
            *error = errno;
            return -1;
        }
    }
    const mode_t plain = to.mode & 07777 & ~SET_ID_BITS;
    struct stat now;
    if (fstat(fd, &now) != 0) {
        *error = errno;
        return -1;
    }
    if ((now.st_mode & 07777) != plain && fchmod(fd, plain) != 0 && !mode_refused(errno, true)) {
        *error = errno;
        return -1;
    }
    // The owner and group it is to be given, where the process may set them (a user may give a
    // file only to a group of their own; root, to anyone).
    bool owner_kept = !give_owner || now.st_uid == to.owner;
    bool group_kept = !give_owner || now.st_gid == to.group;
    bool changed = false;
    if (!owner_kept || !group_kept) {
        if (fchown(fd, to.owner, to.group) == 0) {
            owner_kept = group_kept = changed = true;
        } else if (!group_kept && fchown(fd, uid_t(-1), to.group) == 0) {
            group_kept = changed = true;
        }
    }
    // A set-user or set-group bit is kept only with the owner or group it belongs to, and set
    // after them, as a change of owner clears it. The process may no longer own the file now:
    // a refusal here is said.
    mode_t ids = to.mode & SET_ID_BITS;
    if (!owner_kept) ids &= ~mode_t(S_ISUID);
    if (!group_kept) ids &= ~mode_t(S_ISGID);
    if (!ids && !changed) return 0;
    if (fstat(fd, &now) != 0) {
        *error = errno;
        return -1;
    }
    if ((now.st_mode & 07777) != (plain | ids) && fchmod(fd, plain | ids) != 0 &&
        !mode_refused(errno, !changed)) {
        *error = errno;
        return -1;
    }
    return 0;
}
