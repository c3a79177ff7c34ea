// Crash-safe file replacement that keeps symbolic links and permissions, and leaves devices alone.
#include "board/file_replace.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// The most links followed before a path is taken to loop (the kernel's own limit).
constexpr int LINK_DEPTH = 40;
// Names tried for a temporary before giving up, when others of that name already exist.
constexpr int TEMP_ATTEMPTS = 100;

// The temporaries of the open streams, for kz_replace_remove_temps. A signal may arrive on any
// thread at any moment, so a slot is claimed and given up through its atomic state alone: its
// name is read only while the state says it is complete.
constexpr int TEMP_SLOTS = 8;
constexpr size_t TEMP_NAME_SIZE = 4200;
enum : int { SLOT_FREE, SLOT_BUSY, SLOT_LIVE };
struct TempSlot {
    std::atomic<int> state{SLOT_FREE};
    char name[TEMP_NAME_SIZE];
};
TempSlot temp_slots[TEMP_SLOTS];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free slots");

std::atomic<unsigned> temp_serial{0};

// A temporary that did not fit the list is simply not removed by a signal.
int slot_claim(const std::string& name) {
    if (name.size() >= TEMP_NAME_SIZE) return -1;
    for (int i = 0; i < TEMP_SLOTS; i++) {
        int expected = SLOT_FREE;
        if (!temp_slots[i].state.compare_exchange_strong(expected, SLOT_BUSY)) continue;
        std::memcpy(temp_slots[i].name, name.c_str(), name.size() + 1);
        temp_slots[i].state.store(SLOT_LIVE);
        return i;
    }
    return -1;
}

void slot_release(int slot) {
    if (slot >= 0) temp_slots[slot].state.store(SLOT_FREE);
}

// Whether name lies in /proc, wherever it was reached from (/dev/stdout and /dev/fd lead there):
// a link there names an open file, and its text is no path to rename over.
bool in_proc(const std::string& name) {
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    struct statfs fs;
    return statfs(folder.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// Where a write to path goes: the target file, and whether it is written straight into (the name
// exists and is no regular file, or lies in /proc) or through a temporary, with the permission
// bits an existing file keeps.
struct Plan {
    std::string target;
    bool direct = false;
    bool is_folder = false;
    bool keep_mode = false;
    mode_t mode = 0;
};

bool plan_write(const char* path, Plan* plan, int* error) {
    *error = 0;
    if (!path || !*path) {
        *error = EINVAL;
        return false;
    }
    errno = 0;
    if (!kz_replace_target(path, &plan->target)) {
        *error = errno ? errno : ELOOP;
        return false;
    }
    struct stat named;
    if (stat(path, &named) != 0) {
        if (errno != ENOENT) {
            *error = errno;
            return false;
        }
        plan->direct = in_proc(plan->target);
        return true; // a new file
    }
    struct stat target;
    // What the name opens must be the very file the rename would replace; where the two differ
    // (a link through /proc, say) the rename would miss it, so it is written straight into.
    plan->direct = !S_ISREG(named.st_mode) || in_proc(plan->target) ||
                   stat(plan->target.c_str(), &target) != 0 || target.st_dev != named.st_dev ||
                   target.st_ino != named.st_ino;
    plan->is_folder = S_ISDIR(named.st_mode);
    plan->keep_mode = !plan->direct;
    plan->mode = named.st_mode & 07777;
    return true;
}

// Creates a fresh temporary beside the target; -1 with *error when none could be made.
int open_temp(const std::string& target, std::string* temp, int* error) {
    const long pid = long(getpid());
    for (int attempt = 0; attempt < TEMP_ATTEMPTS; attempt++) {
        *temp = target + "." + std::to_string(pid) + "-" + std::to_string(temp_serial.fetch_add(1)) + ".tmp";
        const int fd = open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    *error = errno;
    temp->clear();
    return -1;
}

} // namespace

bool kz_replace_target(const char* path, std::string* target) {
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

kz_replacing_file_t::~kz_replacing_file_t() {
    kz_replace_abandon(this);
}

int kz_replace_open(kz_replacing_file_t* w, const char* path, int* error) {
    kz_replace_abandon(w);
    Plan plan;
    if (!plan_write(path, &plan, error)) return -1;
    w->target = plan.target;
    int fd = -1;
    if (plan.direct) {
        fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            *error = errno;
            return -1;
        }
    } else {
        fd = open_temp(plan.target, &w->temp, error);
        if (fd < 0) return -1;
        // The new file gets the old one's permissions exactly, whatever the process's umask.
        if (plan.keep_mode && fchmod(fd, plan.mode) != 0) {
            *error = errno;
            close(fd);
            unlink(w->temp.c_str());
            w->temp.clear();
            return -1;
        }
        w->slot = slot_claim(w->temp);
    }
    w->f = fdopen(fd, "wb");
    if (!w->f) {
        *error = errno;
        close(fd);
        kz_replace_abandon(w);
        return -1;
    }
    return 0;
}

int kz_replace_commit(kz_replacing_file_t* w, int* error) {
    *error = 0;
    if (!w->f) {
        *error = EBADF;
        return -1;
    }
    bool ok = true;
    errno = 0;
    if (std::fflush(w->f) != 0 || std::ferror(w->f)) {
        ok = false;
        *error = errno;
    }
    // The data must be on the disk before the name points at it, or a crash could leave an
    // empty file where the old one was.
    if (ok && !w->temp.empty() && fsync(fileno(w->f)) != 0) {
        ok = false;
        *error = errno;
    }
    if (std::fclose(w->f) != 0 && ok) {
        ok = false;
        *error = errno;
    }
    w->f = nullptr;
    if (ok && !w->temp.empty() && std::rename(w->temp.c_str(), w->target.c_str()) != 0) {
        ok = false;
        *error = errno;
    }
    if (ok) {
        slot_release(w->slot);
        w->slot = -1;
        w->temp.clear();
    } else {
        kz_replace_abandon(w);
    }
    return ok ? 0 : -1;
}

void kz_replace_abandon(kz_replacing_file_t* w) {
    if (w->f) std::fclose(w->f);
    w->f = nullptr;
    if (!w->temp.empty()) unlink(w->temp.c_str());
    slot_release(w->slot);
    w->slot = -1;
    w->temp.clear();
}

int kz_replace_check(const char* path, int* error) {
    Plan plan;
    if (!plan_write(path, &plan, error)) return -1;
    if (plan.direct) {
        if (plan.is_folder) {
            *error = EISDIR;
            return -1;
        }
        if (access(path, W_OK) != 0) {
            *error = errno;
            return -1;
        }
        return 0;
    }
    std::string temp;
    const int fd = open_temp(plan.target, &temp, error);
    if (fd < 0) return -1;
    close(fd);
    unlink(temp.c_str());
    return 0;
}

void kz_replace_remove_temps() {
    for (TempSlot& s : temp_slots)
        if (s.state.load() == SLOT_LIVE) unlink(s.name);
}

int kz_replace_file(const char* path, const void* data, size_t size, int* error) {
    kz_replacing_file_t w;
    if (kz_replace_open(&w, path, error) != 0) return -1;
    errno = 0;
    if (size > 0 && std::fwrite(data, 1, size, w.f) != size) {
        *error = errno;
        kz_replace_abandon(&w);
        return -1;
    }
    return kz_replace_commit(&w, error);
}
