// Crash-safe replacement of a file: the new contents go to a temporary file in the folder of the
// one they replace, which is renamed over it only when every write and the sync succeeded. A file
// can be written whole from memory or streamed piece by piece.
#pragma once

#include "files/file_permissions.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include <sys/types.h>

// Writes data as the new contents of path: 0, or -1 with the C library's error number in *error.
// A symbolic link stays a link: its final target is what gets replaced. An existing file keeps its
// owner, group, permission bits and ACL; a new one gets what the system gives a new file in its
// folder. On failure the old file is left as it was and the temporary removed. See qv_replace_open
// for names that are no regular file and for files that are written straight into.
int qv_replace_file(const char* path, const void* data, size_t size, int* error);

// qv_replace_file, where a file not there yet (one just put aside, say) takes `as_new`: its
// owner, group, mode and ACL; where the system refuses the new file any of them (a file system
// that refuses chmod, root without CAP_CHOWN), it is saved as any new file is saved there, with
// what the system gives one. Null, or a name that exists, is written as qv_replace_file writes it.
int qv_replace_file_as(const char* path, const void* data, size_t size, const qv_file_attrs_t* as_new,
                       int* error);
// The file that a save to path replaces: path itself, or the final target of the symbolic links it
// names. A link that lies in /proc (also when reached as /dev/stdout or /dev/fd/N) is not followed
// further: its text names an open file, not a path. False when the links go round in circles or
// cannot be read.
bool qv_replace_target(const char* path, std::string* target);

// The descriptor of this process that path stands for, through its links (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N, /proc/PID/fd/N with the process's own id, /proc/thread-self/fd/N),
// or -1 for any other name, another process's descriptors among them.
int qv_own_descriptor(const char* path);

// A file being written as a stream, put in place by qv_replace_commit.
struct qv_replacing_file_t {
    FILE* f = nullptr;    // where the contents go; null when nothing is open
    std::string target;   // the file the commit replaces
    std::string temp;     // the temporary's name in the target's folder, while it has one
    bool unnamed = false; // the temporary has no name (O_TMPFILE) until the commit gives it one
    bool direct = false;  // written straight into the target, with no temporary
    int folder = -1;      // the target's folder, open while there is a temporary in it
    int slot = -1;        // the temporary's entry in the list of files/temporaries_list.h
    // What the temporary is given at the commit: the steps of qv_perms_give that could not come
    // before its contents, and what they give.
    qv_file_attrs_t becomes;
    unsigned at_commit = 0;
    bool old_there = false; // an old file is replaced: where the rename is refused, it is written into
    bool plain_new = false; // a new file, which takes what the system gives one there
    bool put_aside = false; // a new file given what a file put aside had, or where the system
                            // refuses that, what any new file there is given
    bool renamed = false;   // the commit's rename is made; the folder is still to be synced
    qv_replacing_file_t() = default;
    qv_replacing_file_t(const qv_replacing_file_t&) = delete;
    qv_replacing_file_t& operator=(const qv_replacing_file_t&) = delete;
    ~qv_replacing_file_t(); // abandons a file that was not committed
};

// Opens path for writing through w->f: 0, or -1 with the error number in *error (nothing is
// created then). A regular file, or a name not yet taken, is written to a new temporary file in
// the target's folder. Where the file system makes one, the temporary has no name (O_TMPFILE):
// nobody can open it while it is written, it is gone however the process ends, and it is made as
// any new file there is made, so that the system itself gives a new file its mode or the folder's
// default ACL. Over an old file it is first given, while it is empty, the old file's group, ACL,
// mode, owner and set-id bits. Where the file system makes no unnamed file (FAT, exFAT through
// FUSE, NFS), the temporary is named after the target, the process and a count ("a.ppm.PID-N.tmp",
// or "quillorvane-PID-N.tmp" where that name would be too long for the folder) and made private to
// its owner; it is given the old file's group, ACL and owner before its contents and its mode and
// set-id bits at the commit, and a new file what a file made there to be looked at was given.
// An existing file that the process may not write (by its effective ids) is refused with EACCES,
// as writing into it would be, and one marked append-only or immutable with EPERM.
// A name that stands for a descriptor the process holds (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N, /proc/PID/fd/N with the process's own id, /proc/thread-self/fd/N) is written
// through a duplicate of that descriptor, as it was opened: from its offset, appended where it
// appends, never truncated, and left open by the commit; a descriptor open for reading only is
// refused with EBADF, one not open with ENOENT.
// A name that already exists as something else (a device such as /dev/null, a FIFO) is written
// straight into, as a rename would put a plain file in its place; so is a folder, whose open then
// fails; and so is an existing file that the process may write where no temporary may take its
// place: in a folder where it may not create the temporary, where the system refuses the
// temporary the old file's group, ACL, mode, owner or set-id bits (files/file_permissions.h), in a
// folder marked append-only or immutable, or where the file is a mount point. Such a file is not
// written whole, as a failed write leaves it cut, and keeps its owner, group, mode and ACL. A
// name not yet taken in a folder marked append-only, where no temporary could be renamed or
// removed, is made under its own name and written straight into the same way.
int qv_replace_open(qv_replacing_file_t* w, const char* path, int* error,
                    const qv_file_attrs_t* as_new = nullptr);
// Flushes and syncs the stream, gives the temporary what was left for the commit, names it,
// renames it over the target and syncs the folder: 0, or -1 with the error number in *error.
// Where the system refuses the rename over an old file (another user's file in a sticky folder),
// or the temporary's mode or set-id bits, the contents are written into that file instead; where a
// named temporary of a new file cannot be given what a new file gets there, the file is made as the
// shell makes one and the contents written into it (listed for a stop until complete, removed when
// the copy fails). A file written so is synced. On failure the temporary is removed and an old file
// of that name stays as it was (a file written into is cut).
int qv_replace_commit(qv_replacing_file_t* w, int* error);
// Closes the stream and removes the temporary: the old file stays as it was.
void qv_replace_abandon(qv_replacing_file_t* w);
// Whether path could be opened and saved by qv_replace_open now: 0, or -1 with the error number in
// *error. Takes the open's own first steps (a temporary beside the target, given what the old file
// has) and the commit's (the mode and set-id bits of a named temporary, tried once its name is gone)
// and drops them (for a name written straight into, asks for write access; for a descriptor the
// process holds, whether it was opened for writing); leaves nothing behind and does not touch a
// file of that name.
int qv_replace_check(const char* path, int* error);
