// Crash-safe file replacement that keeps symbolic links and permissions.
#include "board/file_replace.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most links followed before a path is taken to loop (the kernel's own limit).
constexpr int LINK_DEPTH = 40;

} // namespace

bool kz_replace_target(const char* path, std::string* target) {
    std::string at = path;
    for (int depth = 0; depth < LINK_DEPTH; depth++) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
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

int kz_replace_file(const char* path, const void* data, size_t size, int* error) {
    *error = 0;
    std::string target;
    if (!path || !*path || !kz_replace_target(path, &target)) {
        *error = path && *path ? errno : EINVAL;
        return -1;
    }
    struct stat st;
    const bool existed = stat(target.c_str(), &st) == 0;
    const std::string tmp = target + ".tmp";
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    bool ok = true;
    // The new file gets the old one's permissions exactly, whatever the process's umask.
    if (existed && fchmod(fd, st.st_mode & 07777) != 0) {
        ok = false;
        *error = errno;
    }
    const char* p = static_cast<const char*>(data);
    for (size_t left = size; ok && left > 0;) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            *error = n < 0 ? errno : 0;
            break;
        }
        p += n;
        left -= size_t(n);
    }
    if (ok && fsync(fd) != 0) {
        ok = false;
        *error = errno;
    }
    if (close(fd) != 0 && ok) {
        ok = false;
        *error = errno;
    }
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        *error = errno;
    }
    if (!ok) std::remove(tmp.c_str());
    return ok ? 0 : -1;
}
