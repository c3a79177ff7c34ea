// The lines that name a file the program could not write, and the names it makes for the files it
// writes: one form for every message of that kind.
#pragma once

#include <cstddef>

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
