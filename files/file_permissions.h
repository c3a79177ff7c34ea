// What a written file is given: its owner, group, permission bits and access ACL. Each is tried on
// the file itself and the system's answer taken; nothing here works out beforehand what the system
// would allow. The writer (files/file_replace.h) reads here what the old file has and hands its
// temporary here to be given it.
#pragma once

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

// The mode a named temporary is made with: only its owner may read or write the new contents of
// what may be a private file on their way to it.
constexpr mode_t QV_PRIVATE_MODE = 0600;

// The owner, group, permission bits and access ACL a file is given.
struct qv_file_attrs_t {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    // The access ACL as the system keeps it (the system.posix_acl_access attribute) of a file
    // whose ACL says more than its mode; empty for one that has none.
    std::string acl;
};

// What the existing file path (its status st) has, into *out: false with errno when its ACL
// cannot be read (a file system without ACLs has none).
bool qv_perms_of_file(const char* path, const struct stat& st, qv_file_attrs_t* out);
// The same of the file open as fd.
bool qv_perms_of_fd(int fd, qv_file_attrs_t* out);

// The steps of qv_perms_give, in the order it takes them: the group before the permission bits, so
// that the bits meant for the old file's group never reach the group the file was made with; the
// ACL and the bits while the file is still the process's own, which root without CAP_FOWNER could
// no longer set once it has given the file away; the set-id bits last, as a change of owner takes
// them.
enum : unsigned {
    QV_GIVE_GROUP = 1u << 0,
    QV_GIVE_ACL = 1u << 1,
    QV_GIVE_MODE = 1u << 2,
    QV_GIVE_OWNER = 1u << 3,
    QV_GIVE_SET_ID = 1u << 4,
    QV_GIVE_ALL = (1u << 5) - 1,
};

// Gives the file open as fd the steps of `to` named in `steps`. A step is tried only where the file
// does not have what it gives already, so that a file system that gives every file one owner and
// mode (an exFAT stick) is asked nothing. Each step the system says it took is looked at again
// (the owner, group and mode read back, the ACL read back): one that did not take counts as refused
// (EPERM). 0, or -1 with the reason in *error at the first step that failed; the steps after it are
// not tried.
int qv_perms_give(int fd, const qv_file_attrs_t& to, unsigned steps, int* error);

// Whether a step failed because the system will not give the file that (EPERM, EINVAL for an id it
// cannot name, EOPNOTSUPP for an ACL where none is kept), rather than by a fault of the file: the
// writer then writes into the old file instead.
bool qv_perms_refused(int error);
