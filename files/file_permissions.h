// What a written file is given: its owner, group, permission bits and access ACL. A file saved
// over an old one gets exactly the old one's; a new file gets what the system gives any new file
// in its folder (the folder's default ACL, or the umask); a file system that fixes every file's
// owner and mode itself keeps them. The writer (files/file_replace.h) asks here what a file is to
// have when it plans a write, and hands its temporary here at the commit.
#pragma once

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

// The mode a temporary is made with: only its owner may read or write the new contents of what
// may be a private file on their way to it.
constexpr mode_t KZ_PRIVATE_MODE = 0600;

// The owner, group, permission bits and access ACL a file is given.
struct kz_file_attrs_t {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    // The access ACL as the system keeps it (the system.posix_acl_access attribute) of a file
    // whose ACL says more than its mode; empty for one that has none.
    std::string acl;
};

// What the existing file path (its status st) has, into *out: false with errno when its ACL
// cannot be read (a file system without ACLs has none).
bool kz_perms_of_file(const char* path, const struct stat& st, kz_file_attrs_t* out);

// The mode and ACL the system gives a file made in `folder` with the C library's default of
// 0666: the folder's default ACL where it has one (no umask applies then), else 0666 less the
// umask. The owner and group are the ones the file is made with. False with errno when the
// folder's default ACL cannot be read.
bool kz_perms_of_new_file(const char* folder, kz_file_attrs_t* out);

// Whether the process may act as the owner of the file whose status is st (replace another
// user's file in a sticky folder): it holds that capability, and the file's owner and group are
// ids of its user namespace, without which the system does not grant it over that file.
bool kz_perms_may_act_as_owner(const struct stat& st);

// Whether a file the process has just made, whose status is `made`, can be given `to`'s owner,
// group and ACL: it has them already (a file system that fixes owners gives every file one), or
// the process may set them (a user may give their file only a group of their own; giving it away
// takes root's power over owners, and in a user namespace only to ids the namespace maps; an ACL
// naming an id the namespace does not map cannot be set).
bool kz_perms_can_give(const struct stat& made, const kz_file_attrs_t& to);

// Gives the file open as fd (a temporary of the process's own, still private) what `to` says:
// its ACL and permission bits while the file is the process's, then with give_owner its owner and
// group where the process may set them, then the set-id bits that belong to them (a change of
// owner clears them). What the file already has is not set again; where the file system fixes
// every file's owner and mode itself (a FAT stick), a new file keeps the mode it refuses to
// change; a file saved over an old one whose mode cannot be given fails. 0, or -1 with the error
// number in *error.
int kz_perms_give(int fd, const kz_file_attrs_t& to, bool give_owner, bool new_file, int* error);
