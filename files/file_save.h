// Replacing a file safely: write a temporary file beside it (beside a symbolic link's target),
// check every write and the close, then rename it over the old one, keeping its permissions,
// owner and group; a name that is no regular file (a device, a FIFO) is written straight into.
#pragma once

#include <cstddef>

// 0, or -1 with the reason in err (the old file is left as it was and the temporary removed).
int qv_save_file(const char* path, const void* data, size_t size, char* err, size_t err_size);
