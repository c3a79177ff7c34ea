// Crash-safe file replacement that keeps symbolic links, and leaves devices alone: the new contents
// go to a temporary without a name where the file system makes one, named and renamed over the
// old file at the commit. What the temporary is given is files/file_permissions.cpp's to do; here
// each of its answers chooses between replacing the file and writing into it.
#include "files/file_replace.h"

#include "files/file_permissions.h"
#include "files/temporaries_list.h"

#include <atomic>
#include <cassert>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// The most links followed before a path is taken to loop (the kernel's own limit).
constexpr int LINK_DEPTH = 40;
// Names tried for a temporary before giving up, when others of that name already exist.
constexpr int TEMP_ATTEMPTS = 100;
// The temporary's own name where the target's name leaves no room for the long one.
const char* const SHORT_TEMP_PREFIX = "quillorvane-";
// What a new file, the unnamed temporary and the probe of a new file's mode are made with; the
// system applies the umask or the folder's default ACL, as to any file the C library's fopen makes.
constexpr mode_t NEW_FILE_MODE = 0666;
// Digits of a descriptor's name in /proc.
const char* const DIGITS = "0123456789";
// Bytes moved at a time where the contents are copied from the temporary into the file itself.
constexpr size_t COPY_BLOCK = 1 << 16;

std::atomic<unsigned> temp_serial{0};

// The folder that holds name, and its name there.
std::string folder_of(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
}

