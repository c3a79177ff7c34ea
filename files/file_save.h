// Replacing a file safely: write a temporary file beside it (beside a symbolic link's target),
// check every write and the close, then rename it over the old one, keeping its permissions,
// owner and group; a name that is no regular file (a device, a FIFO) is written straight into.
#pragma once

#include <cstddef>

// 0, or -1 with the reason in err (the old file is left as it was and the temporary removed).
int qv_save_file(const char* path, const void* data, size_t size, char* err, size_t err_size);

// The one line that names a file the program was asked to write and could not, with the reason:
// "quillorvane: cannot write PATH: WHY" on standard error, PATH in the visible form of every
// message ('' when empty, control characters escaped). The second form takes the C library's
// error number (0 when a write came up short without one).
void qv_say_cannot_write(const char* path, const char* why);
void qv_say_cannot_write_errno(const char* path, int error);

// Formats a file name into out; false (out then holds no usable name) when the name would not fit,
// so that a capture or dump is skipped rather than written under a cut name.
bool qv_format_name(char* out, size_t out_size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
