// Safe file replacement.
#include "files/file_save.h"

#include "files/file_replace.h"
#include "text/visible_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

int qv_save_file(const char* path, const void* data, size_t size, char* err, size_t err_size) {
    int error = 0;
    if (kz_replace_file(path, data, size, &error) != 0) {
        std::snprintf(err, err_size, "%s", error ? std::strerror(error) : "write failed");
        return -1;
    }
    return 0;
}

void qv_say_cannot_write(const char* path, const char* why) {
    std::fprintf(stderr, "quillorvane: cannot write %s: %s\n", kz_visible(path ? path : "").c_str(), why);
}

void qv_say_cannot_write_errno(const char* path, int error) {
    qv_say_cannot_write(path, error ? std::strerror(error) : "write failed");
}

bool qv_format_name(char* out, size_t out_size, const char* format, ...) {
    if (!out || out_size == 0) return false;
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(out, out_size, format, ap);
    va_end(ap);
    if (n < 0 || size_t(n) >= out_size) {
        out[0] = '\0';
        return false;
    }
    return true;
}
