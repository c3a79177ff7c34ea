// Reading and saving the files kept between runs without waiting on, or writing into, a name that
// is no regular file.
#include "files/kept_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Standard input, output and error, by their numbers.
constexpr int STANDARD_STREAMS = 3;

// The standard streams the process was started without, one bit each by number; set once at
// start-up, before any other thread runs.
std::atomic<unsigned> held_streams{0};

// Whether path, through its links, names a standard stream the process was started without. Its
// descriptor holds the root folder, which a name of the descriptor would reach instead (/dev/stdin
// would read as a folder): such a name stands for the closed stream itself.
bool names_held_stream(const char* path) {
    const unsigned held = held_streams.load(std::memory_order_relaxed);
    if (held == 0) return false;
    const int fd = qv_own_descriptor(path);
    return fd >= 0 && fd < STANDARD_STREAMS && (held & (1u << fd)) != 0;
}

} // namespace

void qv_hold_closed_standard_streams() {
    for (int fd = 0; fd < STANDARD_STREAMS; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is this one: those below it are open by now.
        const int held = open("/", O_PATH);
        if (held == fd)
            held_streams.fetch_or(1u << fd);
        else if (held >= 0)
            close(held);
    }
}

int qv_open_kept_fd(const char* path, mode_t* kind, int* error) {
    *kind = 0;
    *error = 0;
    if (path && names_held_stream(path)) {
        *error = EBADF; // what a read of the closed stream says
        return -1;
    }
    struct stat st;
    if (!path || stat(path, &st) != 0) {
        *error = path ? errno : ENOENT;
        return -1;
    }
    *kind = st.st_mode & S_IFMT;
    if (S_ISDIR(st.st_mode)) {
        *error = EISDIR;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) return -1;
    // Should something else have taken the name since the look above, the open neither waits for
    // a FIFO's writer nor makes a terminal the process's own, and the second look refuses it.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        *kind = errno == ENOENT ? 0 : *kind;
        return -1;
    }
    if (fstat(fd, &st) != 0) {
        *error = errno;
        close(fd);
        return -1;
    }
    *kind = st.st_mode & S_IFMT;
    if (!S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) *error = EISDIR;
        close(fd);
        return -1;
    }
    // The flag stays on: a file on disk reads as it always does with it, while one that would
    // wait for data (/proc/kmsg) fails its read at once and is named, instead of holding the start.
    return fd;
}

FILE* qv_open_kept_file(const char* path, mode_t* kind, int* error) {
    const int fd = qv_open_kept_fd(path, kind, error);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        *error = errno;
        close(fd);
    }
    return f;
}

const char* qv_file_kind(mode_t kind) {
    switch (kind & S_IFMT) {
        case S_IFREG: return "a regular file";
        case S_IFDIR: return "a folder";
        case S_IFIFO: return "a FIFO";
        case S_IFCHR: return "a character device";
        case S_IFBLK: return "a block device";
        case S_IFSOCK: return "a socket";
        default: return "no kind of file known";
    }
}

std::string qv_not_a_file(mode_t kind) {
    return std::string("it is ") + qv_file_kind(kind) + ", not a regular file";
}

bool qv_is_not_a_file(mode_t kind) {
    return kind != 0 && !S_ISREG(kind) && !S_ISDIR(kind);
}

int qv_save_kept_file(const char* path, const void* data, size_t size, const qv_file_attrs_t* as_new,
                      char* err, size_t err_size) {
    auto fail = [&](const std::string& why) {
        if (err && err_size) std::snprintf(err, err_size, "%s", why.c_str());
        return -1;
    };
    // A FIFO would keep the save waiting for a reader and a device would take the bytes; a rename
    // over either would replace what the user put there. Looked at through the links, as a save
    // goes through them.
    struct stat st;
    if (path && stat(path, &st) == 0 && qv_is_not_a_file(st.st_mode)) return fail(qv_not_a_file(st.st_mode));
    int error = 0;
    if (qv_replace_file_as(path, data, size, as_new, &error) != 0)
        return fail(error ? std::strerror(error) : "write failed");
    return 0;
}
