// Crash-safe replacement of a file: the new contents go to a temporary file beside the one they
// replace, which is renamed over it only when every write, the sync and the close succeeded. A
// file can be written whole from memory or streamed piece by piece.
#pragma once

#include "files/file_permissions.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include <sys/types.h>

// Writes data as the new contents of path: 0, or -1 with the C library's error number in *error
// (0 when a write came up short without one). A symbolic link stays a link: its final target is
// what gets replaced. An existing file keeps its permission bits and ACL, and its owner and group
// where the process may set them; a new one gets what the system gives a new file in its folder
// (files/file_permissions.h). On failure the old file is left as it was and the temporary
// removed. See kz_replace_open for names that are no regular file and for files that are written
// straight into.
int kz_replace_file(const char* path, const void* data, size_t size, int* error);

// kz_replace_file, where a file not there yet (one just put aside, say) takes `as_new`: its
// owner, group, mode and ACL; where the new file could not be given that owner or group, nothing
// is written (EPERM). Null, or a name that exists, is written as kz_replace_file writes it.
int kz_replace_file_as(const char* path, const void* data, size_t size, const kz_file_attrs_t* as_new,
                       int* error);
// The file that a save to path replaces: path itself, or the final target of the symbolic links it
// names. A link that lies in /proc (also when reached as /dev/stdout or /dev/fd/N) is not followed
// further: its text names an open file, not a path. False when the links go round in circles or
// cannot be read.
bool kz_replace_target(const char* path, std::string* target);

// The descriptor of this process that path stands for, through its links (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N, /proc/PID/fd/N with the process's own id, /proc/thread-self/fd/N),
// or -1 for any other name, another process's descriptors among them.
int kz_own_descriptor(const char* path);

// A file being written as a stream, put in place by kz_replace_commit.
struct kz_replacing_file_t {
    FILE* f = nullptr;  // where the contents go; null when nothing is open
    std::string target; // the file the commit replaces
    std::string temp;   // the temporary's name in the target's folder; empty when written straight in
    int folder = -1;    // the target's folder, open while there is a temporary in it
    int slot = -1;      // the temporary's entry in the list kz_replace_remove_temps walks
    // What the temporary, private to its owner while it is written, becomes at the commit: this
    // mode and ACL, and with give_owner this owner and group too (else the ones it was made with).
    kz_file_attrs_t becomes;
    bool give_owner = false;
    bool new_file = false; // no old file: a file system that keeps no modes of its own may refuse the mode
    kz_replacing_file_t() = default;
    kz_replacing_file_t(const kz_replacing_file_t&) = delete;
    kz_replacing_file_t& operator=(const kz_replacing_file_t&) = delete;
    ~kz_replacing_file_t(); // abandons a file that was not committed
};

// Opens path for writing through w->f: 0, or -1 with the error number in *error (nothing is
// created then). A regular file, or a name not yet taken, is written to a new temporary file beside
// the target, which only its owner may read or write until the commit gives it the target's
// permission bits, ACL, owner and group (a new file: what the folder gives a new file, or
// as_new's). The temporary is named after the target, the process and a count
// ("a.ppm.PID-N.tmp"); where that name would be too long for the folder, it takes a short name of
// its own ("quillorvane-PID-N.tmp").
// An existing file that the process may not write (by its effective ids) is refused with EACCES,
// as writing into it would be, and one marked append-only or immutable with EPERM.
// A name that stands for a descriptor the process holds (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N, /proc/PID/fd/N with the process's own id, /proc/thread-self/fd/N) is written
// through a duplicate of that descriptor, as it was opened: from its offset, appended where it
// appends, never truncated, and left open by the commit; a descriptor open for reading only is
// refused with EBADF, one not open with ENOENT.
// A name that already exists as something else (a device such as /dev/null, a FIFO) is written
// straight into, as a rename would put a plain file in its place; so is a folder, whose open then
// fails; and so is an existing file that the process may write where the rename could not replace
// it: in a folder where it may not create the temporary, in a sticky folder (as /tmp is) where
// neither the file nor the folder is the process's and it may not override that, in a folder
// marked append-only or immutable, where the file is a mount point, or where a file in its place
// could not be given its owner, group or ACL (files/file_permissions.h). Such a file is not
// written whole, as a failed write leaves it cut, and keeps its owner, group, mode and ACL. A name not yet
// taken in a folder marked append-only, where no temporary could be renamed or removed, is made under its own
// name and written straight into the same way.
int kz_replace_open(kz_replacing_file_t* w, const char* path, int* error,
                    const kz_file_attrs_t* as_new = nullptr);
// Flushes, syncs and closes the stream and renames the temporary over the target: 0, or -1 with
// the error number in *error (0 when a write came up short without one). On failure the temporary
// is removed and an old file of that name stays as it was.
int kz_replace_commit(kz_replacing_file_t* w, int* error);
// Closes the stream and removes the temporary: the old file stays as it was.
void kz_replace_abandon(kz_replacing_file_t* w);
// Whether path could be opened by kz_replace_open now: 0, or -1 with the error number in *error.
// Creates and removes a temporary beside the target, private as a stream's is (for a name written
// straight into, asks for write access; for a descriptor the process holds, whether it was opened
// for writing); leaves nothing behind and does not touch a file of that name.
int kz_replace_check(const char* path, int* error);
// Removes the temporary file of every stream still open. Safe to call from a signal handler. A
// temporary is listed before it is created, with every signal blocked in the creating thread, so
// no temporary exists that this walk could miss.
void kz_replace_remove_temps();
// The same, for good, from a handler that ends the process right after: a temporary being created
// on another thread is waited for and removed, and from now on a thread that would create one, or
// whose commit fails by the removal, waits for the end of the process instead of going on.
void kz_replace_stop();

// A file of the caller's own, made empty and exclusively under `name` in the open folder `folder`
// (kept open until the removal below), listed before it exists as a temporary is, so that a stop
// takes it away too: its entry in the list, or -1 with the error number in *error (nothing made).
int kz_replace_make_listed(int folder, const char* name, int* error);
// Removes the file kz_replace_make_listed made and gives up its entry: 0, or -1 with the error
// number in *error (the entry is given up either way).
int kz_replace_remove_listed(int slot, int* error);
