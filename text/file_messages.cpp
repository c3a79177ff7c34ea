// The lines that name a file the program could not write, and the names of the files it writes.
#include "text/file_messages.h"

#include "text/visible_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void qv_say_cannot_write(const char* path, const char* why) {
    std::fprintf(stderr, "quillorvane: cannot write %s: %s\n", qv_visible(path ? path : "").c_str(), why);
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
