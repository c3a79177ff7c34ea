// Safe file replacement.
#include "frontend/file_save.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Replaces a file by writing the data under its name plus ".tmp" and renaming that over the
// target, so a failure before the rename leaves the old content in place.
bool qv_temp_name(const char* path, char* out, size_t out_size) {
    int n = std::snprintf(out, out_size, "%s.tmp", path);
    return n > 0 && size_t(n) < out_size;
}

int qv_save_file(const char* path, const void* data, size_t size, char* err, size_t err_size) {
    char tmp[4096];
    if (!path || !qv_temp_name(path, tmp, sizeof tmp)) {
        std::snprintf(err, err_size, "file name too long");
        return -1;
    }
    FILE* f = std::fopen(tmp, "wb");
    if (!f) {
        std::snprintf(err, err_size, "%s", std::strerror(errno));
        return -1;
    }
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    int saved = ok ? 0 : errno;
    // Buffered data may reach the disk only here, so a full disk can show up first at the close.
    // An earlier write error keeps its own number.
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && std::rename(tmp, path) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        std::remove(tmp);
        std::snprintf(err, err_size, "%s", saved ? std::strerror(saved) : "write failed");
        return -1;
    }
    return 0;
}

bool qv_format_name(char* out, size_t out_size, const char* format, ...) {
    if (!out || out_size == 0) return false;
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(out, out_size, format, ap);
    va_end(ap);
    // The result is the full length needed without the terminator, so a length equal to the buffer
    // size is already cut.
    if (n < 0 || size_t(n) >= out_size) {
        out[0] = '\0';
        return false;
    }
    return true;
}