std::string name_in_folder(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Whether name lies in /proc, wherever it was reached from (/dev/stdout and /dev/fd lead there):
// a link there names an open file, and its text is no path to rename over.
bool in_proc(const std::string& name) {
    struct statfs fs;
    return statfs(folder_of(name).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The descriptor of this process that the entry `name` of a folder in /proc stands for, or -1:
// the folder is this process's descriptor folder, reached as /proc/self/fd, /dev/fd,
// /proc/PID/fd or through one of its threads (/proc/thread-self/fd), which share the
// descriptors. Another process's descriptors are no descriptors of this one.
int held_descriptor(const std::string& folder, const std::string& name) {
    if (name.empty() || name.size() > 9 || name.find_first_not_of(DIGITS) != std::string::npos) return -1;
    char real[PATH_MAX], self[PATH_MAX];
    if (!realpath(folder.c_str(), real) || !realpath("/proc/self", self)) return -1;
    const std::string at = real, own = self, tasks = own + "/task/", tail = "/fd";
    if (at != own + tail) {
        const bool in_tasks = at.size() > tasks.size() + tail.size() &&
                              at.compare(0, tasks.size(), tasks) == 0 &&
                              at.compare(at.size() - tail.size(), tail.size(), tail) == 0;
        if (!in_tasks) return -1;
        const std::string thread = at.substr(tasks.size(), at.size() - tail.size() - tasks.size());
        if (thread.find_first_not_of(DIGITS) != std::string::npos) return -1;
    }
    return std::atoi(name.c_str());
}

// The file attributes of name that the system reports (append-only, immutable, mount root), as
// far as it knows them; 0 where it cannot tell.
uint64_t attributes_of(const std::string& name, uint64_t wanted) {
    struct statx sx;
    if (statx(AT_FDCWD, name.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS, &sx) != 0) return 0;
    return sx.stx_attributes & sx.stx_attributes_mask & wanted;
}

// Where a write to path goes: the target file, and whether it is written straight into (the name
// exists and is no regular file, lies in /proc, or names a file the rename could not replace),
// through a descriptor the process holds, or through a temporary, with what an existing file has.
struct Plan {
    std::string target;
    std::string folder; // the target's folder and its name there
    std::string name;
    bool direct = false;
    bool is_folder = false;
    bool create = false; // a new file made under its own name: no temporary could be renamed to it
    bool exists = false; // an existing regular file that the process may write
    int held = -1;       // the descriptor of this process that the name stands for
    qv_file_attrs_t attrs;
};

// A descriptor is written as it was opened, so it must have been opened for writing.
bool plan_held(int held, Plan* plan, int* error) {
    const int flags = fcntl(held, F_GETFL);
    if (flags < 0) {
        *error = errno == EBADF ? ENOENT : errno; // closed since the name was looked up
        return false;
    }
    if ((flags & O_PATH) || (flags & O_ACCMODE) == O_RDONLY) {
        *error = EBADF; // what a write through it would say
        return false;
    }
    plan->direct = true;
    plan->held = held;
    return true;
}

// The marks the system keeps on the plan's existing regular file and its folder: *direct where
// they say that no temporary can take the file's place, and it is written straight into; false
// with *error for a file that can be neither replaced nor cut short and rewritten. These are
// asked of the system (statx) before anything is made, as acting first cannot be undone there: a
// temporary named in a folder marked append-only could never be removed again.
bool marks_allow(const Plan& plan, bool* direct, int* error) {
    const uint64_t marks =
        attributes_of(plan.target, STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE | STATX_ATTR_MOUNT_ROOT);
    if (marks & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE)) {
        *error = EPERM;
        return false;
    }
    // A file mounted over the name (a bound file) cannot be renamed over (EBUSY), and is written
    // into from the start rather than copied into at the end. (Its device is no sign of that: a
    // file of a layered file system may show a layer's device.)
    *direct = (marks & STATX_ATTR_MOUNT_ROOT) != 0 ||
              attributes_of(plan.folder, STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE) != 0;
    return true;
}

bool plan_write(const char* path, Plan* plan, int* error) {
    *error = 0;
    if (!path || !*path) {
        *error = ENOENT; // what the system says of an empty name
        return false;
    }
    errno = 0;
    if (!qv_replace_target(path, &plan->target)) {
        *error = errno ? errno : ELOOP;
        return false;
    }
    plan->folder = folder_of(plan->target);
    plan->name = name_in_folder(plan->target);
    struct stat named;
    if (stat(path, &named) != 0) {
        if (errno != ENOENT) {
            *error = errno;
            return false;
        }
        plan->direct = in_proc(plan->target);
        if (!plan->direct && plan->name.empty()) {
            *error = EISDIR; // a name ending in a slash asks for a folder
            return false;
        }
        // A folder marked append-only takes new names but lets none be removed or renamed: a
        // temporary named there could neither become the file nor be taken away again, so the
        // file is made under its own name and written straight into.
        if (!plan->direct && attributes_of(plan->folder, STATX_ATTR_APPEND))
            plan->direct = plan->create = true;
        return true; // a new file
    }
    if (in_proc(plan->target)) {
        const int held = held_descriptor(plan->folder, plan->name);
        if (held >= 0) return plan_held(held, plan, error);
    }
    struct stat target;
    // What the name opens must be the very file the rename would replace; where the two differ
    // (a link through /proc, say) the rename would miss it, so it is written straight into.
    plan->direct = !S_ISREG(named.st_mode) || in_proc(plan->target) ||
                   stat(plan->target.c_str(), &target) != 0 || target.st_dev != named.st_dev ||
                   target.st_ino != named.st_ino;
    plan->is_folder = S_ISDIR(named.st_mode);
    if (plan->direct) return true;
    // A file the user may not write stays theirs to keep: a rename in a folder they may write
    // would replace it all the same. Root may write any file.
    if (faccessat(AT_FDCWD, plan->target.c_str(), W_OK, AT_EACCESS) != 0) {
        *error = errno;
        return false;
    }
    if (!marks_allow(*plan, &plan->direct, error)) return false;
    plan->exists = true;
    // A file written straight into keeps what it has by itself.
    if (!plan->direct && !qv_perms_of_file(plan->target.c_str(), named, &plan->attrs)) {
        *error = errno;
        return false;
    }
    return true;
}

// The temporary's name in the folder: the long one names the file it belongs to.
std::string temp_name(const std::string& name, bool short_form, long pid, unsigned serial) {
    const std::string tail = std::to_string(pid) + "-" + std::to_string(serial) + ".tmp";
    return short_form ? SHORT_TEMP_PREFIX + tail : name + "." + tail;
}

// Gives a fresh temporary's name in the folder to what make(name) puts there, as listed_as does:
// make's result, or -1 with *error when no name could be made (nothing is listed then).
template <typename Make>
int make_listed(int folder, const std::string& name, std::string* temp, int* slot, int* error, Make make) {
    const qv_signals_blocked blocked;
    const long pid = long(getpid());
    bool short_form = false;
    *error = 0;
    for (int attempt = 0; attempt < TEMP_ATTEMPTS; attempt++) {
        *temp = temp_name(name, short_form, pid, temp_serial.fetch_add(1));
        if (temp->size() > NAME_MAX && !short_form) {
            short_form = true;
            continue;
        }
        const int made = qv_temps_listed_as(folder, *temp, slot, make);
        if (made >= 0) return made;
        *error = errno;
        // The folder's limit may be below the usual one: the short name is tried once.
        if (*error == ENAMETOOLONG && !short_form) {
            short_form = true;
            continue;
        }
        if (*error != EEXIST) break;
    }
    temp->clear();
    return -1;
}

// A named file of the process's own in the folder, made with `mode`, open for reading and writing.
int make_named(int folder, const std::string& name, mode_t mode, std::string* temp, int* slot, int* error) {
    return make_listed(folder, name, temp, slot, error, [&](const char* at) {
        return openat(folder, at, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    });
}

// The name of the descriptor fd in /proc, through which the commit links a file that has none.
std::string proc_name(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Whether the system refuses an unnamed file in the folder itself rather than refusing any file
// there: a file system without them (FAT, exFAT through FUSE, NFS) says EOPNOTSUPP, a kernel that
// predates them EISDIR (it takes the request for a folder opened for writing).
bool unnamed_refused(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

// A file without a name in the folder, open for reading and writing: its descriptor, or -1 with
// *error. It can be named later only through /proc: where that is missing, it is refused as a
// file system refuses one.
int make_unnamed(int folder, int* error) {
    const int fd = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, NEW_FILE_MODE);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    if (faccessat(AT_FDCWD, proc_name(fd).c_str(), F_OK, 0) != 0) {
        close(fd);
        *error = EOPNOTSUPP;
        return -1;
    }
    return fd;
}

// What the system gives a new file in the folder (its mode and ACL), asked of an empty file made
// there as any new file is made, looked at and removed.
bool probe_new_file(int folder, const std::string& name, qv_file_attrs_t* out, int* error) {
    std::string probe;
    int slot = -1;
    const int fd = make_named(folder, name, NEW_FILE_MODE, &probe, &slot, error);
    if (fd < 0) return false;
    const bool ok = qv_perms_of_fd(fd, out);
    if (!ok) *error = errno;
    close(fd);
    unlinkat(folder, probe.c_str(), 0);
    qv_temps_release(slot);
    return ok;
}

// Why no temporary could be made in a folder where an existing file may still be written into.
bool folder_refuses_files(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// Why a rename over the old file is refused where the file may still be written into: another
// user's file in a sticky folder (EPERM; whether the system allows that rename cannot be asked
// without making it), a file mounted over its name (EBUSY), or a security module's EACCES.
bool rename_refused(int error) {
    return error == EPERM || error == EACCES || error == EBUSY;
}

void close_folder(qv_replacing_file_t* w) {
    if (w->folder >= 0) close(w->folder);
    w->folder = -1;
}

// How a write that replaces the file begins.
enum class Start {
    TEMP,     // a temporary is open, given what it could be before its contents
    INTO_OLD, // the system refused what a temporary in the file's place needs: written into
    AS_NEW,   // the system refused what a file put aside had: saved as a new file there is
    FAILED,   // *error says why
};

// Makes the temporary a write to the plan's file goes to, into *fd, given what `to` says (the old
// file's, or a file put aside's; null for a new file, which takes what the system gives one). An
// unnamed temporary is given all of it now, while it is empty and nobody can open it, and the
// set-id bits, which the writes of a process without CAP_FSETID take, again at the commit. A named
// one, which others could open by its name, stays private to its owner while it is written where
// it stays the process's: it is given now its group (which its private mode keeps out) and its ACL
// (which admits only whom the old file admits), and its mode at the commit.
Start start_temp(qv_replacing_file_t* w, const Plan& plan, const qv_file_attrs_t* to, int* fd, int* error) {
    assert(w->f == nullptr && w->temp.empty() && w->slot < 0 && w->folder < 0);
    // The temporary is made and renamed within the folder itself, so that only the names in it
    // need to fit, not the whole path once more.
    w->folder = open(plan.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (w->folder < 0) {
        *error = errno;
        return Start::FAILED;
    }
    unsigned now = 0;
    int made = make_unnamed(w->folder, error);
    if (made >= 0) {
        w->unnamed = true;
        if (to) {
            now = QV_GIVE_ALL;
            w->at_commit = QV_GIVE_SET_ID;
        }
    } else if (unnamed_refused(*error)) {
        if (to || probe_new_file(w->folder, plan.name, &w->becomes, error))
            made = make_named(w->folder, plan.name, QV_PRIVATE_MODE, &w->temp, &w->slot, error);
        if (!to) {
            w->at_commit = QV_GIVE_ACL | QV_GIVE_MODE;
            w->plain_new = true;
        }
    }
    if (made < 0) {
        qv_replace_abandon(w);
        return plan.exists && folder_refuses_files(*error) ? Start::INTO_OLD : Start::FAILED;
    }
    struct stat made_as;
    if (to && !w->unnamed && plan.exists && (fstat(made, &made_as) != 0 || made_as.st_uid != to->owner)) {
        // To be given away: its mode first, while the process may still give it (root without
        // CAP_FOWNER), which opens it only to whom the old file admits.
        now = QV_GIVE_ALL & ~QV_GIVE_SET_ID;
        w->at_commit = QV_GIVE_SET_ID;
    } else if (to && !w->unnamed) {
        // A file put aside has no old file to be written into, so its owner can wait until after
        // its mode, given at the commit: root without CAP_FOWNER may then give it both.
        now = QV_GIVE_GROUP | QV_GIVE_ACL;
        w->at_commit = QV_GIVE_MODE | QV_GIVE_SET_ID | (plan.exists ? 0u : QV_GIVE_OWNER);
    }
    if (to) w->becomes = *to;
    w->put_aside = to && !plan.exists;
    if (now && qv_perms_give(made, *to, now, error) != 0) {
        close(made);
        qv_replace_abandon(w);
        // A new file in the old one's place would not have what the old one has: the old file is
        // written into, and so keeps it all, as a shell's redirection keeps it. A file put aside
        // is not there to be written into, and its contents are kept aside whatever the new file
        // gets: the new file is saved as any new file is saved there.
        if (!qv_perms_refused(*error)) return Start::FAILED;
        return plan.exists ? Start::INTO_OLD : Start::AS_NEW;
    }
    w->old_there = plan.exists;
    *fd = made;
    return Start::TEMP;
}

// Syncs the entry a rename or a new name made in the folder, so that a save said to be done is
// still there after a power cut: the folder itself (its whole file system where the folder keeps
// no sync of its own, EINVAL), or where it cannot be opened for that (a folder the process may
// search but not read), every file system.
bool sync_folder(int folder, int* error) {
    const int d = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) {
        if (errno != EACCES && errno != EPERM) {
            *error = errno;
            return false;
        }
        sync();
        return true;
    }
    int rc = fsync(d);
    if (rc != 0 && errno == EINVAL) rc = syncfs(d);
    const int why = errno;
    close(d);
    if (rc != 0) {
        *error = why;
        return false;
    }
    return true;
}

// Writes all of buf to out, taking a short write as a part done and writing the rest: false with
// the error of the write that failed (ENOSPC for a full disk, not a count that came up short).
bool write_all(int out, const char* buf, size_t size, int* error) {
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(out, buf + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of a regular file that takes nothing and says nothing has no reason of its own.
            *error = n < 0 ? errno : EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Writes the whole temporary open as fd into the target, made anew (`create`, as the shell's
// redirection makes a new file) or cut short first, and syncs it: 0, or -1 with *error. A file
// made here is listed for removal at a stop until it is complete, and removed when its copy fails,
// so that no part of a new file is left behind; an old file written into is left cut.
bool copy_into_target(qv_replacing_file_t* w, int fd, bool create, int* error) {
    const std::string name = name_in_folder(w->target);
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (create ? O_CREAT | O_EXCL : O_TRUNC);
    int slot = -1;
    int out = -1;
    if (create) {
        const qv_signals_blocked blocked;
        out = qv_temps_listed_as(w->folder, name, &slot,
                                 [&](const char* at) { return openat(w->folder, at, flags, NEW_FILE_MODE); });
    } else {
        out = openat(w->folder, name.c_str(), flags, NEW_FILE_MODE);
    }
    if (out < 0) {
        *error = errno;
        return false;
    }
    char buf[COPY_BLOCK];
    bool ok = true;
    for (off_t at = 0; ok;) {
        const ssize_t n = pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        if (n < 0) {
            *error = errno;
            ok = false;
            break;
        }
        ok = write_all(out, buf, size_t(n), error);
        at += n;
    }
    // The contents on the disk before the save is said to be done; a new name in the folder too.
    if (ok && fsync(out) != 0) {
        *error = errno;
        ok = false;
    }
    if (close(out) != 0 && ok) {
        *error = errno;
        ok = false;
    }
    if (ok && create) ok = sync_folder(w->folder, error);
    // A stop's handler removed the file on another thread, and ends the process: it is not saved.
    if (slot >= 0 && qv_temps_stopped()) qv_temps_wait_for_the_end();
    if (!ok && create) unlinkat(w->folder, name.c_str(), 0);
    qv_temps_release(slot);
    return ok;
}

// Removes the named temporary open as fd, and gives up its entry. In a sticky folder only the
// owner of a name may remove it: a temporary given the old file's owner is taken back first.
void remove_temp(qv_replacing_file_t* w, int fd) {
    if (w->temp.empty()) return;
    if (unlinkat(w->folder, w->temp.c_str(), 0) != 0 && errno == EPERM &&
        fchown(fd, geteuid(), gid_t(-1)) == 0)
        unlinkat(w->folder, w->temp.c_str(), 0);
    qv_temps_release(w->slot);
    w->slot = -1;
    w->temp.clear();
}

// The fallback of a save over an old file that no temporary may replace after all (the system
// refused the rename, or a step of the commit): the contents are written into the old file, and
// the temporary goes whether that worked or not.
bool copy_into_old(qv_replacing_file_t* w, int fd, int* error) {
    const bool ok = copy_into_target(w, fd, false, error);
    remove_temp(w, fd);
    return ok;
}

// A file saved in place of one put aside whose temporary could not take at the commit what that
// file had: it is given instead what any new file in the folder is given (asked of a file made
// there), as the temporary of a new file is; the old contents stay where they were put aside.
// TEMP where that was given and the commit goes on; AS_NEW where the system refuses that too, or
// the temporary is no longer the process's to change (given away before the refusal); FAILED with
// *error for a fault.
Start give_as_new(qv_replacing_file_t* w, int fd, int* error) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *error = errno;
        return Start::FAILED;
    }
    if (st.st_uid != geteuid()) return Start::AS_NEW;
    qv_file_attrs_t fresh;
    if (!probe_new_file(w->folder, name_in_folder(w->target), &fresh, error)) return Start::FAILED;
    if (qv_perms_give(fd, fresh, QV_GIVE_GROUP | QV_GIVE_ACL | QV_GIVE_MODE, error) == 0) return Start::TEMP;
    return qv_perms_refused(*error) ? Start::AS_NEW : Start::FAILED;
}

// The last fallback of a file saved in place of one put aside: made under its own name as the
// shell's redirection makes a new file, and the temporary removed whether that worked or not
// (taken back first where it was given away in a sticky folder).
bool copy_as_new(qv_replacing_file_t* w, int fd, int* error) {
    const bool ok = copy_into_target(w, fd, true, error);
    remove_temp(w, fd);
    return ok;
}

// Gives the unnamed temporary open as fd a temporary's name in the folder, through /proc, listed
// for removal as a named temporary is.
bool name_unnamed(qv_replacing_file_t* w, int fd, int* error) {
    const std::string self = proc_name(fd);
    return make_listed(w->folder, name_in_folder(w->target), &w->temp, &w->slot, error, [&](const char* at) {
               return linkat(AT_FDCWD, self.c_str(), w->folder, at, AT_SYMLINK_FOLLOW);
           }) == 0;
}

// The commit of a temporary whose contents are all written: what it had left to be given, its
// contents on the disk, its name, and the rename over the target; where the system refuses the
// rename of an old file, the contents go into that file instead, as they would have from the start
// had the refusal been known.
bool finish_temp(qv_replacing_file_t* w, int fd, int* error) {
    if (w->at_commit && qv_perms_give(fd, w->becomes, w->at_commit, error) != 0) {
        if (!qv_perms_refused(*error)) return false;
        // An old file whose temporary cannot take its mode or set-id bits (a file system that
        // refuses chmod, or says yes and keeps none) is written into, as at a refusal before the
        // contents. A new file whose temporary cannot take what the system gives a new file there
        // is made as the shell's redirection makes it, with just that.
        if (w->old_there) return copy_into_old(w, fd, error);
        if (w->put_aside) {
            const Start as_new = give_as_new(w, fd, error);
            if (as_new == Start::FAILED) return false;
            if (as_new == Start::AS_NEW) return copy_as_new(w, fd, error);
        } else {
            return w->plain_new && copy_into_target(w, fd, true, error);
        }
    }
    // The data must be on the disk before the name points at it, or a crash could leave an
    // empty file where the old one was.
    if (fsync(fd) != 0) {
        *error = errno;
        return false;
    }
    if (w->unnamed && !name_unnamed(w, fd, error)) return false;
    assert(!w->temp.empty() && w->slot >= 0);
    const std::string name = name_in_folder(w->target);
    if (renameat(w->folder, w->temp.c_str(), w->folder, name.c_str()) == 0) {
        // The name now is the file's: there is no temporary left to remove.
        qv_temps_release(w->slot);
        w->slot = -1;
        w->temp.clear();
        // The folder is synced once the file is closed (qv_replace_commit).
        w->renamed = true;
        return true;
    }
    *error = errno;
    // The temporary was removed by a stopping signal's handler, which ends the process.
    if (qv_temps_stopped()) qv_temps_wait_for_the_end();
    if (!w->old_there || !rename_refused(*error)) return false;
    return copy_into_old(w, fd, error);
}

} // namespace

bool qv_replace_target(const char* path, std::string* target) {
    std::string at = path;
    for (int depth = 0; depth < LINK_DEPTH; depth++) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || in_proc(at)) {
            *target = at;
            return true;
        }
        char link[4096];
        const ssize_t n = readlink(at.c_str(), link, sizeof link - 1);
        if (n < 0 || size_t(n) >= sizeof link - 1) return false;
        link[n] = '\0';
        if (link[0] == '/') {
            at = link;
        } else {
            // A relative target is relative to the folder that holds the link.
            const size_t slash = at.rfind('/');
            at = (slash == std::string::npos ? std::string() : at.substr(0, slash + 1)) + link;
        }
    }
    errno = ELOOP;
    return false;
}

int qv_own_descriptor(const char* path) {
    std::string target;
    if (!path || !qv_replace_target(path, &target) || !in_proc(target)) return -1;
    return held_descriptor(folder_of(target), name_in_folder(target));
}

qv_replacing_file_t::~qv_replacing_file_t() {
    qv_replace_abandon(this);
}

int qv_replace_open(qv_replacing_file_t* w, const char* path, int* error, const qv_file_attrs_t* as_new) {
    qv_replace_abandon(w);
    Plan plan;
    if (!plan_write(path, &plan, error)) return -1;
    w->target = plan.target;
    // What the file is to have: the old file's, as_new's for a file not there yet, or (none) what
    // the system gives a new file in that folder.
    qv_file_attrs_t put_aside;
    if (as_new) {
        put_aside = *as_new;
        put_aside.mode &= 07777;
    }
    const qv_file_attrs_t* to = plan.exists ? &plan.attrs : as_new ? &put_aside : nullptr;
    int fd = -1;
    if (!plan.direct) {
        Start start = start_temp(w, plan, to, &fd, error);
        // What the file put aside had is refused to the new file: it is saved as any new file
        // there is saved, and the old contents stay where they were put aside.
        if (start == Start::AS_NEW) start = start_temp(w, plan, nullptr, &fd, error);
        assert(start != Start::AS_NEW);
        if (start == Start::FAILED) return -1;
        plan.direct = start == Start::INTO_OLD;
    }
    w->direct = plan.direct;
    if (plan.held >= 0) {
        // What the process printed there before comes first.
        for (FILE* stream : {stdout, stderr})
            if (stream && fileno(stream) == plan.held) std::fflush(stream);
        // A duplicate shares the offset and the append mode of the descriptor, and closing it
        // leaves the descriptor open.
        fd = fcntl(plan.held, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            *error = errno;
            return -1;
        }
    } else if (plan.create) {
        fd = open(plan.target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, NEW_FILE_MODE);
        if (fd < 0) {
            *error = errno;
            return -1;
        }
    } else if (plan.direct) {
        // The name exists: it is not created (an open that may create is refused for another
        // user's file in a sticky folder where the system protects such files). A terminal named
        // here is written to, never taken as the process's own.
        fd = open(path, O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            *error = errno;
            return -1;
        }
    }
    w->f = fdopen(fd, "wb");
    if (!w->f) {
        *error = errno;
        close(fd);
        qv_replace_abandon(w);
        return -1;
    }
    return 0;
}

int qv_replace_commit(qv_replacing_file_t* w, int* error) {
    *error = 0;
    if (!w->f) {
        *error = EBADF;
        return -1;
    }
    bool ok = true;
    errno = 0;
    if (std::fflush(w->f) != 0 || std::ferror(w->f)) {
        ok = false;
        // A write that failed before the commit, and that its caller went past, leaves the stream
        // marked but no reason: the save fails all the same, never with no error.
        *error = errno ? errno : EIO;
    }
    if (ok && !w->direct) ok = finish_temp(w, fileno(w->f), error);
    // A temporary left by a failure goes while it is still open, so that one given away can be
    // taken back to be removed.
    if (!ok) remove_temp(w, fileno(w->f));
    if (std::fclose(w->f) != 0 && ok) {
        ok = false;
        *error = errno;
    }
    w->f = nullptr;
    // The rename (and the link of an unnamed temporary before it) is on the disk only once the
    // folder is: until then a power cut may bring back the old file, or no file.
    if (ok && w->renamed && !sync_folder(w->folder, error)) ok = false;
    // Whatever became of the temporary (renamed, or left behind by a copy into the file), none
    // is kept.
    qv_replace_abandon(w);
    return ok ? 0 : -1;
}

void qv_replace_abandon(qv_replacing_file_t* w) {
    if (w->f) {
        remove_temp(w, fileno(w->f));
        std::fclose(w->f);
    }
    w->f = nullptr;
    if (!w->temp.empty()) unlinkat(w->folder, w->temp.c_str(), 0);
    // The slot goes before the folder, whose descriptor a handler may still be using.
    qv_temps_release(w->slot);
    w->slot = -1;
    w->temp.clear();
    close_folder(w);
    w->unnamed = w->direct = w->old_there = w->plain_new = w->put_aside = w->renamed = false;
    w->at_commit = 0;
    w->becomes = qv_file_attrs_t();
}

int qv_replace_check(const char* path, int* error) {
    Plan plan;
    if (!plan_write(path, &plan, error)) return -1;
    if (plan.held >= 0) return 0; // opened for writing, which is what counts for it
    if (plan.create) {
        // Nothing is made to try it: what is made in such a folder stays there.
        if (faccessat(AT_FDCWD, plan.folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
            *error = errno;
            return -1;
        }
        return 0;
    }
    if (plan.direct) {
        if (plan.is_folder) {
            *error = EISDIR;
            return -1;
        }
        if (faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) {
            *error = errno;
            return -1;
        }
        return 0;
    }
    // The save's own first steps, dropped: a temporary given what the old file has, or where the
    // system refuses that, the old file written into, which plan_write found the process may.
    qv_replacing_file_t w;
    int fd = -1;
    Start start = start_temp(&w, plan, plan.exists ? &plan.attrs : nullptr, &fd, error);
    assert(start != Start::AS_NEW); // nothing put aside is checked
    // The commit's own steps too, on the empty temporary once its name is gone (so that it is
    // never open to others under a name): a refusal there chooses the old file written into, or a
    // new file made under its own name, which the save may then still do; a fault fails the check,
    // so that a run that would fail at its end fails before its first frame instead.
    if (start == Start::TEMP && w.at_commit) {
        remove_temp(&w, fd);
        if (qv_perms_give(fd, w.becomes, w.at_commit, error) != 0 &&
            !(qv_perms_refused(*error) && (w.old_there || w.plain_new)))
            start = Start::FAILED;
    }
    if (fd >= 0) close(fd);
    qv_replace_abandon(&w);
    if (start == Start::FAILED) return -1;
    *error = 0;
    return 0;
}

int qv_replace_file(const char* path, const void* data, size_t size, int* error) {
    return qv_replace_file_as(path, data, size, nullptr, error);
}

int qv_replace_file_as(const char* path, const void* data, size_t size, const qv_file_attrs_t* as_new,
                       int* error) {
    qv_replacing_file_t w;
    if (qv_replace_open(&w, path, error, as_new) != 0) return -1;
    errno = 0;
    if (size > 0 && std::fwrite(data, 1, size, w.f) != size) {
        *error = errno;
        qv_replace_abandon(&w);
        return -1;
    }
    return qv_replace_commit(&w, error);
}
