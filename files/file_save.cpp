// Safe file replacement.
#include "files/file_save.h"

#include "files/file_replace.h"

#include <cstdio>
#include <cstring>

// Leaves the replacing to qv_replace_file and, only when that fails, puts the reason into err as
// text.
int qv_save_file(const char* path, const void* data, size_t size, char* err, size_t err_size) {
    int error = 0;
    if (qv_replace_file(path, data, size, &error) != 0) {
        // An error still 0 has no system reason to name.
        std::snprintf(err, err_size, "%s", error ? std::strerror(error) : "write failed");
        return -1;
    }
    return 0;
}
